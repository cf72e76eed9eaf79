// The synchronisation window offscreen, with its run on the worker thread against the reference server.
#include "sync/ui/TfrmAtualizaTabelasSistema.h"

#include "SyncTestSupport.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"

#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace synctest;

namespace {

// Each test calls StartServer before it builds a window, because the folder and the test's own
// connection `db` only exist after the reference server is running; `messages` holds the texts of
// the message boxes shown, which the tests compare and clear between steps.
class SyncWindow : public ::testing::Test
{
protected:
    void StartServer(const QStringList& extra = {})
    {
        // The seed and scale arguments always come first, and `extra` is appended, e.g. {"--fail",
        // "AtualizaClienteJSON=500"} for the failing runs.
        ASSERT_TRUE(server.start(QStringList{"--seed", "demo", "--scale", "1"} + extra))
            << server.output().toStdString();
        // The folder is made only now, since its Servidor.ini must point at the server just
        // started.
        folder = std::make_unique<AppFolder>(server);
        db = folder->open();
        // The program's context as the login leaves it.
        AppContext& app = App();
        // App() is the program's shared context, so it is reset first; otherwise values set by an
        // earlier test, such as RoundingDecimals 4, would carry into this one.
        app = AppContext();
        app.SetAppDir(folder->path());
        app.Login = "DEMO";
        app.Password = "1234";
        app.SellerCode = 1;
        app.ComputerName = "ESTACAO-TESTE";
    }

    QPushButton* Button(QWidget& window, const char* name) { return window.findChild<QPushButton*>(name); }

    // Reads the window's log list from top to bottom, one text per item.
    QStringList LogLines(QWidget& window)
    {
        QStringList lines;
        const auto* log = window.findChild<QListWidget*>("lbLog");
        for (int i = 0; i < log->count(); ++i)
            lines << log->item(i)->text();
        return lines;
    }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
    store::Database db;
    MessageRecorder messages;
};

TEST_F(SyncWindow, SuccessfulRunEndsWithItsCompletion)
{
    StartServer();
    TfrmAtualizaTabelasSistema window(db);
    QSignalSpy finished(&window, &TfrmAtualizaTabelasSistema::runFinished);
    QSignalSpy images(&window, &TfrmAtualizaTabelasSistema::imagesDownloadRequested);
    QSignalSpy navigation(&window, &TfrmAtualizaTabelasSistema::mainNavigationEnabled);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing the window must emit mainNavigationEnabled once, with false.
    ASSERT_EQ(navigation.size(), 1);
    EXPECT_FALSE(navigation.at(0).at(0).toBool()) << "the side bar is off while the window is open";

    auto* allImages = window.findChild<QCheckBox*>("cbBaixarImagens");
    EXPECT_FALSE(allImages->isVisible());
    // F8 on the update button is what shows the otherwise hidden all-images check box.
    QTest::keyClick(Button(window, "btAtualizar"), Qt::Key_F8);
    ASSERT_TRUE(allImages->isVisible());
    allImages->setChecked(true);

    QTest::mouseClick(Button(window, "btAtualizar"), Qt::LeftButton);
    // The click starts the run on the worker, so the window reports running before any wait.
    ASSERT_TRUE(window.IsRunning());
    for (const char* name : {"btAtualizar", "btHistorico", "btFechar"})
        EXPECT_FALSE(Button(window, name)->isEnabled()) << name;
    EXPECT_FALSE(window.findChild<QCheckBox*>("cbAtualizacaoGeral")->isEnabled());
    EXPECT_TRUE(window.findChild<QProgressBar*>("aniTransmitindo")->isVisible());
    QTest::keyClick(&window, Qt::Key_Escape); // ignored while running
    EXPECT_TRUE(window.isVisible());

    // Waits up to 120000 ms, two minutes, for the worker's run to finish against the server.
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(messages.texts(), QStringList{"Atualização finalizada."});
    const auto* bar = window.findChild<QProgressBar*>("pbProgresso");
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum()) << "a finished run shows a full bar";
    // The images request is emitted once and carries the check box's state, which was checked
    // above.
    ASSERT_EQ(images.size(), 1);
    EXPECT_TRUE(images.at(0).at(0).toBool());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.ProgramMustEnd());
    EXPECT_TRUE(navigation.last().at(0).toBool());
    const QStringList lines = LogLines(window);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "Recebendo informações de produtos");
    EXPECT_EQ(lines.last(), "Fim da importação dos fretes");
    // The completion must both fill LastUpdate and record the same text in TB_USUARIO.ATUALIZACAO.
    EXPECT_FALSE(App().LastUpdate.isEmpty());
    EXPECT_EQ(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), App().LastUpdate);
}

// The worker never writes the program's context: every log line arrives (on the UI thread) with the
// context as it was before the run, and only the completion applies what the run learned.
TEST_F(SyncWindow, TheContextChangesOnlyWithTheCompletionOnTheUiThread)
{
    StartServer();
    // These values are set before the window exists, so any difference seen while the log grows
    // can only come from the run.
    AppContext& app = App();
    app.RoundingDecimals = 4;
    app.AccessLimit = 40;
    app.LastUpdate = "antes";
    app.PublicAddress = "192.0.2.1";
    TfrmAtualizaTabelasSistema window(db);
    int linesSeen = 0;
    int linesWithAChangedContext = 0;
    const QAbstractItemModel* log = window.findChild<QListWidget*>("lbLog")->model();
    // Each inserted log row checks the shared context at that moment; the window is the
    // connection's context object, so the check ends with the window.
    QObject::connect(log, &QAbstractItemModel::rowsInserted, &window, [&] {
        ++linesSeen;
        if (app.RoundingDecimals != 4 || app.AccessLimit != 40 || app.LastUpdate != "antes")
            ++linesWithAChangedContext;
    });
    QSignalSpy finished(&window, &TfrmAtualizaTabelasSistema::runFinished);
    window.show();
    QTest::mouseClick(Button(window, "btAtualizar"), Qt::LeftButton);
    ASSERT_TRUE(finished.wait(120000));
    ASSERT_TRUE(finished.at(0).at(0).toBool()) << messages.texts().join('\n').toStdString();
    // More than 20 lines means the check also covered lines written after the company step had
    // run.
    EXPECT_GT(linesSeen, 20) << "lines after the company step too";
    EXPECT_EQ(linesWithAChangedContext, 0);

    store::Database serverDb = OpenServerDatabase(server);
    const store::Rows company = serverDb.select("SELECT DECIMAISARRED, LIMITEACESSOS FROM EMPRESA");
    // After the completion, the rounding decimals and access limit are whatever the server's
    // EMPRESA row holds.
    EXPECT_EQ(app.RoundingDecimals, company.value(0, "DECIMAISARRED").toInt());
    EXPECT_EQ(app.AccessLimit, company.value(0, "LIMITEACESSOS").toInt());
    EXPECT_EQ(app.LastUpdate, db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString());
    EXPECT_EQ(app.PublicAddress, "192.0.2.1") << "no echo service answers in tests";
}

TEST_F(SyncWindow, FailedForcedRunKeepsTheProgramUnusable)
{
    // The server answers 500 on the customers route, so the run fails at that step.
    StartServer({"--fail", "AtualizaClienteJSON=500"});
    TfrmAtualizaTabelasSistema window(db);
    // Must be set before show(), which then starts the run without a click.
    window.SetIniciaAutomatico(true);
    QSignalSpy finished(&window, &TfrmAtualizaTabelasSistema::runFinished);
    QSignalSpy end(&window, &TfrmAtualizaTabelasSistema::programEndRequested);
    window.show(); // the forced run starts by itself
    ASSERT_TRUE(finished.wait(120000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    EXPECT_EQ(messages.texts(), QStringList{"Falha na atualização. Tente novamente"});
    EXPECT_TRUE(window.isVisible()) << "a failed run leaves the window open";
    EXPECT_TRUE(Button(window, "btAtualizar")->isEnabled());
    EXPECT_TRUE(LogLines(window).contains(
        "Falha na atualização dos clientes, tente novamente: Internal Server Error:\nFalha simulada em "
        "AtualizaClienteJSON."));
    EXPECT_TRUE(end.isEmpty());
    // A failed run leaves ATUALIZACAO empty in TB_USUARIO.
    EXPECT_TRUE(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString().isEmpty()) << "nothing recorded";

    // Leaving now ends the program: the window asks for it rather than using the program.
    messages.clear();
    // Escape on the close button after a failed forced run gives this message and asks for the
    // program's end, instead of closing back to the program.
    QTest::keyClick(Button(window, "btFechar"), Qt::Key_Escape);
    EXPECT_EQ(messages.texts(), QStringList{"Necessário finalizar a atualização para utilizar o sistema"});
    EXPECT_EQ(end.size(), 1);
    EXPECT_TRUE(window.ProgramMustEnd());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SyncWindow, ClosingAFailedForcedWindowEndsTheProgram)
{
    StartServer({"--fail", "AtualizaEstadoJSON=500"});
    TfrmAtualizaTabelasSistema window(db);
    window.SetIniciaAutomatico(true);
    QSignalSpy finished(&window, &TfrmAtualizaTabelasSistema::runFinished);
    QSignalSpy end(&window, &TfrmAtualizaTabelasSistema::programEndRequested);
    window.show();
    ASSERT_TRUE(finished.wait(120000));
    messages.clear();
    // Closing the window directly gives a different message text from the Escape path above, but
    // the same single end request.
    window.close();
    EXPECT_EQ(messages.texts(), QStringList{"Necessário finalizar atualização para acesso ao sistema!"});
    EXPECT_EQ(end.size(), 1);
    EXPECT_TRUE(window.ProgramMustEnd());
}

TEST_F(SyncWindow, RefusesToStartOfflineOrWhileABackgroundTaskRuns)
{
    StartServer();
    struct Case
    {
        const char* online;
        bool ordersReport;
        bool pictures;
        QString message;
    };
    const Case cases[] = {
        {"0", false, false, "Necessário conexão com a internet para realizar a atualização dos dados."},
        {"1", false, true, "Atualização de imagens em processo. Aguarde a finalização."},
        {"1", true, false, "Atualização dos pedidos em aberto em processo. Aguarde a finalização."},
    };
    // REP_ONLINE is saved here and restored after the loop; the background-task flags are also put
    // back to false so later tests start clean.
    const QByteArray online = qgetenv("REP_ONLINE");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Each case gives one reason to refuse, and the loop runs them in order: offline, images
        // updating, open orders updating.
        qputenv("REP_ONLINE", c.online);
        App().OpenOrdersUpdateRunning = c.ordersReport;
        App().ImagesUpdateRunning = c.pictures;
        messages.clear();
        TfrmAtualizaTabelasSistema window(db);
        window.show();
        QTest::mouseClick(Button(window, "btAtualizar"), Qt::LeftButton);
        EXPECT_EQ(messages.texts(), QStringList{c.message});
        // A refused start never runs, and leaves the close button usable.
        EXPECT_FALSE(window.IsRunning());
        EXPECT_TRUE(Button(window, "btFechar")->isEnabled());
    }
    qputenv("REP_ONLINE", online);
    App().OpenOrdersUpdateRunning = false;
    App().ImagesUpdateRunning = false;
}

} // namespace
