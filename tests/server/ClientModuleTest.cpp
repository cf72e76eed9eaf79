#include "LoopbackServer.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "server/ConnectionLog.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/SalesServerProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

bool isPlatformTest(const httplib::Request& request)
{
    // The exact target of the connection test. Method calls go under /TSM/ instead.
    return request.target == "/datasnap/rest/DSAdmin/GetPlatformName/";
}

size_t methodRequests(const LoopbackServer& server)
{
    // Counts recorded requests whose target begins with the TSM prefix (rfind at position 0 is a
    // prefix test). Connection tests under DSAdmin are therefore not counted.
    size_t count = 0;
    for (const auto& request : server.requests())
        count += request.target.rfind("/datasnap/rest/TSM/", 0) == 0 ? 1 : 0;
    return count;
}

// A server that passes the connection test and answers the two methods of the check.
struct FakeSalesServer
{
    // Raw JSON text returned as the body of the method answer.
    std::string company; // items of AtualizaEmpresaJSON's answer
    std::string user;    // items of LiberaUsuarioJSON's answer
    // Any value other than 200 makes AtualizaEmpresaJSON answer with that status and a JSON error
    // body instead of `company`.
    int companyStatus = 200;
    std::string platform = R"(["Linux"])";

    LoopbackServer::Handler handler()
    {
        // The handler captures `this`, so the FakeSalesServer must outlive every server using it.
        // Changes to its fields, such as `platform`, apply from the next request on. Any unmatched
        // target gets 500 with no body.
        return [this](const httplib::Request& request, httplib::Response& response) {
            if (isPlatformTest(request))
                return LoopbackServer::answer(response, platform);
            if (request.target.find("/AtualizaEmpresaJSON/") != std::string::npos) {
                response.status = companyStatus;
                if (companyStatus != 200)
                    return response.set_content(R"({"error":"Banco de dados indisponível"})",
                                                "application/json");
                return LoopbackServer::answer(response, company);
            }
            if (request.target.find("/LiberaUsuarioJSON/") != std::string::npos)
                return LoopbackServer::answer(response, user);
            response.status = 500;
        };
    }
};

std::string oneDataSet(const QString& name, const QStringList& columns, const QList<QStringList>& rows)
{
    // Wraps one dataset's JSON in an array, the shape the fake methods return.
    return "[" + TextDataSetJson(name, columns, rows).toStdString() + "]";
}

std::string companyAnswer(const QString& version)
{
    return oneDataSet("Empresa", {"VERSAO", "CT_MSG_VENDAS"}, {{version, "Boas vendas!"}});
}

std::string userAnswer(bool found)
{
    // An unknown user is a dataset with the columns but no rows.
    return oneDataSet("Usuario", {"CODIGO", "APAGA_INF_NOTEBOOK"},
                      found ? QList<QStringList>{{"1", "N"}} : QList<QStringList>{});
}

ConnectionLimits shortLimits()
{
    // The first value reappears as the connection's connectTimeoutMs (3000 in the fallback test).
    return {3000, 3};
}

ServerEndpoints endpointsAt(int port)
{
    // Both endpoints share one port and the rest/rest credentials and differ only in loopback
    // host, so a test can bring up either one on its own.
    return ServerEndpoints::FromPlain("127.0.0.1", "127.0.0.2", QString::number(port), "rest", "rest");
}

// A port free on both loopback addresses of the endpoints.
int freePortOnBoth()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        LoopbackServer probe([](const httplib::Request&, httplib::Response&) {}, "127.0.0.2");
        LoopbackServer other([](const httplib::Request&, httplib::Response&) {}, "127.0.0.1", probe.port());
        if (other.port() > 0)
            return probe.port();
    }
    return -1;
}

TEST(ConectaServidor, FallsBackToTheOtherEndpointAndPrefersIt)
{
    const int port = freePortOnBoth();
    ASSERT_GT(port, 0);
    FakeSalesServer fake;
    // Only the second endpoint listens. It is held in a unique_ptr so it can be shut down
    // mid-test.
    auto second = std::make_unique<LoopbackServer>(fake.handler(), "127.0.0.2", port);
    ASSERT_EQ(second->port(), port);

    // The first endpoint refuses: the call succeeds on the second, which becomes preferred.
    TClientModule module(endpointsAt(port), shortLimits());
    int preferred = 1;
    // `preferred` is passed by reference, is tried first, and is overwritten with the endpoint
    // that passed the connection test.
    ASSERT_TRUE(module.Connect(preferred));
    EXPECT_EQ(preferred, 2);
    EXPECT_EQ(module.connection().host, "127.0.0.2");
    EXPECT_EQ(module.connection().port, port);
    EXPECT_EQ(module.connection().user, "rest");
    EXPECT_EQ(module.connection().connectTimeoutMs, 3000);

    // With the first endpoint serving again, the next connection still starts at the second.
    LoopbackServer first(fake.handler(), "127.0.0.1", port);
    ASSERT_EQ(first.port(), port);
    ASSERT_TRUE(module.Connect(preferred));
    EXPECT_EQ(preferred, 2);
    // Each Connect sends one connection test, so the second endpoint has two requests. The first
    // endpoint has none because the preferred second endpoint answered both times.
    EXPECT_EQ(second->requests().size(), 2u);
    EXPECT_TRUE(first.requests().empty());

    // The second endpoint gone: back to the first.
    second.reset();
    ASSERT_TRUE(module.Connect(preferred));
    EXPECT_EQ(preferred, 1);
    EXPECT_EQ(first.requests().size(), 1u);
}

// While one thread tests the endpoints, a proxy made on another thread keeps the endpoint that
// answered last, never the one under test.
TEST(ConectaServidor, ProxiesMadeDuringAConnectionKeepTheLastGoodEndpoint)
{
    const int port = freePortOnBoth();
    ASSERT_GT(port, 0);
    FakeSalesServer good;
    LoopbackServer second(good.handler(), "127.0.0.2", port);
    ASSERT_EQ(second.port(), port);
    std::promise<void> testing;
    std::shared_future<void> underTest = testing.get_future().share();
    std::once_flag once;
    // On its first request, this handler releases the test thread, then after 500 ms answers an
    // empty platform name. That fails the connection test, so the concurrent Connect must fall
    // back to the second endpoint.
    LoopbackServer first(
        [&](const httplib::Request&, httplib::Response& response) {
            std::call_once(once, [&] { testing.set_value(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            LoopbackServer::answer(response, R"([""])"); // fails the test
        },
        "127.0.0.1", port);
    ASSERT_EQ(first.port(), port);

    TClientModule module(endpointsAt(port), shortLimits());
    int preferred = 2;
    ASSERT_TRUE(module.Connect(preferred));
    ASSERT_EQ(module.connection().host, "127.0.0.2");

    preferred = 1; // the first endpoint is tried first and fails after a while
    auto connecting = std::async(std::launch::async, [&] { return module.Connect(preferred); });
    // Waits until the first endpoint is actually under test before reading the proxy, so the check
    // at 446 runs while that test is in progress.
    ASSERT_EQ(underTest.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(module.GetSMClient().connection().host, "127.0.0.2");
    // The background Connect still succeeds by falling back, and moves the preference to 2.
    EXPECT_TRUE(connecting.get());
    EXPECT_EQ(preferred, 2);
}

TEST(ConectaServidor, ConnectionTestRequiresANonEmptyPlatformName)
{
    FakeSalesServer fake;
    LoopbackServer server(fake.handler());
    EXPECT_TRUE(TestServerConnection(server.connection()));
    // An empty name, an empty array and a null all fail the test, as does any non-200 answer.
    for (const std::string platform : {R"([""])", R"([])", R"([null])"}) {
        fake.platform = platform;
        EXPECT_FALSE(TestServerConnection(server.connection())) << platform;
    }
    RestConnection wrongUser = server.connection();
    wrongUser.user = "outro";
    fake.platform = R"(["Linux"])";
    EXPECT_FALSE(TestServerConnection(wrongUser)); // 401
}

TEST(ConectaServidor, PreferredServerComparesHostAndPort)
{
    const ServerEndpoints endpoints = endpointsAt(4000);
    RestConnection connection;
    struct Case
    {
        const char* host;
        int port;
        int expected;
    };
    // Endpoint 1 is reported only when both host and port match it. A matching host on port 4001
    // gives 2.
    for (const Case& c :
         {Case{"127.0.0.1", 4000, 1}, Case{"127.0.0.2", 4000, 2}, Case{"127.0.0.1", 4001, 2}}) {
        connection.host = c.host;
        connection.port = c.port;
        EXPECT_EQ(PreferredServerFor(connection, endpoints), c.expected) << c.host << ":" << c.port;
    }
}

class VerificaServidorTest : public ::testing::Test
{
protected:
    // Each test gets a fresh DADOS.FRM whose only TB_EMPRESA row has CONTADOR 37, plus a DEMO/1234
    // login with seller code 1.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = store::Database::open(dir.filePath("DADOS.FRM"), store::Database::OpenMode::Create);
        database.exec("CREATE TABLE TB_EMPRESA (RAZAO text(200), CONTADOR INTEGER)");
        database.run("INSERT INTO TB_EMPRESA (RAZAO, CONTADOR) VALUES ('ACME', 37)");
        app.Login = "DEMO";
        app.Password = "1234";
        app.SellerCode = 1;
    }

    QTemporaryDir dir;
    store::Database database;
    AppContext app;
};

TEST_F(VerificaServidorTest, OutcomesOfTheCheck)
{
    struct Case
    {
        const char* label;
        std::string company;
        std::string user;
        int companyStatus;
        bool expected;
        QStringList log;
        bool loginConfirmed;
    };
    const QString failure = QString::fromUtf8("Falha na inicialização dos parâmetros: ");
    const Case cases[] = {
        {"everything in order", companyAnswer("1.01.030"), userAnswer(true), 200, true, {}, true},
        {"server expects another version",
         companyAnswer("1.01.031"),
         userAnswer(true),
         200,
         false,
         {QString::fromUtf8("VERSÃO DO SISTEMA DESATUALIZADA!"),
          QString::fromUtf8("Versão instalada: 1.01.030"), QString::fromUtf8("Versão atual: 1.01.031")},
         true},
        {"version padded with blanks is the same version",
         companyAnswer("1.01.030  "),
         userAnswer(true),
         200,
         true,
         {},
         true},
        {"unknown user",
         companyAnswer("1.01.030"),
         userAnswer(false),
         200,
         false,
         {QString::fromUtf8("Usuário não localizado.")},
         false},
        {"no company row",
         oneDataSet("Empresa", {"VERSAO", "CT_MSG_VENDAS"}, {}),
         userAnswer(true),
         200,
         false,
         {QString::fromUtf8("Falha na localização dos dados da empresa")},
         false},
        {"two datasets for the company",
         "[" + DataSetContainer().toJson().toStdString() + "]",
         userAnswer(true),
         200,
         false,
         {failure + "Nenhum retorno recebido do servidor"},
         false},
        {"company without VERSAO",
         oneDataSet("Empresa", {"CT_MSG_VENDAS"}, {{"x"}}),
         userAnswer(true),
         200,
         false,
         {failure + "Campo VERSAO não encontrado em Empresa"},
         false},
        {"server error",
         companyAnswer("1.01.030"),
         userAnswer(true),
         500,
         false,
         {failure + "Internal Server Error:\nBanco de dados indisponível"},
         false},
    };
    // Each case builds its own fake server and module and clears LoginConfirmed, so one case
    // cannot depend on another. CompanyCounter is 37 in every case, failures included, because it
    // comes from the local table.
    for (const Case& c : cases) {
        FakeSalesServer fake{c.company, c.user, c.companyStatus};
        LoopbackServer server(fake.handler(), "127.0.0.1");
        TClientModule module(testsupport::LoopbackEndpoints(server.port()), shortLimits());
        app.LoginConfirmed = false;
        app.ShowInactiveCustomers = true;
        QStringList log;
        EXPECT_EQ(module.VerificaServidor(database, app, &log), c.expected) << c.label;
        EXPECT_EQ(log, c.log) << c.label;
        EXPECT_EQ(app.LoginConfirmed, c.loginConfirmed) << c.label;
        EXPECT_EQ(app.CompanyCounter, 37) << c.label;
        // Only a confirmed login copies the sales message and the erase flag and clears
        // ShowInactiveCustomers.
        if (c.loginConfirmed) {
            EXPECT_EQ(app.SalesMessage, "Boas vendas!") << c.label;
            EXPECT_EQ(app.EraseNotebookData, "N") << c.label;
            EXPECT_FALSE(app.ShowInactiveCustomers) << c.label;
            // The user check sends login, password and the long system type.
            EXPECT_EQ(server.requests().back().target,
                      "/datasnap/rest/TSM/LiberaUsuarioJSON/DEMO/1234/VENDEDOR/")
                << c.label;
        }
    }
}

TEST_F(VerificaServidorTest, NoEndpointAnswersSoNoMethodIsCalled)
{
    // The port is only reserved, so nothing listens on either endpoint in the first block.
    const int port = freePortOnBoth();
    ASSERT_GT(port, 0);
    {
        // Both endpoints refuse.
        TClientModule module(endpointsAt(port), shortLimits());
        QStringList log;
        EXPECT_FALSE(module.VerificaServidor(database, app, &log));
        EXPECT_EQ(log, QStringList{QString::fromUtf8("Falha na conexão ao servidor. Tente novamente")});
    }
    {
        // Both endpoints are up but fail the connection test: only the tests reach them.
        FakeSalesServer fake{companyAnswer("1.01.030"), userAnswer(true)};
        fake.platform = R"([""])";
        LoopbackServer first(fake.handler(), "127.0.0.1", port);
        LoopbackServer second(fake.handler(), "127.0.0.2", port);
        ASSERT_EQ(first.port(), port);
        ASSERT_EQ(second.port(), port);
        TClientModule module(endpointsAt(port), shortLimits());
        QStringList log;
        app.PreferredServer = 1;
        EXPECT_FALSE(module.VerificaServidor(database, app, &log));
        EXPECT_EQ(log, QStringList{QString::fromUtf8("Falha na conexão ao servidor. Tente novamente")});
        // Each endpoint received exactly its connection test, and methodRequests shows no method
        // target was reached. PreferredServer stays 1.
        EXPECT_EQ(first.requests().size(), 1u);
        EXPECT_EQ(second.requests().size(), 1u);
        EXPECT_EQ(methodRequests(first) + methodRequests(second), 0u);
        EXPECT_EQ(app.PreferredServer, 1);
    }
}

TEST(ServerEndpointsTest, BuiltInValuesAreEncipheredAtCompileTime)
{
    // The compile-time cipher gives the run-time cipher's text.
    static_assert(EncipherLiteral("rest", "804263").text.size() == 9);
    // The compile-time enciphering must give the same text as EncryptText at run time, for several
    // values and also for another key.
    EXPECT_EQ(QString::fromLatin1(EncipherLiteral("127.0.0.1", "804263").c_str()), EncryptText("127.0.0.1"));
    EXPECT_EQ(QString::fromLatin1(EncipherLiteral("53160", "804263").c_str()), EncryptText("53160"));
    EXPECT_EQ(QString::fromLatin1(EncipherLiteral("vendas.exemplo.com.br", "804263").c_str()),
              EncryptText("vendas.exemplo.com.br"));
    EXPECT_EQ(QString::fromLatin1(EncipherLiteral("~Zz 09", "ABC").c_str()), EncryptText("~Zz 09", "ABC"));
    EXPECT_EQ(QString::fromLatin1(EncipherLiteral("", "804263").c_str()), QString());

    const ServerEndpoints builtIn = ServerEndpoints::BuiltIn();
    EXPECT_FALSE(DecryptText(builtIn.host1).isEmpty());
    // Built-in values are stored enciphered: the stored host differs from its deciphered form, and
    // the port deciphers to a positive integer.
    EXPECT_NE(builtIn.host1, DecryptText(builtIn.host1));
    bool ok = false;
    EXPECT_GT(DecryptText(builtIn.port).toInt(&ok), 0);
    EXPECT_TRUE(ok);
}

TEST(ServerEndpointsTest, ServidorIniOverridesTheBuiltInValuesEnciphered)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ServerEndpoints builtIn = ServerEndpoints::BuiltIn();
    // With no Servidor.ini in the folder, the built-in values are used.
    EXPECT_EQ(LoadServerEndpoints(dir.path()).host1, builtIn.host1); // no file

    const ServerEndpoints mine =
        ServerEndpoints::FromPlain("vendas1.exemplo", "vendas2.exemplo", "8080", "api", "s'e=nha;1");
    QString error;
    ASSERT_TRUE(SaveServerEndpoints(dir.path(), mine, &error)) << error.toStdString();
    QFile file(QDir(dir.path()).filePath("Servidor.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Plain text must not appear in the file; the enciphered host must.
    EXPECT_FALSE(text.contains("vendas1")) << "values are stored enciphered";
    EXPECT_TRUE(text.contains(mine.host1.toLatin1()));

    const ServerEndpoints loaded = LoadServerEndpoints(dir.path());
    EXPECT_EQ(DecryptText(loaded.host1), "vendas1.exemplo");
    EXPECT_EQ(DecryptText(loaded.host2), "vendas2.exemplo");
    EXPECT_EQ(DecryptText(loaded.port), "8080");
    EXPECT_EQ(DecryptText(loaded.user), "api");
    // A password with a quote, an equals sign and a semicolon survives the save and load round
    // trip.
    EXPECT_EQ(DecryptText(loaded.password), "s'e=nha;1");

    // A file with only some keys overrides only those.
    ASSERT_TRUE(file.remove());
    QFile partial(QDir(dir.path()).filePath("Servidor.ini"));
    ASSERT_TRUE(partial.open(QIODevice::WriteOnly));
    // A file holding only Porta overrides the port and leaves every other value built in.
    partial.write("[Servidor]\r\nPorta=" + EncryptText("9090").toLatin1() + "\r\n");
    partial.close();
    const ServerEndpoints mixed = LoadServerEndpoints(dir.path());
    EXPECT_EQ(DecryptText(mixed.port), "9090");
    EXPECT_EQ(mixed.host1, builtIn.host1);
    EXPECT_EQ(mixed.password, builtIn.password);
}

// A Servidor.ini that cannot be used is ignored as a whole: the built-in endpoints are used, and
// the log and the connection failure name the file and the reason.
TEST(ServerEndpointsTest, BrokenServidorIniIsNamedAndTheBuiltInValuesAreUsed)
{
    struct Case
    {
        const char* label;
        QByteArray content; // empty: Servidor.ini is a folder
        const char* reason;
    } cases[] = {
        {"not hexadecimal", "[Servidor]\r\nHost1=vendas.exemplo\r\n",
         "o valor de Host1 não pôde ser decifrado"},
        {"odd length", "[Servidor]\r\nHost2=" + EncryptText("h").toLatin1() + "A\r\n",
         "o valor de Host2 não pôde ser decifrado"},
        {"control characters", "[Servidor]\r\nUsuario=" + EncryptText("a\tb").toLatin1() + "\r\n",
         "o valor de Usuario não pôde ser decifrado"},
        {"port not a number", "[Servidor]\r\nPorta=" + EncryptText("80a").toLatin1() + "\r\n",
         "o valor de Porta não pôde ser decifrado"},
        {"port out of range", "[Servidor]\r\nPorta=" + EncryptText("70000").toLatin1() + "\r\n",
         "o valor de Porta não pôde ser decifrado"},
        {"unreadable", "", "não é um arquivo"},
    };
    const ServerEndpoints builtIn = ServerEndpoints::BuiltIn();
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = QDir(dir.path()).filePath("Servidor.ini");
        // Empty content marks the case where a folder is created at the Servidor.ini path.
        if (c.content.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(path));
        } else {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // A good value before the bad one is not kept either.
            file.write("[Servidor]\r\nSenha=" + EncryptText("outra").toLatin1() + "\r\n" + c.content.mid(12));
        }
        const ServerEndpoints loaded = LoadServerEndpoints(dir.path());
        EXPECT_EQ(loaded.host1, builtIn.host1) << c.label;
        EXPECT_EQ(loaded.host2, builtIn.host2) << c.label;
        EXPECT_EQ(loaded.port, builtIn.port) << c.label;
        EXPECT_EQ(loaded.password, builtIn.password) << c.label;
        // The problem text names the file by its native path and gives the reason.
        // ConnectionFailureText appends it to the standard failure message.
        EXPECT_TRUE(loaded.settingsProblem.contains(QDir::toNativeSeparators(path))) << c.label;
        EXPECT_TRUE(loaded.settingsProblem.contains(QString::fromUtf8(c.reason)))
            << c.label << ": " << loaded.settingsProblem.toStdString();

        const TClientModule module(loaded);
        EXPECT_EQ(module.ConnectionFailureText(),
                  QString::fromUtf8(
                      "Falha na conexão ao servidor. Tente novamente (%1; usados os endereços padrão)")
                      .arg(loaded.settingsProblem))
            << c.label;
    }
    EXPECT_EQ(TClientModule(builtIn).ConnectionFailureText(),
              QString::fromUtf8("Falha na conexão ao servidor. Tente novamente"));
}

TEST(ConnectionLog, TheThreeEventsWithQuotedAddresses)
{
    LoopbackServer server(
        [](const httplib::Request&, httplib::Response& response) { LoopbackServer::answer(response, "[]"); });
    AppContext app;
    app.ComputerName = "NOTE'BOOK";
    app.LocalAddress = "";
    app.PublicAddress = "200.1.2.3";
    app.WindowsUser = "joão";
    app.WindowsDomain = "EMPRESA";
    const TSMClient client(server.connection());

    // The same client, app and first value are used for all three events, so only the
    // event-specific fields differ between the requests.
    GravaDadosConexao(client, app, 15, ConnectionLogEvent::SyncCompleted());
    GravaDadosConexao(client, app, 15, ConnectionLogEvent::AccessGranted());
    GravaDadosConexao(client, app, 15, ConnectionLogEvent::OrderSent(1234.5, "00042"));

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    // Strips the method prefix, splits on '/', drops the empty piece after the trailing slash, and
    // percent-decodes each field.
    const auto segments = [](const std::string& target) {
        const QString prefix = "/datasnap/rest/TSM/GravaDadosConexaoJSON/";
        QStringList parts = QString::fromStdString(target).mid(prefix.size()).split('/');
        parts.removeLast(); // after the final slash
        for (QString& part : parts)
            part = QUrl::fromPercentEncoding(part.toLatin1());
        return parts;
    };
    const QStringList sync = segments(requests[0].target);
    ASSERT_EQ(sync.size(), 13);
    EXPECT_EQ(sync.mid(0, 6),
              (QStringList{"15", "0", "-1", "0", "1.01.030", QString::fromUtf8("Atualização do Cadastro")}));
    EXPECT_FALSE(sync[6].isEmpty()); // Serial
    // Text fields are single-quoted with inner quotes doubled, so NOTE'BOOK becomes 'NOTE''BOOK'
    // and the empty LocalAddress becomes ''. The user and domain are not quoted.
    EXPECT_EQ(sync.mid(7),
              (QStringList{"'NOTE''BOOK'", "''", "'200.1.2.3'", QString::fromUtf8("joão"), "EMPRESA", "V"}));
    EXPECT_EQ(segments(requests[1].target)[5], QString::fromUtf8("Liberação de Acesso"));
    const QStringList order = segments(requests[2].target);
    // The order number "00042" is sent without its leading zeros, as 42.
    EXPECT_EQ(order.mid(0, 6), (QStringList{"15", "1234.5", "42", "1", "1.01.030", "Envio de Pedido"}));
}

} // namespace
