/*
 * These tests check LogaSistema, the login step, against a fresh local database and a sales server
 * process that is started once for the whole suite. Each test may first seed a local user row,
 * then builds a TClientModule aimed at a loopback port. It then calls logIn, which fills an
 * AppContext and hands LogaSistema a callback that reports whether the program is online. The
 * results are read in three places: the context's error and confirmation, the local TB_USUARIO
 * row, and the CONEXAO log in the server's own database.
 */
#include "shell/LogaSistema.h"

#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The verification against the reference server, on a database of the current version.
class LogaSistemaTest : public ::testing::Test
{
protected:
    // One server process serves every test in the suite, so its database builds up entries across
    // tests. The assertion message carries the process output, so a failed start can be read from
    // the test log.
    static void SetUpTestSuite()
    {
        // This raw pointer is owned by the suite and released in TearDownTestSuite.
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    QString databasePath() const { return dir.databasePath(); }

    // Each call builds a new client for the given port; every test uses the same connection
    // limits.
    TClientModule module(quint16 port) const
    {
        return TClientModule(testsupport::LoopbackEndpoints(port), ConnectionLimits{5000, 30});
    }

    // The seeded row has code 7, three accesses and a non-empty ATUALIZACAO. That lets a test tell
    // a kept row (accesses go 3 to 4) from a replaced one (code 1, one access, blank ATUALIZACAO).
    // The password is stored through EncryptText, the form the login compares against.
    void addLocalUser(const char* login, const char* password)
    {
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, ACESSOS) VALUES (7, "
               "'ANTIGO', :L, "
               ":S, '01/03/2026 10:00:00.000', 3)",
               {{":L", QString::fromLatin1(login)}, {":S", EncryptText(password)}});
    }

    // Logs in as the program does: the typed texts are also the context's login and password.
    AppContext logIn(TClientModule& client, const QString& login, const QString& password, bool online = true)
    {
        AppContext context;
        context.Login = login;
        context.Password = password;
        // The lambda captures online by value and returns it whenever LogaSistema asks.
        LogaSistema(databasePath(), client, context, login, password, [online] { return online; });
        return context;
    }

    static testsupport::SalesServerProcess* server;
    // FreshDatabase gives each test its own database file. db is declared after dir so that it
    // binds to an already constructed member.
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

testsupport::SalesServerProcess* LogaSistemaTest::server = nullptr;

TEST_F(LogaSistemaTest, LocalLoginCountsTheAccessWithoutTheServer)
{
    addLocalUser("DEMO", "1234");
    // Nothing listens on a free port, so the server cannot be reached. The offline flag lets the
    // login finish from the local row alone.
    TClientModule nowhere = module(testsupport::FreeTcpPort());
    const AppContext context = logIn(nowhere, "DEMO", "1234", false);
    EXPECT_TRUE(context.LoginError.isEmpty()) << context.LoginError.toStdString();
    EXPECT_TRUE(context.LoginConfirmed);
    // The row was seeded with 3 accesses, so one local login makes 4.
    EXPECT_EQ(db.scalar("SELECT ACESSOS FROM TB_USUARIO").toInt(), 4);
}

TEST_F(LogaSistemaTest, ServerLoginReplacesTheUserRowAndRecordsTheAccess)
{
    // The local row belongs to another login. Logging in as DEMO through the server must leave a
    // single row, not add a second one.
    addLocalUser("OUTRO", "9999");
    TClientModule client = module(this->server->port());
    const AppContext context = logIn(client, "DEMO", "1234");
    ASSERT_TRUE(context.LoginError.isEmpty()) << context.LoginError.toStdString();
    EXPECT_TRUE(context.LoginConfirmed);
    EXPECT_EQ(context.ServerVersion, "1.01.030");

    const store::Rows rows = db.select("SELECT * FROM TB_USUARIO");
    ASSERT_EQ(rows.size(), 1);
    // Code 1 comes from the server's seeded user, not the local 7, which shows the row was
    // replaced rather than updated.
    EXPECT_EQ(rows.number(0, "CODIGO"), 1);
    EXPECT_EQ(rows.text(0, "NOME"), QStringLiteral("VENDEDOR DEMONSTRAÇÃO"));
    EXPECT_EQ(rows.text(0, "LOGIN"), "DEMO");
    EXPECT_EQ(rows.text(0, "SENHA"), EncryptText("1234"));
    EXPECT_EQ(rows.text(0, "ATUALIZACAO"), ""); // forces the full synchronisation
    EXPECT_EQ(rows.text(0, "EMAIL"), "demo@norvex.com.br");
    EXPECT_EQ(rows.number(0, "SERVIDORPREFERENCIAL"), 1);
    EXPECT_EQ(rows.number(0, "FTPPREFERENCIAL"), 1);
    EXPECT_EQ(rows.text(0, "SUPERVISOR"), "N");
    // The access count restarts at 1 instead of continuing from the old row's 3.
    EXPECT_EQ(rows.number(0, "ACESSOS"), 1);
    EXPECT_EQ(rows.text(0, "UF"), "SP");

    store::Database serverDb =
        store::Database::open(this->server->databasePath(), store::Database::OpenMode::ReadOnly);
    // Earlier tests on the shared server may have logged releases too, so ORDER BY ID DESC LIMIT 1
    // takes the most recent one.
    const store::Rows log = serverDb.select("SELECT * FROM CONEXAO WHERE OBS = :OBS ORDER BY ID DESC LIMIT 1",
                                            {{":OBS", QStringLiteral("Liberação de Acesso")}});
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.number(0, "VENDEDOR"), 1);
    EXPECT_EQ(log.number(0, "CLIENTE"), -1);
    EXPECT_EQ(log.text(0, "VERSAO"), "1.01.030");
    EXPECT_EQ(log.text(0, "TIPO"), "V");
}

TEST_F(LogaSistemaTest, AFailedReplacementKeepsTheOldUserSoTheOfflineLoginStillWorks)
{
    // This row has the same login as the server user but a different password, 4321 against the
    // server's 1234.
    addLocalUser("DEMO", "4321");
    // The insert of the new row fails after the old one was deleted inside the transaction.
    db.exec(
        "CREATE TRIGGER FALHA_USUARIO BEFORE INSERT ON TB_USUARIO BEGIN SELECT RAISE(ABORT, 'disco cheio'); "
        "END");
    TClientModule client = module(this->server->port());
    const AppContext context = logIn(client, "DEMO", "1234");
    // The trigger's message must reach the user inside the server-login error text.
    EXPECT_TRUE(context.LoginError.startsWith(QStringLiteral("Erro ao autenticar no servidor:\n")))
        << context.LoginError.toStdString();
    EXPECT_TRUE(context.LoginError.contains("disco cheio")) << context.LoginError.toStdString();

    const store::Rows rows = db.select("SELECT LOGIN, SENHA, ACESSOS FROM TB_USUARIO");
    ASSERT_EQ(rows.size(), 1);
    // The old password and the untouched count of 3 show that the deletion was undone along with
    // the failed insert, and that no access was counted.
    EXPECT_EQ(rows.text(0, "SENHA"), EncryptText("4321"));
    EXPECT_EQ(rows.number(0, "ACESSOS"), 3);
    db.exec("DROP TRIGGER FALHA_USUARIO");
    // The restored row is still usable: an offline login with its old password succeeds.
    EXPECT_TRUE(logIn(client, "DEMO", "4321", false).LoginError.isEmpty());
}

} // namespace
