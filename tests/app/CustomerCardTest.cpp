/*
 * Drives the customer list inside a maximised main window. It checks where the financial card
 * opens on screen and that the list's detail panel covers the name the work area paints. SetUp
 * resets the shared application context, marks the release notes as read and builds the main
 * window over the fixture database. It then waits for the first activation, opens the customer
 * list from the side bar and narrows the list to the single customer matching "AUTO PECAS". The
 * light theme set in SetUp applies to the whole process, so TearDown puts back the style and
 * palette captured when the fixture was built.
 */
#include "CustomerFixture.h"
#include "app/AppStyle.h"
#include "app/CustomerWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmInfoCliente.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "server/TClientModule.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The customer list in the main window maximised on the screen (a 1366×768 laptop screen when
// the test runs with the screen configuration of CMakeLists.txt).
class CustomerCard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Closing the card while no other top-level window is visible must not ask the application
        // to quit, or the later steps would lose their event loop.
        QApplication::setQuitOnLastWindowClosed(false);
        ApplyLightTheme(*qApp);
        // Replaces the process-wide context with defaults so settings changed by an earlier test
        // do not carry over.
        App() = AppContext();
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        main = std::make_unique<TfrmPrincipal>(&db);
        RegisterCustomerWindows(*main, db, server, [](QWidget*) {});
        // Maximised, the window fills the available screen area, which the card-placement test
        // measures against.
        main->showMaximized();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // The side-bar click below must not be handled before the first activation has finished.
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
        QTest::mouseClick(main->Button("btConsultaClientes"), Qt::LeftButton);
        list = main->TelaAberta("TfrmConsultaClientes");
        ASSERT_TRUE(list);
        QTest::keyClicks(list->findChild<QLineEdit*>("edRazao"), "AUTO PECAS");
        QTest::mouseClick(list->findChild<QPushButton*>("btPesquisar"), Qt::LeftButton);
        // Exactly one row is needed, because the tests read lbCodigo and expect it to show that
        // customer's code.
        ASSERT_EQ(list->findChild<QTableView*>("dbgClientes")->model()->rowCount(), 1);
        // Lets pending layout and paint events run, so geometry and grabbed images reflect the
        // filtered list.
        QApplication::processEvents();
    }

    void TearDown() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    // Grabs the whole primary screen rather than one window, so the shot shows the card over the
    // main window. It does nothing when the variable is unset or empty.
    static void saveScreen(const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            QApplication::primaryScreen()->grabWindow(0).save(dir + "/" + name + ".png");
    }

    // Member initialisers run before SetUp applies the light theme, so these hold the look that
    // was in place before the test.
    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
    // Must stay above db, since members initialise in declaration order and db is opened from the
    // fixture.
    CustomerFixture fixture;
    store::Database db = fixture.open();
    TClientModule server;
    std::unique_ptr<TfrmPrincipal> main;
    QWidget* list = nullptr;
    MessageRecorder messages;
};

TEST_F(CustomerCard, FinancialCardOpensUnderTheCodeInsideTheScreen)
{
    const QRect available = main->screen()->availableGeometry();
    auto* code = list->findChild<QLabel*>("lbCodigo");
    ASSERT_EQ(code->text(), "000123");
    // Global position of the code label's bottom-left corner, where the card's top-left is
    // expected.
    const QPoint anchor = code->mapToGlobal(QPoint(0, code->height()));

    QRect card;
    bool backReachable = false;
    // The handler is registered before the click that opens the card. It records the card's frame
    // and whether the back button is reachable, then closes the card through that button.
    testsupport::WhenShown<TfrmInfoCliente>([&](TfrmInfoCliente* window) {
        // Lets the card settle its final position before frameGeometry is read.
        QApplication::processEvents();
        card = window->frameGeometry();
        auto* back = window->findChild<QPushButton*>("btVoltar");
        // The button counts as reachable only if its whole rectangle lies inside the available
        // area.
        backReachable = available.contains(QRect(back->mapToGlobal(QPoint(0, 0)), back->size()));
        saveScreen("TfrmInfoCliente-1366x768");
        QTest::mouseClick(back, Qt::LeftButton);
    });
    QTest::mouseClick(list->findChild<QPushButton*>("btFinanceiro"), Qt::LeftButton);

    // An invalid rectangle means the handler never ran, that is, the card never opened.
    ASSERT_TRUE(card.isValid());
    // The anchor would take the card off the right edge on this screen.
    EXPECT_GT(anchor.x() + card.width(), available.right() + 1) << anchor.x();
    EXPECT_TRUE(available.contains(card)) << card.x() << "," << card.y() << " " << card.width();
    EXPECT_TRUE(backReachable);
    // Equal right edges mean the card was shifted just enough to touch the edge and no further.
    EXPECT_EQ(card.right(), available.right()); // moved left no further than needed
    EXPECT_EQ(card.top(), anchor.y());          // still right under the code
}

TEST_F(CustomerCard, DetailPanelHidesTheWorkAreaName)
{
    // Where the work area writes the distributor's name the customer window shows only itself:
    // with the window's background around the detail values.
    QWidget* area = main->WorkArea();
    // Grabs the work area with the customer list embedded in it.
    const QImage shown = area->grab().toImage();
    saveScreen("TfrmConsultaClientes-1366x768");
    const QColor background = list->palette().color(QPalette::Window);
    // A pixel of exactly this colour counts as the work area's name showing through.
    const QColor watermark(0xdc, 0xe4, 0xef);
    int through = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            through += shown.pixelColor(x, y) == watermark;
    // The window background is printed only to help read a failure.
    EXPECT_EQ(through, 0) << "background " << background.name().toStdString();
}

} // namespace
