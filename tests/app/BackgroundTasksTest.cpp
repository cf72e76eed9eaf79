// The main window's background tasks against the reference server: the picture update applied
// from the window's worker with the shared progress bar, the open-orders report that follows it,
// the guards while they run, and the order window's changes starting the report.
#include "app/OrderWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One synchronised program folder, made once for the suite and copied for each test.
class BackgroundTasksTest : public ::testing::Test
{
protected:
    // Starts one demo server and builds one synchronised program folder for the whole suite. The
    // folder gets a fresh database at the current schema, a DEMO user whose password is stored
    // through EncryptText, every release note marked read and the server's endpoints, and then
    // repcli sync is run against it. Each test copies the result instead of syncing again.
    static void SetUpTestSuite()
    {
        s_server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(s_server->start({"--seed", "demo", "--scale", "1"})) << s_server->output().toStdString();
        s_synced = new QTemporaryDir;
        const QString path = QDir(s_synced->path()).filePath(QString::fromLatin1(kDatabaseFileName));
        store::CreateDatabase(path, store::kCurrentSchemaVersion);
        {
            store::Database db = store::Database::open(path);
            db.run("INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO, ACESSOS) "
                   "VALUES (1, 'DEMO', :SENHA, '', 3)",
                   {{":SENHA", EncryptText("1234")}});
            // Marking every TB_VERSOES row read keeps release notes out of the main window's first
            // activation.
            db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
        }
        pointAt(s_synced->path(), *s_server);
        const testsupport::ProcessResult sync =
            testsupport::RunRepcli({"sync", "--app-dir", s_synced->path()});
        ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();
    }

    static void TearDownTestSuite()
    {
        delete s_synced;
        delete s_server;
    }

    // A failed save ends only this helper, because ASSERT returns from the function it is in.
    static void pointAt(const QString& folder, const testsupport::SalesServerProcess& server)
    {
        ASSERT_TRUE(SaveServerEndpoints(folder, server.endpoints()));
    }

    // Each test gets a fresh temporary folder holding its own copy of the synchronised database
    // and server settings. AppContext is reset and pointed at that folder with seller 1. The
    // database busy timeout is needed because repcli opens the same file in newOrder. The main
    // window uses a client module read back from the copied endpoints.
    void SetUp() override
    {
        ASSERT_TRUE(s_server && s_server->isRunning());
        // Hiding or closing windows must not quit the application shared by all the tests.
        QApplication::setQuitOnLastWindowClosed(false);
        // A test that went offline may have left REP_ONLINE at 0, so each test starts online.
        qputenv("REP_ONLINE", "1");
        for (const QString& name : {QString::fromLatin1(kDatabaseFileName), QStringLiteral("Servidor.ini")})
            ASSERT_TRUE(QFile::copy(QDir(s_synced->path()).filePath(name), QDir(dir.path()).filePath(name)));
        // AppContext is global state, so it is reset both here and in TearDown.
        App() = AppContext();
        App().SetAppDir(dir.path());
        App().SellerCode = 1;
        App().SellerName = "VENDEDOR DEMONSTRAÇÃO";
        db = store::Database::open(App().DatabasePath());
        db.setBusyTimeout(5000);
        module = std::make_unique<TClientModule>(LoadServerEndpoints(dir.path()));
        main = std::make_unique<TfrmPrincipal>(&db);
        main->SetServer(module.get());
    }

    void TearDown() override
    {
        // The window is destroyed first, while App() still points at this test's folder.
        main.reset();
        App() = AppContext();
    }

    // Creates an order for customer 7 through repcli in this test's folder and returns the id it
    // prints. The result is 0 if the output is not a number.
    qint64 newOrder()
    {
        const testsupport::ProcessResult created =
            testsupport::RunRepcli({"order", "new", "--customer", "7", "--app-dir", dir.path()});
        EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
        return created.out.trimmed().toLongLong();
    }

    int count(const QString& sql) { return db.scalar(sql).toInt(); }
    // The progress bar and the maker's site link swap visibility: the bar shows only while a task
    // runs and the link is hidden meanwhile.
    QProgressBar* progress() const { return main->findChild<QProgressBar*>("pbAtualizacao"); }
    QLabel* makerLink() const { return main->findChild<QLabel*>("lbLinkSite"); }

    // Shared by every test; set once in SetUpTestSuite.
    static inline testsupport::SalesServerProcess* s_server = nullptr;
    static inline QTemporaryDir* s_synced = nullptr;
    QTemporaryDir dir;
    store::Database db;
    std::unique_ptr<TClientModule> module;
    std::unique_ptr<TfrmPrincipal> main;
    MessageRecorder messages;
};

TEST_F(BackgroundTasksTest, PicturesAreAppliedThenTheOpenOrdersAreReported)
{
    const qint64 first = newOrder();
    const qint64 second = newOrder();
    // Both new orders start unsent.
    ASSERT_EQ(count("SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N'"), 2);
    QSignalSpy images(main.get(), &TfrmPrincipal::imagesUpdateFinished);
    QSignalSpy reported(main.get(), &TfrmPrincipal::openOrdersReportFinished);

    main->ExecutaAtualizaImagens(false);
    // The update runs in the background, so the flag is already set when the call returns.
    EXPECT_TRUE(App().ImagesUpdateRunning);
    EXPECT_FALSE(progress()->isHidden());
    EXPECT_TRUE(makerLink()->isHidden());
    // While pictures come in, the synchronisation waits.
    main->btAtualizarClick();
    EXPECT_EQ(messages.texts(), QStringList({"Atualização de imagens em processo. Aguarde a finalização."}));
    messages.clear();

    // An empty result text means the update succeeded.
    ASSERT_TRUE(images.wait(60000));
    EXPECT_EQ(main->ResultadoAtualizacaoImagens(), "");
    EXPECT_FALSE(App().ImagesUpdateRunning);
    store::Database serverDb =
        store::Database::open(s_server->databasePath(), store::Database::OpenMode::ReadOnly);
    const int listed = serverDb.scalar("SELECT COUNT(*) FROM ARQUIVO_IMAGEM").toInt();
    ASSERT_GT(listed, 0);
    // Every file the server lists is recorded locally.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS"), listed);
    EXPECT_TRUE(QDir(App().ImagesDir).exists("fundo_principal.jpg"));

    // The report follows the pictures and marks what the server took.
    ASSERT_TRUE(reported.wait(60000) || reported.size() == 1);
    EXPECT_FALSE(App().OpenOrdersUpdateRunning);
    // Both orders are marked sent with a positive internal id, and each exists on the server under
    // seller 1.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'S' AND IDINTERNO > 0"), 2);
    for (qint64 id : {first, second})
        EXPECT_EQ(serverDb
                      .scalar("SELECT COUNT(*) FROM PEDIDO_ABERTO WHERE IDPEDIDO = :ID AND VENDEDOR = 1",
                              {{":ID", id}})
                      .toInt(),
                  1)
            << id;
    EXPECT_TRUE(progress()->isHidden());
    EXPECT_FALSE(makerLink()->isHidden());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();

    // Nothing left to report: no task starts.
    main->ExecutaPedidosAberto();
    EXPECT_FALSE(App().OpenOrdersUpdateRunning);
}

TEST_F(BackgroundTasksTest, TheFirstActivationStartsThePictureUpdate)
{
    QSignalSpy images(main.get(), &TfrmPrincipal::imagesUpdateFinished);
    main->show();
    // Showing the window the first time starts the picture update with no direct call.
    ASSERT_TRUE(images.wait(60000));
    EXPECT_EQ(main->ResultadoAtualizacaoImagens(), "");
    EXPECT_GT(count("SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS"), 0);
}

TEST_F(BackgroundTasksTest, OfflineOrFailingUpdatesTellWhyAndLeaveNothingRunning)
{
    qputenv("REP_ONLINE", "0");
    // Offline, the picture update refuses with a message and never sets its flag or shows the bar.
    main->ExecutaAtualizaImagens(false);
    EXPECT_FALSE(App().ImagesUpdateRunning);
    EXPECT_TRUE(progress()->isHidden());
    EXPECT_EQ(messages.texts(),
              QStringList({"Necessário conexão com a internet para realizar a atualização dos dados."}));
    // The report stays silent offline.
    newOrder();
    messages.clear();
    // An unsent order exists, but offline the report neither starts nor shows a message.
    main->ExecutaPedidosAberto();
    EXPECT_FALSE(App().OpenOrdersUpdateRunning);
    EXPECT_TRUE(messages.texts().isEmpty());
    qputenv("REP_ONLINE", "1");

    // A server that refuses the archive list: the completion tells why; the report still runs
    // (and fails silently here too, leaving the order pending).
    testsupport::SalesServerProcess failing;
    // This server answers both the picture list and the open-orders report with status 500.
    ASSERT_TRUE(failing.start({"--fail", "AtualizaImagensJSON=500", "--fail", "PedidosAbertoJSON=500"}))
        << failing.output().toStdString();
    // The endpoints are rewritten to the failing server, and a module loaded from them replaces
    // the main window's server.
    pointAt(dir.path(), failing);
    TClientModule failingModule(LoadServerEndpoints(dir.path()));
    main->SetServer(&failingModule);
    QSignalSpy images(main.get(), &TfrmPrincipal::imagesUpdateFinished);
    QSignalSpy reported(main.get(), &TfrmPrincipal::openOrdersReportFinished);
    main->ExecutaAtualizaImagens(false);
    ASSERT_TRUE(images.wait(60000));
    ASSERT_TRUE(reported.wait(60000) || reported.size() == 1);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith(
        "Erro na atualização das imagens: Erro na importação das imagens"))
        << messages.texts().first().toStdString();
    // The message is the fixed prefix plus ResultadoAtualizacaoImagens, so the stored result holds
    // the whole reason.
    EXPECT_EQ(messages.texts().first(),
              "Erro na atualização das imagens: " + main->ResultadoAtualizacaoImagens());
    // No pictures are recorded, and the one order stays unsent after the silent report failure.
    EXPECT_EQ(count("SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N'"), 1);
    EXPECT_TRUE(progress()->isHidden());
    EXPECT_FALSE(App().ImagesUpdateRunning || App().OpenOrdersUpdateRunning);
}

TEST_F(BackgroundTasksTest, CancellingAnOrderInTheOrderWindowReportsIt)
{
    const qint64 id = newOrder();
    db.exec("UPDATE TB_PEDIDOSABERTO SET ENVIADO = 'S', IDINTERNO = 99"); // reported before
    RegisterOrderWindows(*main, db, *module);
    // AbreTela opens the order window by class and button name; RegisterOrderWindows registered it
    // just before.
    auto* window = qobject_cast<TfrmCadastroPedidos*>(main->AbreTela("TfrmCadastroPedidos", "btIncPed"));
    ASSERT_NE(window, nullptr);
    window->CarregaPedido(id);
    QSignalSpy reported(main.get(), &TfrmPrincipal::openOrdersReportFinished);
    // Yes answers the cancel confirmation.
    messages.setDefaultAnswer(DialogButton::Yes);
    window->findChild<QPushButton*>("btCancelarPedido")->click();
    // Cancelling starts the report at once, even though the order had been reported before.
    EXPECT_TRUE(App().OpenOrdersUpdateRunning);
    ASSERT_TRUE(reported.wait(60000) || reported.size() == 1);
    // ENVIADO and TIPOATUALIZACAO are concatenated: "S" for sent followed by the cancel's "C"
    // gives "SC".
    EXPECT_EQ(db.scalar("SELECT ENVIADO || TIPOATUALIZACAO FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = :ID",
                        {{":ID", id}})
                  .toString(),
              "SC");
    store::Database serverDb =
        store::Database::open(s_server->databasePath(), store::Database::OpenMode::ReadOnly);
    EXPECT_EQ(serverDb.scalar("SELECT TIPOATUALIZACAO FROM PEDIDO_ABERTO WHERE IDPEDIDO = :ID", {{":ID", id}})
                  .toString(),
              "C");
}

} // namespace
