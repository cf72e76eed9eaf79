/*
 * Tests the open-titles support: the total line text, validation and saving of payment-slip
 * answers, and fetching slips from a test sales server, both through the library call and the
 * command-line tool. Slip tests share one server process started once per suite, while each test
 * gets its own database with a demo user and an application context pointing at it. Fetch results
 * are checked against the server's own decoded answer and against the files written in the slip
 * folder.
 */
#include "queries/OpenTitles.h"

#include "common/AppContext.h"
#include "common/Files.h"
#include "common/TCriptografa.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "server/TSMClient.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

TEST(OpenTitlesTotal, NamesTheValueAndTheNumberOfDocuments)
{
    // No documents gives an empty line rather than a zero total.
    EXPECT_EQ(queries::OpenTitlesTotalLine(0, 0), QString());
    // One document takes the singular word; values use comma decimals and dot thousands
    // separators.
    EXPECT_EQ(queries::OpenTitlesTotalLine(150.5, 1), QString::fromUtf8("Total: R$ 150,50 - 1 documento"));
    EXPECT_EQ(queries::OpenTitlesTotalLine(1234.5, 2),
              QString::fromUtf8("Total: R$ 1.234,50 - 2 documentos"));
}

// Builds an answer as [bytes, count, name]; the default is four comma-separated decimal bytes
// whose count matches.
QJsonArray Answer(const QString& name, const QString& bytes = QStringLiteral("37,80,68,70"), int count = 4)
{
    return QJsonArray{bytes, count, name};
}

// Every refused answer is rejected both by the check alone and by the save, which throws
// FileError.
TEST(SlipFile, RefusesHostileNamesAndWrongBytesWritingNothing)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath("app/Boletos");
    // Each case names one way a file name or byte list can be refused.
    const struct
    {
        const char* why;
        QJsonArray answer;
    } refused[] = {
        {"parent folder", Answer("../x.pdf")},
        {"sub folder", Answer("a/b.pdf")},
        {"backslash", Answer("a\\b.pdf")},
        {"drive", Answer("C:x.pdf")},
        {"not a pdf", Answer("x.exe")},
        {"bare extension", Answer(".pdf")},
        {"device name", Answer("CON.pdf")},
        {"dots", Answer("..pdf")},
        {"fewer bytes than announced", Answer("b.pdf", "1,2,3", 4)},
        {"more bytes than announced", Answer("b.pdf", "1,2,3,4,5", 4)},
        {"not a byte", Answer("b.pdf", "1,2,256,4", 4)},
        {"not a number", Answer("b.pdf", "1,2,x,4", 4)},
        {"no name", QJsonArray{"1", 1}},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(queries::SlipAnswerProblem(c.answer).isEmpty()) << c.why;
        // The why text is printed beside any failing case.
        EXPECT_THROW(queries::SaveSlip(c.answer, folder), FileError) << c.why;
    }
    // Nothing was written, not even the folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A plain name in any case is saved; a second copy replaces the first.
    EXPECT_EQ(queries::SaveSlip(Answer("Boleto_1.PDF"), folder), "Boleto_1.PDF");
    // Saving the same name again replaces the content with the two new bytes instead of adding a
    // second file.
    EXPECT_EQ(queries::SaveSlip(Answer("Boleto_1.PDF", "1,2", 2), folder), "Boleto_1.PDF");
    QFile file(QDir(folder).filePath("Boleto_1.PDF"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x01\x02", 2));
    // Only one file is left, with the name exactly as given.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"Boleto_1.PDF"}));
}

TEST(SlipFile, TheFolderIsTheOneTheMailAttachesFrom)
{
    // A trailing slash on the app folder gives the same slip folder.
    EXPECT_EQ(queries::SlipFolder("/opt/rep"), "/opt/rep/Boletos");
    EXPECT_EQ(queries::SlipFolder("/opt/rep/"), "/opt/rep/Boletos");
}

// Slips from the reference server: byte-equal to what it sends, "null" as not found, a failed call as
// the error text.
class SlipServer : public ::testing::Test
{
protected:
    // One server serves every test in the suite; its output is shown if it fails to start.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Each test stores user DEMO with the encrypted password "1234" and logs the context in with
    // the same credentials as seller 1.
    void SetUp() override
    {
        dir.db.run(
            "INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', "
            ":SENHA, 'S')",
            {{":SENHA", EncryptText("1234")}});
        app.SetAppDir(dir.path());
        app.Login = "DEMO";
        app.Password = "1234";
        app.SellerCode = 1;
    }

    // Builds a client for any running server, so a test can use the shared one or its own.
    TClientModule module(const testsupport::SalesServerProcess& s) { return TClientModule(s.endpoints()); }

    // Set by SetUpTestSuite and freed by TearDownTestSuite; null outside the suite.
    static testsupport::SalesServerProcess* server;
    testsupport::FreshDatabase dir;
    AppContext app;
};
testsupport::SalesServerProcess* SlipServer::server = nullptr;

TEST_F(SlipServer, SavesTheServersBytesUnderItsNameAndTellsNotFound)
{
    // Reads the server's own database to pick a title that really exists for seller 1.
    store::Database serverDb =
        store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
    const store::Rows title = serverDb.select(
        "SELECT CR_NUMDOC, CR_DESDOB, CR_CODCLI, CR_CONTROLE FROM DOCUMENTO WHERE CR_CODVEN = 1 ORDER BY "
        "CR_CONTROLE LIMIT 1");
    ASSERT_EQ(title.size(), 1);
    const queries::SlipRequest request{title.text(0, "CR_NUMDOC"), title.text(0, "CR_CODCLI"),
                                       title.number(0, "CR_CONTROLE")};
    TClientModule client = module(*server);
    // A saved slip is named from the document number and its split part.
    const queries::SlipOutcome outcome = queries::FetchSlip(client, dir.databasePath(), app, request);
    ASSERT_EQ(outcome.end, queries::SlipEnd::Saved) << outcome.message.toStdString();
    EXPECT_EQ(outcome.fileName,
              QStringLiteral("boleto_%1_%2.pdf").arg(title.text(0, "CR_NUMDOC"), title.text(0, "CR_DESDOB")));

    // What the server sends, decoded here on its own: asked again more than a second later, the same
    // document (its PDF carries the moment it was written, so the server keeps the first one).
    QThread::msleep(1100);
    const QJsonArray answer =
        client.GetSMClient().SegundaViaBoletoJSON(queries::SlipParameters(request, app));
    ASSERT_EQ(answer.size(), 3);
    QByteArray expected;
    // Element 0 holds decimal bytes separated by commas; element 1 is their announced count.
    for (const QString& n : answer.at(0).toString().split(u','))
        expected.append(char(n.toInt()));
    ASSERT_EQ(expected.size(), answer.at(1).toInt());
    QFile file(QDir(queries::SlipFolder(dir.path())).filePath(outcome.fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved file must equal the server's decoded bytes.
    EXPECT_EQ(file.readAll(), expected);
    EXPECT_TRUE(expected.startsWith("%PDF"));

    // A title the server does not hold for that customer.
    const queries::SlipOutcome missing = queries::FetchSlip(
        client, dir.databasePath(), app, {request.numero, request.cliente, request.controle + 1e6});
    // The control number is moved one million beyond the real one, so the server holds no such
    // title.
    EXPECT_EQ(missing.end, queries::SlipEnd::NotFound);
    EXPECT_EQ(queries::SlipOutcomeText(missing),
              QString::fromUtf8(
                  "Documento não localizado. Favor entrar em contato com o departamento de cobrança"));
    // A not-found answer writes no file: the folder still holds only the first slip.
    EXPECT_EQ(QDir(queries::SlipFolder(dir.path())).entryList(QDir::Files), QStringList({outcome.fileName}));
}

TEST_F(SlipServer, AFailedCallIsTheErrorTextAndAFailedCheckItsOwn)
{
    testsupport::SalesServerProcess failing;
    // A second server that answers the slip call with status 500.
    ASSERT_TRUE(failing.start({"--seed", "demo", "--scale", "1", "--fail", "SegundaViaBoletoJSON=500"}));
    TClientModule client = module(failing);
    const queries::SlipOutcome failed = queries::FetchSlip(client, dir.databasePath(), app, {"1", "3", 1});
    // The failed call is reported with the error text after a fixed prefix.
    EXPECT_EQ(failed.end, queries::SlipEnd::Failed);
    EXPECT_TRUE(
        queries::SlipOutcomeText(failed).startsWith(QString::fromUtf8("Erro ao receber o documento: ")))
        << queries::SlipOutcomeText(failed).toStdString();

    // With a wrong password the result is CheckFailed even against the failing server, so the
    // check comes before the slip call.
    app.Password = "errada";
    const queries::SlipOutcome refused = queries::FetchSlip(client, dir.databasePath(), app, {"1", "3", 1});
    EXPECT_EQ(refused.end, queries::SlipEnd::CheckFailed);
    EXPECT_EQ(queries::SlipOutcomeText(refused), QString::fromUtf8("Falha na conexão ao servidor."));
}

TEST_F(SlipServer, RepcliListsTheTitlesAndWritesTheSlip)
{
    store::Database serverDb =
        store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
    const store::Rows title = serverDb.select("SELECT CR_NUMDOC, CR_CODCLI, CR_CONTROLE FROM DOCUMENTO WHERE "
                                              "CR_CODVEN = 1 ORDER BY CR_CONTROLE LIMIT 1");
    ASSERT_EQ(title.size(), 1);
    // Customer codes are padded to six digits: 3 becomes "000003".
    const QString customer = QStringLiteral("%1").arg(title.text(0, "CR_CODCLI").toInt(), 6, 10, QChar('0'));
    // A title due yesterday and one due far ahead; the last listed column is 1 for the first and 0
    // for the second.
    const QString yesterday = QDate::currentDate().addDays(-1).toString("dd/MM/yyyy");
    dir.db.run(
        "INSERT INTO TB_DOCUMENTOS_ABERTOS (NUMERO, EMISSAO, VENCIMENTO, VENCIMENTOBUSCA, VALOR, VENDEDOR, "
        "CODIGOCLIENTE, CONTROLE) VALUES (:N, '01/02/2026', :V, :B, 150.5, 'DEMO', :C, :K), ('X-2', "
        "'01/02/2026', '01/01/2099', '20990101', 10, 'DEMO', :C, 99999999)",
        {{":N", title.text(0, "CR_NUMDOC")},
         {":V", yesterday},
         {":B", QDate::currentDate().addDays(-1).toString("yyyyMMdd")},
         {":C", customer},
         {":K", title.number(0, "CR_CONTROLE")}});
    // Points the tool's settings in the app folder at the test server before listing titles.
    const testsupport::ProcessResult config = testsupport::RunRepcli(
        {"config", "server", "--app-dir", dir.path(), "--host1", "127.0.0.1", "--host2", "127.0.0.1",
         "--port", QString::number(server->port()), "--user", "rest", "--password", "rest"});
    ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();

    const testsupport::ProcessResult list =
        testsupport::RunRepcli({"titles", "--app-dir", dir.path(), "--customer", customer});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(
        list.out.contains(title.text(0, "CR_NUMDOC") + "\t01/02/2026\t" + yesterday + "\t150,50\t1\n"))
        << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("X-2\t01/02/2026\t01/01/2099\t10,00\t0\n")) << list.out.toStdString();
    // The total adds 150,50 and 10,00 into 160,50 over 2 documents.
    EXPECT_TRUE(list.out.contains(QString::fromUtf8("Total: R$ 160,50 - 2 documentos")))
        << list.out.toStdString();

    QTemporaryDir outDir;
    const QString out = QDir(outDir.path()).filePath("copia.pdf");
    // With a slip and an output path, the tool saves the slip and also copies it to the given
    // path.
    const testsupport::ProcessResult slip =
        testsupport::RunRepcli({"titles", "--app-dir", dir.path(), "--customer", customer, "--slip",
                                title.text(0, "CR_NUMDOC"), "--out", out});
    ASSERT_EQ(slip.exitCode, 0) << slip.err.toStdString();
    // Standard output carries the path of the saved slip, which lies in the Boletos folder and
    // equals the copy.
    QFile saved(slip.out.trimmed());
    QFile copy(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << slip.out.toStdString();
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), copy.readAll());
    EXPECT_TRUE(QFileInfo(saved).absolutePath().endsWith("/Boletos"));

    // The server holds no slip for the other title.
    const testsupport::ProcessResult missing = testsupport::RunRepcli(
        {"titles", "--app-dir", dir.path(), "--customer", customer, "--slip", "X-2", "--out", out});
    // A title without a slip ends with exit code 1 and the not-found text on standard error.
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QString::fromUtf8("Documento não localizado")))
        << missing.err.toStdString();
}

} // namespace
