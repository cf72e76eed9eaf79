/*
 * Checks that the main window's first activation counts the open appointments on the sales server.
 * With a seeded server running, it expects one message whose number matches a count taken directly
 * from the server's own database for seller 1, with dates up to today. With nothing listening, it
 * expects the activation to end within ten seconds and show no message. The fixture resets the
 * global AppContext and marks the release notes read, so activation goes straight to the count.
 * Each test then builds the main window through firstActivation and waits for its
 * firstActivationFinished signal.
 */
#include "app/CustomerWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The first activation counts the representative's open appointments on the server.
class OpenAppointmentsAtStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without this, closing the last window could quit the application during the test.
        QApplication::setQuitOnLastWindowClosed(false);
        // The global context is copied before the reset and restored in TearDown, so the login and
        // codes set here do not leak into later tests.
        saved = App();
        App() = AppContext();
        App().Login = "DEMO";
        App().Password = "1234";
        App().SellerCode = 1;
        App().PreferredServer = 1;
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        // The local user's code 1 matches the SellerCode set above.
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', 'S')");
    }
    void TearDown() override { App() = saved; }

    // Shows the main window and waits for the end of its first activation; false when it did not end.
    bool firstActivation(TClientModule& module, qint64* elapsed)
    {
        main = std::make_unique<TfrmPrincipal>(&db);
        RegisterCustomerWindows(*main, db, module, [](QWidget*) {});
        // The spy is created before show(), so a signal emitted while showing is still recorded.
        QSignalSpy finished(main.get(), &TfrmPrincipal::firstActivationFinished);
        QElapsedTimer clock;
        clock.start();
        main->show();
        // wait gives false after 30 seconds without the signal, and elapsed is written either way.
        const bool ended = finished.wait(30000);
        *elapsed = clock.elapsed();
        return ended;
    }

    AppContext saved;
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    std::unique_ptr<TfrmPrincipal> main;
    MessageRecorder messages;
};

TEST_F(OpenAppointmentsAtStart, TellsHowManyAreOpenUpToToday)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    TClientModule module(server.endpoints(), ConnectionLimits{3000, 5});
    qint64 elapsed = 0;
    ASSERT_TRUE(firstActivation(module, &elapsed));
    store::Database serverDb =
        store::Database::open(server.databasePath(), store::Database::OpenMode::ReadOnly);
    // The expected count uses the filter the message must reflect: seller 1, status ABERTO, and a
    // search date up to today as yyyyMMdd text, compared as strings.
    const int open =
        serverDb
            .scalar("SELECT COUNT(*) FROM AGENDA WHERE AG_VENDEDOR = 1 AND AG_STATUS = 'ABERTO' AND "
                    "AG_DATA_BUSCA <= :D",
                    {{":D", QDate::currentDate().toString("yyyyMMdd")}})
            .toInt();
    // A seed with no open appointments would make the message check prove nothing.
    ASSERT_GT(open, 0);
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Existe(m) %1 agendamento(s) aberto(s) até hoje.").arg(open)});
    EXPECT_TRUE(main->Button("btConsultaClientes")->isEnabled());
}

TEST_F(OpenAppointmentsAtStart, AServerThatIsDownEndsTheWaitPromptlyAndSilently)
{
    // No server is started on the port from FreeTcpPort, so each connection attempt fails.
    TClientModule down(testsupport::LoopbackEndpoints(testsupport::FreeTcpPort()), ConnectionLimits{3000, 5});
    qint64 elapsed = 0;
    ASSERT_TRUE(firstActivation(down, &elapsed));
    // firstActivation alone would accept up to 30 seconds; this bound requires the failure to end
    // the activation in under ten.
    EXPECT_LT(elapsed, 10000);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(main->Button("btConsultaClientes")->isEnabled());
}

} // namespace
