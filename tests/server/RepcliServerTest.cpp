/*
 * Runs the repcli program against a LoopbackServer. config server stores the endpoints of a
 * temporary app folder, call invokes one server method by name and prints its outputs, and server
 * check runs the startup check against a local database. The fixture's handler answers the
 * platform query, the company and user updates and one product query; anything else gets 500 with
 * an error text. company is a member the handler reads on each request, so a test can change the
 * version the server reports between runs. Each test configures the folder before calling repcli
 * on it.
 */
#include "LoopbackServer.h"
#include "common/TCriptografa.h"
#include "server/ServerEndpoints.h"
#include "store/Database.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using ProcessRun = testsupport::ProcessResult;

ProcessRun repcli(const QStringList& args)
{
    return testsupport::RunRepcli(args);
}

// The items of an answer's "result" array.
std::string items(const QByteArrayList& values)
{
    // Joins already-serialised JSON values into an array text, e.g. {"1", "true"} gives [1,true],
    // ready for LoopbackServer::answer.
    return ('[' + values.join(',') + ']').toStdString();
}

class RepcliServer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Points the app folder at a loopback server (both endpoints the same address).
    void configure(int port)
    {
        const ProcessRun run =
            repcli({"config", "server", "--app-dir", dir.path(), "--host1", "127.0.0.1", "--host2",
                    "127.0.0.1", "--port", QString::number(port), "--user", "rest", "--password", "rest"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }

    QTemporaryDir dir;
    std::string company =
        items({TextDataSetJson("Empresa", {"VERSAO", "CT_MSG_VENDAS"}, {{"1.01.030", "Oi"}})});

    // The handler reads company through this at request time, so reassigning the member changes
    // later answers.
    LoopbackServer server{[this](const httplib::Request& request, httplib::Response& response) {
        const std::string& target = request.target;
        if (target == "/datasnap/rest/DSAdmin/GetPlatformName/")
            return LoopbackServer::answer(response, R"(["Linux"])");
        if (target.find("/AtualizaEmpresaJSON/") != std::string::npos)
            return LoopbackServer::answer(response, company);
        if (target.find("/LiberaUsuarioJSON/") != std::string::npos)
            return LoopbackServer::answer(
                response,
                items({TextDataSetJson("Usuario", {"CODIGO", "APAGA_INF_NOTEBOOK"}, {{"7", "N"}})}));
        // Only this exact argument list is recognised; other product arguments fall through to the
        // 500 answer.
        if (target.find("/AtualizaProdutoJSON/INICIAL/7/VENDEDOR/0/0/0/0/") != std::string::npos)
            return LoopbackServer::answer(
                response, items({R"("01/02/2024 10:00:00.000")",
                                 TextDataSetJson("Produtos", {"PR_CODPRO", "PR_DESCRI"},
                                                 {{"A1", "JUNTA\tTAMPA"}, {"B2", QString()}})}));
        response.status = 500;
        response.set_content(R"({"error":"Método desconhecido"})", "application/json");
    }};
};

TEST_F(RepcliServer, ConfigWritesTheEndpointsEnciphered)
{
    configure(4321);
    const ServerEndpoints endpoints = LoadServerEndpoints(dir.path());
    EXPECT_EQ(DecryptText(endpoints.host1), "127.0.0.1");
    EXPECT_EQ(DecryptText(endpoints.port), "4321");
    EXPECT_EQ(DecryptText(endpoints.password), "rest");

    // Incomplete or wrong options change nothing.
    EXPECT_EQ(repcli({"config", "server", "--app-dir", dir.path(), "--host1", "x"}).exitCode, 2);
    // A non-numeric port is also a usage error with exit code 2, and the port stored earlier is
    // still 4321 afterwards.
    EXPECT_EQ(repcli({"config", "server", "--app-dir", dir.path(), "--host1", "a", "--host2", "b", "--port",
                      "porta", "--user", "u", "--password", "p"})
                  .exitCode,
              2);
    EXPECT_EQ(DecryptText(LoadServerEndpoints(dir.path()).port), "4321");
}

TEST_F(RepcliServer, CallPrintsOutParametersAndDataSetsAsTabSeparatedText)
{
    configure(server.port());
    const ProcessRun run = repcli({"call", "--app-dir", dir.path(), "AtualizaProdutoJSON", "INICIAL", "7",
                                   "VENDEDOR", "0", "0", "0", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The out parameter prints as name=value before the dataset; the tab inside a cell comes out
    // as a backslash and a t, and the null cell as an empty column.
    EXPECT_EQ(run.out, "InicioAtualizacao=01/02/2024 10:00:00.000\n"
                       "# Produtos (2 linhas)\n"
                       "PR_CODPRO\tPR_DESCRI\n"
                       "A1\tJUNTA\\tTAMPA\n"
                       "B2\t\n");

    // A server-side failure ends with exit code 1 and the server's text on stderr, unlike the
    // command-line refusals below, which end with 2.
    const ProcessRun failed = repcli({"call", "--app-dir", dir.path(), "AtualizaPrazoJSON", "7"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(QString::fromUtf8("Internal Server Error:\nMétodo desconhecido")))
        << failed.err.toStdString();

    struct Case
    {
        const char* label;
        QStringList args;
    };
    const Case refused[] = {
        {"unknown method", {"NaoExiste"}},
        {"cached twin", {"AtualizaPrazoJSON_Cache", "7"}},
        {"too few arguments", {"AtualizaProdutoJSON", "INICIAL"}},
        {"JSON parameter", {"EstruturaKits", "{}"}},
    };
    for (const Case& c : refused)
        EXPECT_EQ(repcli(QStringList{"call", "--app-dir", dir.path()} + c.args).exitCode, 2) << c.label;
    EXPECT_EQ(repcli({"call", "--app-dir", dir.path(), "AtualizaPrazoJSON", "sete"}).exitCode, 1);
}

TEST_F(RepcliServer, ServerCheckRunsTheCheckAndPrintsItsLines)
{
    configure(server.port());
    {
        // Scoped so the database object is gone before repcli opens the same file; TB_USUARIO
        // holds user 7.
        store::Database database =
            store::Database::open(QDir(dir.path()).filePath("DADOS.FRM"), store::Database::OpenMode::Create);
        database.exec("CREATE TABLE TB_EMPRESA (CONTADOR INTEGER); CREATE TABLE TB_USUARIO (CODIGO INTEGER);"
                      "INSERT INTO TB_USUARIO VALUES (7);");
    }
    const QStringList args = {"server",  "check", "--app-dir",  dir.path(),
                              "--login", "DEMO",  "--password", "1234"};
    ProcessRun run = repcli(args);
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Servidor 127.0.0.1:")) << run.out.toStdString();
    // The second recorded request must be the company update for user 7.
    EXPECT_EQ(server.requests().at(1).target, "/datasnap/rest/TSM/AtualizaEmpresaJSON/7/VENDEDOR/");

    // The server now reports a newer version than 1.01.030, so the check prints both versions and
    // fails.
    company = items({TextDataSetJson("Empresa", {"VERSAO", "CT_MSG_VENDAS"}, {{"1.02.000", "Oi"}})});
    run = repcli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString::fromUtf8("VERSÃO DO SISTEMA DESATUALIZADA!\nVersão instalada: 1.01.030\n"
                                         "Versão atual: 1.02.000\n"));

    // Nothing listens on a free port, so the check prints the connection failure.
    configure(testsupport::FreeTcpPort());
    run = repcli(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString::fromUtf8("Falha na conexão ao servidor. Tente novamente\n"));
}

} // namespace
