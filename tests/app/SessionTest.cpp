/*
 * Runs whole program starts through ProgramSession in a temporary program folder. The cases cover
 * login against a seeded sales server or the local user, refused logins, the single-instance
 * guard, a missing or failing database, the access limit, a failed forced synchronisation, and
 * updates the server requests before or after login. Each test builds DADOS.FRM and the server
 * endpoints as it needs and lets WhenShown callbacks act on windows as they appear. It then reads
 * results from the recorded messages, the launched command lines, the exit code and rows in the
 * local and server databases. App() is reset before every start so no session inherits another's
 * context.
 */
#include "app/Startup.h"
#include "app/TfrmAcesso.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "common/QtPrinters.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "server/ServerEndpoints.h"
#include "shell/StartupRules.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/SalesServerProcess.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"
#include "sync/ui/TfrmAtualizaSistema.h"
#include "sync/ui/TfrmAtualizaTabelasSistema.h"
#include "sync/ui/TfrmVersoes.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// This is the message expected whenever the server refuses the credentials online, for both a
// wrong password and an unknown user.
const char* const kServerParametersText = "Erro na inicialização dos parâmetros de conexão ao servidor.";

// Types the login and the password into the login window when it shows and presses "&Acessar".
void LogInWhenAsked(const QString& login, const QString& password)
{
    // Login and password are captured by value because the window shows after this function
    // returns. Clearing the login first removes any stored login the window filled in.
    testsupport::WhenShown<TfrmAcesso>([login, password](TfrmAcesso* window) {
        window->edLogin()->clear();
        QTest::keyClicks(window->edLogin(), login);
        QTest::keyClicks(window->edSenha(), password);
        QTest::mouseClick(window->btAcessar(), Qt::LeftButton);
    });
}

// Today as dd/MM/yyyy, the form that ATUALIZACAO values start with.
QString Today()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// One program folder and what a start needs: DADOS.FRM, Servidor.ini, a private guard name.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        App() = AppContext();
        // Some cases set REP_ONLINE to 0; setting it back to 1 here and in TearDown keeps that
        // value from reaching the next test.
        qputenv("REP_ONLINE", "1");
    }

    void TearDown() override { qputenv("REP_ONLINE", "1"); }

    void createDatabase(int version) { store::CreateDatabase(path("DADOS.FRM"), version); }

    void pointAtServer(quint16 port)
    {
        ASSERT_TRUE(SaveServerEndpoints(appDir.path(), testsupport::LoopbackEndpoints(port)));
    }

    // A local user DEMO / 1234, synchronised today.
    void addLocalUser(int accesses)
    {
        // The password is stored as EncryptText output, the form later compared against SENHA. The
        // release notes are marked read so no notes window opens at activation.
        store::Database db = store::Database::open(path("DADOS.FRM"));
        db.run(
            "INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, ACESSOS, SUPERVISOR) VALUES "
            "(1, "
            "'VENDEDOR DEMONSTRAÇÃO', 'DEMO', :SENHA, :HOJE, :ACESSOS, 'N')",
            {{":SENHA", EncryptText("1234")}, {":HOJE", Today() + " 08:00:00.000"}, {":ACESSOS", accesses}});
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    }

    StartupOptions options()
    {
        StartupOptions o;
        o.arguments = QStringList{"representante", "--app-dir", appDir.path()};
        o.executableDir = appDir.path();
        // The same guard name is used by the SingleInstanceGuard objects in these tests, so both
        // refer to one guard.
        o.guardName = guardName;
        o.splashWaitMs = 0;
        o.launch = [this](const QString& program, const QStringList& arguments) {
            launched << program + ' ' + arguments.join(' ');
            return true;
        };
        return o;
    }

    store::Rows userRow()
    {
        store::Database db = store::Database::open(path("DADOS.FRM"));
        return db.select("SELECT LOGIN, SENHA, ACESSOS, ATUALIZACAO, CODIGO FROM TB_USUARIO");
    }

    QString path(const QString& name) const { return QDir(appDir.path()).filePath(name); }

    QTemporaryDir appDir;
    // The process id in the name keeps concurrent test processes apart.
    QString guardName = QStringLiteral("app_tests-session-%1").arg(QCoreApplication::applicationPid());
    QStringList launched;
    MessageRecorder messages;
};

TEST_F(SessionTest, FirstStartSynchronisesThroughTheServerAndTheSecondLogsInLocally)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    // The file starts at the base schema version, so this first start must upgrade it to the
    // current one.
    createDatabase(store::kBaseSchemaVersion);
    pointAtServer(server.port());

    {
        ProgramSession session(options());
        LogInWhenAsked("demo", "1234"); // typed in small letters: the fields take capitals
        // On failure the recorded messages are printed to show why.
        ASSERT_TRUE(session.StartApplication()) << messages.texts().join('\n').toStdString();
        EXPECT_EQ(store::ReadSchemaVersion(session.Database()), store::kCurrentSchemaVersion);
        const store::Rows user = userRow();
        ASSERT_EQ(user.size(), 1);
        EXPECT_EQ(user.text(0, "LOGIN"), "DEMO");
        EXPECT_EQ(user.text(0, "SENHA"), EncryptText("1234"));
        EXPECT_EQ(user.number(0, "ACESSOS"), 1);
        // The first login leaves ATUALIZACAO empty and ACESSOS at 1, and IniciaAtualizacao then
        // reports that a synchronisation is due.
        EXPECT_EQ(user.text(0, "ATUALIZACAO"), "");
        EXPECT_TRUE(session.MainWindow()->IniciaAtualizacao());

        // The server recorded the access.
        store::Database serverDb =
            store::Database::open(server.databasePath(), store::Database::OpenMode::ReadOnly);
        EXPECT_EQ(serverDb
                      .scalar("SELECT COUNT(*) FROM CONEXAO WHERE OBS = :OBS AND VENDEDOR = 1",
                              {{":OBS", QStringLiteral("Liberação de Acesso")}})
                      .toInt(),
                  1);

        // First activation: the release notes of the upgrade, then the forced synchronisation.
        bool notesShown = false;
        bool syncShown = false;
        // Both callbacks are set before show() because both windows open during the first
        // activation.
        testsupport::WhenShown<TfrmVersoes>([&](TfrmVersoes* notes) {
            notesShown = true;
            notes->close();
        });
        testsupport::WhenShown<TfrmAtualizaTabelasSistema>([&](TfrmAtualizaTabelasSistema* window) {
            syncShown = true;
            EXPECT_TRUE(window->IniciaAutomatico());
            // While the synchronisation window runs, the panel holding the main window's buttons
            // is disabled.
            EXPECT_FALSE(session.MainWindow()->Button("btProdutos")->parentWidget()->isEnabled());
        });
        QSignalSpy activated(session.MainWindow(), &TfrmPrincipal::firstActivationFinished);
        session.MainWindow()->show();
        // The wait can give false if the signal arrived before it began, so one recorded signal is
        // accepted as well.
        ASSERT_TRUE(activated.wait(180000) || activated.size() == 1)
            << messages.texts().join('\n').toStdString();
        EXPECT_TRUE(notesShown);
        EXPECT_TRUE(syncShown);
        // Then the demo's overdue open appointment of the representative is counted.
        EXPECT_EQ(messages.texts(),
                  QStringList({"Atualização finalizada.", "Existe(m) 1 agendamento(s) aberto(s) até hoje."}));
        // After the run, no synchronisation is pending and the panel is enabled again.
        EXPECT_FALSE(session.MainWindow()->IniciaAtualizacao());
        EXPECT_TRUE(session.MainWindow()->Button("btProdutos")->parentWidget()->isEnabled());

        // A successful synchronisation writes today's date into ATUALIZACAO, and the window title
        // ends with that same value.
        const QString lastUpdate = userRow().text(0, "ATUALIZACAO");
        EXPECT_TRUE(lastUpdate.startsWith(Today())) << lastUpdate.toStdString();
        EXPECT_EQ(
            session.MainWindow()->windowTitle(),
            QStringLiteral("Sistema de representante versão 1.01.030 - Norvex Automotiva - Representante: "
                           "VENDEDOR DEMONSTRAÇÃO - Atualizado em ") +
                lastUpdate);
        EXPECT_EQ(userRow().number(0, "ACESSOS"), 0); // a successful run restarts the count
        session.MainWindow()->close();
    }

    // Second start, with the server gone: local login, the access counted, no synchronisation.
    server.stop();
    messages.clear();
    // The reset makes the second session fill seller name and password from its own login rather
    // than from the first session.
    App() = AppContext();
    ProgramSession session(options());
    testsupport::WhenShown<TfrmAcesso>([](TfrmAcesso* window) {
        // A fixed dialog: its size cannot change and it offers no minimise or maximise.
        EXPECT_EQ(window->minimumSize(), window->maximumSize());
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_TRUE(flags.testFlags(Qt::CustomizeWindowHint | Qt::WindowTitleHint));
        EXPECT_EQ(window->edLogin()->text(), "DEMO"); // the stored login, focus on the password
        EXPECT_EQ(window->focusWidget(), window->edSenha());
        QTest::keyClicks(window->edSenha(), "1234");
        QTest::keyClick(window->edSenha(), Qt::Key_Return); // Enter moves on, as Tab does
        EXPECT_EQ(window->focusWidget(), window->btAcessar());
        QTest::mouseClick(window->btAcessar(), Qt::LeftButton);
    });
    ASSERT_TRUE(session.StartApplication()) << messages.texts().join('\n').toStdString();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
    // The local login raises ACESSOS from 0 to 1.
    EXPECT_EQ(userRow().number(0, "ACESSOS"), 1);
    EXPECT_FALSE(session.MainWindow()->IniciaAtualizacao());
    EXPECT_EQ(App().SellerName, QStringLiteral("VENDEDOR DEMONSTRAÇÃO"));
    EXPECT_EQ(App().Password, "1234");
}

TEST_F(SessionTest, RefusedLoginsShowTheirMessageAndKeepTheLocalUser)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    // Each case sets whether a local DEMO user exists, the REP_ONLINE value and the typed
    // credentials, and gives the single message expected.
    struct Case
    {
        const char* name;
        bool localUser;
        const char* online;
        const char* login;
        const char* password;
        QString expected;
    };
    const Case cases[] = {
        {"wrong password, online", true, "1", "DEMO", "9999", QString::fromUtf8(kServerParametersText)},
        {"wrong password, offline", true, "0", "DEMO", "9999",
         QStringLiteral("Nome de usuário ou senha inválidos.")},
        {"blank password", true, "1", "DEMO", "", QStringLiteral("Nome de usuário ou senha inválidos.")},
        {"unknown user, online", false, "1", "NINGUEM", "1234", QString::fromUtf8(kServerParametersText)},
        {"no local user, offline", false, "0", "DEMO", "1234",
         QStringLiteral(
             "Necessário conexão com a internet para liberação do acesso e atualização da base de dados.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new file, so one case's login cannot affect the next.
        QFile::remove(path("DADOS.FRM"));
        createDatabase(store::kCurrentSchemaVersion);
        // Five earlier accesses, which a refused login must leave at 5.
        if (c.localUser)
            addLocalUser(5);
        pointAtServer(server.port());
        qputenv("REP_ONLINE", c.online);
        messages.clear();
        App() = AppContext();

        ProgramSession session(options());
        testsupport::WhenShown<TfrmAcesso>([&](TfrmAcesso* window) {
            window->edLogin()->clear();
            QTest::keyClicks(window->edLogin(), c.login);
            QTest::keyClicks(window->edSenha(), c.password);
            QTest::mouseClick(window->btAcessar(), Qt::LeftButton);
            // The check waits up to 30 seconds for verification to end before looking at the
            // window.
            EXPECT_TRUE(QTest::qWaitFor([window] { return !window->Verifying(); }, 30000));
            EXPECT_TRUE(window->isVisible()); // the window stays for another try
            EXPECT_TRUE(window->btSair()->isEnabled());
            QTest::keyClick(window, Qt::Key_Escape); // Escape works as "&Sair"
        });
        // Leaving with Escape ends the start, so StartApplication gives false.
        EXPECT_FALSE(session.StartApplication());
        EXPECT_EQ(messages.texts(), QStringList({c.expected}));
        const store::Rows user = userRow();
        ASSERT_EQ(user.size(), c.localUser ? 1 : 0);
        // A refused login changes neither the access count nor the stored password, including
        // online refusals.
        if (c.localUser) {
            EXPECT_EQ(user.number(0, "ACESSOS"), 5);
            EXPECT_EQ(user.text(0, "SENHA"), EncryptText("1234"));
        }
    }
}

TEST_F(SessionTest, ASecondInstanceIsRefused)
{
    createDatabase(store::kCurrentSchemaVersion);
    // Holding the guard under the session's name makes the session find a running instance.
    SingleInstanceGuard first(guardName);
    ASSERT_FALSE(first.alreadyRunning());
    ProgramSession session(options());
    EXPECT_FALSE(session.StartApplication());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_EQ(messages.texts(), QStringList({"O aplicativo já está aberto"}));
    // No main window is built when the start is refused.
    EXPECT_EQ(session.MainWindow(), nullptr);
}

TEST_F(SessionTest, MissingDatabaseEndsTheProgram)
{
    // createDatabase is not called, so the folder has no DADOS.FRM.
    ProgramSession session(options());
    EXPECT_FALSE(session.StartApplication());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_EQ(
        messages.texts(),
        QStringList({"Não foi possível localizar a base de dados. Favor entrar em contato com o suporte."}));
}

// Whatever the opening of the file throws (not only an engine error) ends the program with a
// message, off the UI thread and after the splash pause, instead of ending the process.
TEST_F(SessionTest, AnyFailureOpeningTheDatabaseEndsTheProgramWithItsReason)
{
    createDatabase(store::kCurrentSchemaVersion);
    StartupOptions o = options();
    Qt::HANDLE openedOn = nullptr;
    // The injected opener records its thread and throws a standard exception that is not a
    // database error; the message must carry its what() text after the fixed prefix.
    o.openDatabase = [&openedOn](const QString&) -> store::LocalDatabaseResult {
        openedOn = QThread::currentThreadId();
        throw std::length_error("memória esgotada");
    };
    ProgramSession session(o);
    EXPECT_FALSE(session.StartApplication());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_NE(openedOn, nullptr);
    // Opening ran on a thread other than the test's own, which runs the UI.
    EXPECT_NE(openedOn, QThread::currentThreadId());
    EXPECT_EQ(messages.texts(), QStringList({"Falha na abertura do banco de dados: memória esgotada"}));
    EXPECT_EQ(session.MainWindow(), nullptr);
}

TEST_F(SessionTest, AccessLimitExceededForcesTheSynchronisation)
{
    createDatabase(store::kCurrentSchemaVersion);
    addLocalUser(15); // the login counts the 16th start
    // No server is started on this port, so the start cannot reach one.
    pointAtServer(testsupport::FreeTcpPort());
    {
        store::Database db = store::Database::open(path("DADOS.FRM"));
        // The company limit is 15, so with 15 earlier accesses this start exceeds it. The message
        // is shown and login still succeeds, with a synchronisation pending.
        db.exec("INSERT INTO TB_EMPRESA (LIMITEACESSOS) VALUES (15)");
    }
    ProgramSession session(options());
    LogInWhenAsked("DEMO", "1234");
    ASSERT_TRUE(session.StartApplication());
    EXPECT_EQ(messages.texts(),
              QStringList({"Número de acessos excedidos. Necessário atualização da base de dados. "}));
    EXPECT_TRUE(session.MainWindow()->IniciaAtualizacao());
}

TEST_F(SessionTest, ClosingAFailedForcedSynchronisationEndsTheProgram)
{
    testsupport::SalesServerProcess server;
    // The server is started with a --fail option that makes AtualizaClienteJSON answer with status
    // 500, so the forced synchronisation fails.
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1", "--fail", "AtualizaClienteJSON=500"}))
        << server.output().toStdString();
    createDatabase(store::kCurrentSchemaVersion);
    pointAtServer(server.port());
    {
        store::Database db = store::Database::open(path("DADOS.FRM"));
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    }
    ProgramSession session(options());
    LogInWhenAsked("DEMO", "1234");
    ASSERT_TRUE(session.StartApplication()) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(session.MainWindow()->IniciaAtualizacao());

    // Close is pressed only after the failure message has appeared and the run has stopped.
    testsupport::WhenShown<TfrmAtualizaTabelasSistema>([&](TfrmAtualizaTabelasSistema* window) {
        // The failed run leaves the window open; closing it ends the program.
        const bool failed = QTest::qWaitFor(
            [&] { return messages.texts().contains("Falha na atualização. Tente novamente"); }, 60000);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->IsRunning(); }, 5000));
        window->btFecharClick();
    });
    QSignalSpy activated(session.MainWindow(), &TfrmPrincipal::firstActivationFinished);
    session.MainWindow()->show();
    ASSERT_TRUE(activated.wait(120000) || activated.size() == 1);
    EXPECT_EQ(messages.texts(), QStringList({"Falha na atualização. Tente novamente",
                                             "Necessário finalizar a atualização para utilizar o sistema"}));
    // Closing the window after a failed forced run requests the program's end with exit code 1 and
    // hides the main window.
    EXPECT_TRUE(session.ProgramEndRequested());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_FALSE(session.MainWindow()->isVisible());
}

TEST_F(SessionTest, ServerExpectingAnotherVersionInstallsTheUpdateAndRestarts)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    {
        store::Database serverDb = store::Database::open(server.databasePath());
        // The busy timeout lets this write wait while the server process holds the file.
        serverDb.setBusyTimeout(10000);
        // A different version on the server makes the login find an update.
        serverDb.exec("UPDATE EMPRESA SET VERSAO = '1.01.031'");
    }
    // The release the server offers.
    QDir().mkpath(server.filesPath());
    const QString archive = QDir(server.filesPath()).filePath("atualizacao.zip");
    // The archive's single entry replaces the program file, whose text is read back afterwards.
    testsupport::WriteZip(archive, {{"representante", "version 1.01.031"}});
    createDatabase(store::kCurrentSchemaVersion);
    pointAtServer(server.port());
    // This is the program file the update replaces; afterwards its old text must sit in
    // representante.BAK.
    testsupport::WriteFile(path("representante"), "version 1.01.030");

    ProgramSession session(options());
    LogInWhenAsked("DEMO", "1234");
    // An installed update ends this start with exit code 0 and a restart.
    EXPECT_FALSE(session.StartApplication());
    EXPECT_EQ(messages.texts(),
              QStringList({"Existe uma atualização do sistema disponível",
                           "Atualização efetuada com sucesso. O sistema será reiniciado."}));
    EXPECT_TRUE(session.ProgramEndRequested());
    EXPECT_EQ(session.exitCode(), 0);

    EXPECT_EQ(testsupport::ReadFile(path("representante")), "version 1.01.031");
    EXPECT_EQ(testsupport::ReadFile(path("representante.BAK")), "version 1.01.030");
    EXPECT_TRUE(QFile::exists(path("DADOS.FRM")));

    ASSERT_EQ(launched.size(), 1);
    // The restart command uses this process's executable and the program folder from App().AppDir.
    EXPECT_EQ(launched.first(), QCoreApplication::applicationFilePath() + " --app-dir " + App().AppDir);
    SingleInstanceGuard next(guardName); // released before the new program starts
    EXPECT_FALSE(next.alreadyRunning());
}

TEST_F(SessionTest, AVersionFoundByTheSynchronisationOpensTheUpdateOverItsWindow)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    createDatabase(store::kCurrentSchemaVersion);
    pointAtServer(server.port());
    {
        store::Database db = store::Database::open(path("DADOS.FRM"));
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    }
    ProgramSession session(options());
    LogInWhenAsked("DEMO", "1234");
    ASSERT_TRUE(session.StartApplication()) << messages.texts().join('\n').toStdString();
    ASSERT_TRUE(session.MainWindow()->IniciaAtualizacao());

    // The server asks for another version only after the login.
    {
        store::Database serverDb = store::Database::open(server.databasePath());
        serverDb.setBusyTimeout(10000);
        serverDb.exec("UPDATE EMPRESA SET VERSAO = '1.01.031'");
    }
    // The archive and program file are written only now, so only the synchronisation after login
    // can find and install them.
    QDir().mkpath(server.filesPath());
    testsupport::WriteZip(QDir(server.filesPath()).filePath("atualizacao.zip"),
                          {{"representante", "version 1.01.031"}});
    testsupport::WriteFile(path("representante"), "version 1.01.030");

    // When the update tells its end, its window and the synchronisation window behind it are open.
    bool syncBehind = false;
    bool overSync = false;
    // SetMessageHook gives back the previous hook, the recorder's. The wrapper below inspects the
    // windows and then hands each message to that hook, so messages are still recorded.
    const MessageHook recorder = SetMessageHook({});
    SetMessageHook([&](MessageKind kind, const QString& text, DialogButtons buttons) {
        // At the success message, the loop checks that a synchronisation window is visible and
        // that the visible update window's parent is a synchronisation window.
        if (text.startsWith("Atualização efetuada"))
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* sync = qobject_cast<TfrmAtualizaTabelasSistema*>(window))
                    syncBehind = syncBehind || sync->isVisible();
                if (auto* update = qobject_cast<TfrmAtualizaSistema*>(window); update && update->isVisible())
                    overSync = qobject_cast<TfrmAtualizaTabelasSistema*>(update->parentWidget()) != nullptr;
            }
        return recorder(kind, text, buttons);
    });
    QSignalSpy activated(session.MainWindow(), &TfrmPrincipal::firstActivationFinished);
    session.MainWindow()->show();
    ASSERT_TRUE(activated.wait(180000) || activated.size() == 1) << messages.texts().join('\n').toStdString();
    // The recorder's hook is restored before the locals the wrapper captured go out of scope.
    SetMessageHook(recorder);
    EXPECT_TRUE(syncBehind) << "the synchronisation window stays open behind the update";
    EXPECT_TRUE(overSync);
    EXPECT_EQ(messages.texts(),
              QStringList({"Existe uma atualização do sistema disponível",
                           "Atualização efetuada com sucesso. O sistema será reiniciado."}));
    EXPECT_TRUE(session.ProgramEndRequested());
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(testsupport::ReadFile(path("representante")), "version 1.01.031");
    // Exactly one restart was launched.
    EXPECT_EQ(launched.size(), 1);
}

} // namespace
