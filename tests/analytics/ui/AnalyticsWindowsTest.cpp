/*
 * Drives the four sales windows and the side bar over the fixture table. Each test opens a window
 * on a fresh database, presses its buttons through public slots or QTest, and checks the grid,
 * labels, focus, messages and the report documents handed to the viewer. show() replaces the
 * preview with a recorder, so each report lands in viewed in the order it was asked for.
 * MessageRecorder gathers the texts of the messages shown, and REP_KEEP_PDF_DIR, when set, keeps
 * screenshots and PDFs of what the tests saw.
 */
#include "app/AnalyticsWindows.h"

#include "SalesFixture.h"
#include "analytics/RankingReports.h"
#include "analytics/ui/TfrmGraficoVendedor.h"
#include "analytics/ui/TfrmGraficoVendedorGeral.h"
#include "analytics/ui/TfrmRankingClientes.h"
#include "analytics/ui/TfrmRankingVendedores.h"
#include "app/SideBar.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportDocument.h"
#include "reports/ui/ChartView.h"
#include "server/TClientModule.h"
#include "support/FreshDatabase.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::child;
using testsupport::type;

namespace {

// Saves a picture of a window in $REP_KEEP_PDF_DIR, when set, for looking at it.
void KeepScreenshot(QWidget* widget, const QString& name)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + '/' + name);
}

// Writes a report in $REP_KEEP_PDF_DIR, when set, for looking at it.
void KeepPdf(const reports::ReportDocument& document)
{
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    // The count is shared by every test in the run and grows only when a directory is set, so each
    // kept PDF gets a new number.
    static int count = 0;
    if (!dir.isEmpty())
        reports::WritePdf(document, QStringLiteral("%1/relatorio-%2.pdf").arg(dir).arg(++count));
}

class SalesWindows : public ::testing::Test
{
protected:
    // The sales are inserted before any window opens, because the windows read the available
    // period when shown.
    SalesWindows()
    {
        analyticstest::InsertSmallSales(db);
        // Keeps the application alive when a test closes its last window, as the Esc test does.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    // Shows the window as the work area does, with the reports recorded instead of previewed.
    template <typename Window> Window* show()
    {
        // The window has no parent. Each test deletes it, except the Esc test, which expects the
        // window to destroy itself.
        auto* window = new Window(db);
        // Each document is copied into viewed, so tests can read its texts and draw operations
        // after the call returns.
        window->SetReportViewer([this](const reports::ReportDocument& document, QWidget*) {
            viewed.push_back(document);
            KeepPdf(document);
        });
        // A fixed size gives the screenshots and the rendered chart pictures a known size.
        window->resize(1100, 600);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // dir is declared before db, so the reference binds to a database that is already built.
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    MessageRecorder messages;
    std::vector<reports::ReportDocument> viewed;
};

} // namespace

TEST_F(SalesWindows, CustomerRankingSearchesListsAndChartsInThePeriod)
{
    QPointer<TfrmRankingClientes> window = show<TfrmRankingClientes>();
    auto* box = child<QGroupBox>(window, "gbParametros");
    auto* start = child<QLineEdit>(window, "meDataI");
    auto* end = child<QLineEdit>(window, "meDataF");
    auto* seller = child<QComboBox>(window, "cbVendedor");
    auto* total = child<QLabel>(window, "lbTotal");
    auto* listagem = child<QPushButton>(window, "btListagem");
    auto* grafico = child<QPushButton>(window, "btGrafico");
    // The caption and both boxes are filled from the available period, 03/02/2026 to 20/04/2026.
    EXPECT_EQ(box->title(),
              QStringLiteral("Parâmetro para busca: Período disponível: de 03/02/2026 a 20/04/2026"));
    EXPECT_EQ(start->text(), QStringLiteral("03/02/2026"));
    EXPECT_EQ(end->text(), QStringLiteral("20/04/2026"));
    // The empty entry plus the three sellers.
    EXPECT_EQ(seller->count(), 4);
    EXPECT_EQ(seller->itemText(0), QString());
    EXPECT_TRUE(seller->hasFocus());
    // Listing stays disabled until a search finds rows.
    EXPECT_FALSE(listagem->isEnabled());

    // Ranks every customer in the full period. FREIOS SUL comes first with 590.
    window->btPesquisarClick();
    ASSERT_EQ(window->RowCount(), 3);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(window->Row(0).CLIENTE, QStringLiteral("000034-FREIOS SUL"));
    EXPECT_EQ(total->text(), QStringLiteral("Total: R$ 1.010,00 - 6 pedidos"));
    EXPECT_TRUE(listagem->isEnabled());
    EXPECT_TRUE(grafico->isEnabled());
    // btStatus needs an order status callback, and show() sets none.
    EXPECT_FALSE(child<QPushButton>(window, "btStatus")->isEnabled()); // no order status window given
    auto* grid = child<QTableView>(window, "dbgRankingClientes");
    EXPECT_TRUE(grid->hasFocus());
    // The first grid column shows the ranking position.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("1º"));
    KeepScreenshot(window, "ranking-clientes.png");

    // A click on "Cliente" sorts by name; the positions stay those of the ranking.
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(grid->horizontalHeader()->sectionViewportPosition(1) + 10, 5));
    // The sort by the second column puts AUTO PECAS JOAO first, while it keeps its position, 2º.
    EXPECT_EQ(window->Row(0).CLIENTE, QStringLiteral("000012-AUTO PECAS JOAO"));
    EXPECT_EQ(window->Row(0).Posicao, QStringLiteral("2º"));

    // The chart of the current customer: its months, from the customer chart report.
    grid->setCurrentIndex(grid->model()->index(0, 0));
    // Charts the current row's customer, AUTO PECAS JOAO, whose two sales fall in FEV and MAR.
    window->btGraficoClick();
    ASSERT_EQ(viewed.size(), 1u);
    const auto bars = viewed[0].ops(0, reports::DrawOp::Kind::Chart);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->chart->title, QStringLiteral("000012-AUTO PECAS JOAO"));
    EXPECT_EQ(bars[0]->chart->points.size(), 2);

    window->btListagemClick();
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_TRUE(viewed[1].allTexts().contains(
        QStringLiteral("Ranking de Clientes Período de 03/02/2026 a 20/04/2026")));
    // Printing the list leaves the current row where it was.
    EXPECT_EQ(grid->currentIndex().row(), 0);

    // Another seller empties the result; that seller's ranking keeps its sale without customer.
    seller->setCurrentIndex(seller->findText(QStringLiteral("00001-ANA")));
    // Changing the seller clears the rows, the totals label and the listing button until the next
    // search.
    EXPECT_EQ(window->RowCount(), 0);
    EXPECT_TRUE(total->text().isEmpty());
    EXPECT_FALSE(listagem->isEnabled());
    window->btPesquisarClick();
    ASSERT_EQ(window->RowCount(), 3);
    // The sale without customer is the last of ANA's three rows.
    EXPECT_EQ(window->Row(2).CLIENTE, QString());
    window->btListagemClick();
    EXPECT_TRUE(viewed.back().allTexts().contains(
        QStringLiteral("Ranking de Clientes Vendedor: 00001-ANA Período de 03/02/2026 a 20/04/2026")));

    // Editing a date empties it too; the period limits are checked at the search.
    type(start, QStringLiteral("01022026"));
    // Typing in a date box clears the result just as a seller change does.
    EXPECT_EQ(window->RowCount(), 0);
    window->btPesquisarClick();
    // 01/02/2026 is before the first sale. After the message, focus returns to the start box.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Data inicial inválida.")});
    EXPECT_TRUE(start->hasFocus());
    messages.clear();
    type(start, QStringLiteral("0304"));
    // "0304" cannot form a full date, so it normalises to blank, which is reported as the start.
    window->btPesquisarClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Data inicial inválida.")});
    EXPECT_TRUE(start->text().remove(u'/').isEmpty()); // the box holds what normalising gave
    messages.clear();
    type(start, QStringLiteral("10042026"));
    type(end, QStringLiteral("21042026"));
    window->btPesquisarClick();
    // 21/04/2026 is past the last sale, so the end is reported and focused.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Data final inválida.")});
    EXPECT_TRUE(end->hasFocus());
    messages.clear();
    type(end, QStringLiteral("01042026")); // start after end: no rows
    window->btPesquisarClick();
    // 10/04 to 01/04 passes the checks but finds nothing, and focus goes to the seller box.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nenhum pedido encontrado.")});
    EXPECT_TRUE(seller->hasFocus());

    // Esc closes the window as "&Fechar" does.
    QTest::keyClick(seller, Qt::Key_Escape);
    // processEvents handles the close, and sending DeferredDelete runs any pending deleteLater.
    // Only after that can the QPointer read null.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(SalesWindows, CustomerRankingHandsTheCustomerToTheOrderStatus)
{
    TfrmRankingClientes* window = show<TfrmRankingClientes>();
    QList<QPair<qint64, QString>> asked;
    // The callback receives the customer code and a caption line instead of opening a status
    // window.
    window->SetOrderStatus([&asked](QWidget*, qint64 code, const QString& line) {
        asked.append({code, line});
    });
    window->btPesquisarClick();
    auto* status = child<QPushButton>(window, "btStatus");
    EXPECT_TRUE(status->isEnabled());

    // With REP_ONLINE at "0" the button refuses with the connection message. It is set back to "1"
    // before the second click.
    qputenv("REP_ONLINE", "0");
    window->btStatusClick();
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "Necessário conexão com a internet para consultar status dos pedidos.")});
    EXPECT_TRUE(asked.isEmpty());

    window->btStatusClick();
    ASSERT_EQ(asked.size(), 1);
    // 34 is the number before the dash in "000034-FREIOS SUL", the first ranked customer.
    EXPECT_EQ(asked[0].first, 34);
    EXPECT_EQ(asked[0].second, QStringLiteral("Cliente: 000034-FREIOS SUL"));
    delete window;
}

TEST_F(SalesWindows, SellerRankingTotalsAndItsSellersChart)
{
    TfrmRankingVendedores* window = show<TfrmRankingVendedores>();
    // The seller ranking has no seller box, so focus starts in the start date.
    EXPECT_TRUE(child<QLineEdit>(window, "meDataI")->hasFocus());
    window->btPesquisarClick();
    ASSERT_EQ(window->RowCount(), 3);
    EXPECT_EQ(child<QLabel>(window, "lbTotal")->text(),
              QStringLiteral("Total: R$ 1.050,00 - 7 pedido(s) - 5 cliente(s)"));
    KeepScreenshot(window, "ranking-vendedores.png");

    auto* grid = child<QTableView>(window, "dbgRankingVendedores");
    // Row 1 is 00001-ANA, second by total with 480.
    grid->setCurrentIndex(grid->model()->index(1, 0)); // 00001-ANA
    window->btGraficoClick();
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_TRUE(viewed[0].allTexts().contains(QStringLiteral("Gráfico de Vendedor")));
    const auto bars = viewed[0].ops(0, reports::DrawOp::Kind::Chart);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->chart->title, QStringLiteral("00001-ANA"));

    window->btListagemClick();
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_TRUE(viewed[1].allTexts().contains(
        QStringLiteral("Ranking de Vendedores Período de 03/02/2026 a 20/04/2026")));
    EXPECT_TRUE(viewed[1].allTexts().contains(QStringLiteral("Clientes")));

    db.run(QStringLiteral("DELETE FROM TB_VENDAS"));
    window->btPesquisarClick(); // the period read at the first show still holds
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nenhum pedido encontrado.")});
    EXPECT_EQ(window->RowCount(), 0);
    // With no rows, the chart button is disabled again.
    EXPECT_FALSE(child<QPushButton>(window, "btGrafico")->isEnabled());
    delete window;
}

TEST_F(SalesWindows, SellerChartDrawsTheSameChartOnScreenAsInTheReport)
{
    TfrmGraficoVendedor* window = show<TfrmGraficoVendedor>();
    auto* seller = child<QComboBox>(window, "cbVendedor");
    auto* chart = child<reports::ChartView>(window, "dbcGrafico");
    // With more than one seller, the combo starts at the empty entry.
    EXPECT_EQ(seller->currentIndex(), 0); // three sellers: none chosen
    EXPECT_EQ(chart->chart().title, QStringLiteral("Gráfico por Vendedor"));
    window->btPesquisarClick();
    // Searching with no seller chosen shows a message and puts focus back on the combo.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Necessário selecionar um vendedor.")});
    EXPECT_TRUE(seller->hasFocus());

    seller->setCurrentIndex(seller->findText(QStringLiteral("00001-ANA")));
    window->btPesquisarClick();
    EXPECT_EQ(chart->chart().title, QStringLiteral("00001-ANA"));
    ASSERT_EQ(chart->chart().points.size(), 2);
    EXPECT_TRUE(child<QPushButton>(window, "btListagem")->isEnabled());
    KeepScreenshot(window, "grafico-vendedor.png");

    // The window paints with the reports' painter: the same picture as PaintChart of the same data.
    QImage onScreen(chart->size(), QImage::Format_ARGB32);
    // render paints the ChartView as shown. PaintChart, given the window's months and a scale of
    // logical DPI over 72, must give the same picture pixel for pixel.
    chart->render(&onScreen);
    QImage painted(chart->size(), QImage::Format_ARGB32);
    {
        QPainter painter(&painted);
        reports::PaintChart(painter, QRectF(QPointF(0, 0), QSizeF(chart->size())),
                            analytics::SellerMonthsChart(window->Months()), chart->logicalDpiX() / 72.0);
    }
    EXPECT_EQ(onScreen, painted);
    // Bars are drawn: a good part of the picture is coloured, not white or grey.
    int coloured = 0;
    // Samples every second pixel in both directions, a quarter of the picture. At least one sample
    // in 50 must be strongly saturated.
    for (int y = 0; y < painted.height(); y += 2)
        for (int x = 0; x < painted.width(); x += 2)
            coloured += painted.pixelColor(x, y).hsvSaturation() > 80;
    EXPECT_GT(coloured, painted.width() * painted.height() / 4 / 50);

    window->btListagemClick();
    // The listing is the first report of this test, and it carries the same chart title.
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0].ops(0, reports::DrawOp::Kind::Chart).at(0)->chart->title,
              QStringLiteral("00001-ANA"));

    // Changing the seller empties the chart.
    seller->setCurrentIndex(0);
    // Choosing the empty entry resets the chart to its generic title with no points and disables
    // listing.
    EXPECT_EQ(chart->chart().title, QStringLiteral("Gráfico por Vendedor"));
    EXPECT_TRUE(chart->chart().points.isEmpty());
    EXPECT_FALSE(child<QPushButton>(window, "btListagem")->isEnabled());

    // With exactly one seller in the table, the next show chooses it.
    db.run(QStringLiteral("DELETE FROM TB_VENDAS WHERE VENDEDOR <> '00002-BRUNO'"));
    // Hiding and showing again reads the sellers anew. With only BRUNO left, the combo selects
    // that seller.
    window->hide();
    window->show();
    EXPECT_EQ(seller->currentText(), QStringLiteral("00002-BRUNO"));
    delete window;
}

TEST_F(SalesWindows, AllSellersChartShowsTheSharesAndTheGrandTotal)
{
    TfrmGraficoVendedorGeral* window = show<TfrmGraficoVendedorGeral>();
    auto* chart = child<reports::ChartView>(window, "dbcGrafico");
    auto* start = child<QLineEdit>(window, "meDataI");
    // The start box is filled from the available period when the window is shown.
    EXPECT_EQ(start->text(), QStringLiteral("03/02/2026"));
    window->btPesquisarClick();
    // A pie of the three sellers with the 1.050,00 grand total as foot.
    EXPECT_EQ(chart->chart().kind, reports::ChartData::Kind::Pie);
    EXPECT_EQ(chart->chart().title, QStringLiteral("Gráfico dos Vendedores"));
    EXPECT_EQ(chart->chart().points.size(), 3);
    EXPECT_EQ(chart->chart().foot, QStringLiteral("Total geral: R$ 1.050,00"));
    KeepScreenshot(window, "grafico-periodo.png");

    window->btListagemClick();
    ASSERT_EQ(viewed.size(), 1u);
    // The pie report is printed in landscape and keeps the grand total under the chart.
    EXPECT_EQ(viewed[0].orientation, QPageLayout::Landscape);
    EXPECT_EQ(viewed[0].ops(0, reports::DrawOp::Kind::Chart).at(0)->chart->foot,
              QStringLiteral("Total geral: R$ 1.050,00"));

    // A date typed empties the chart; a period without sales says so.
    type(start, QStringLiteral("20042026"));
    // Typing a start date clears the chart at once, before any search.
    EXPECT_TRUE(chart->chart().points.isEmpty());
    type(child<QLineEdit>(window, "meDataF"), QStringLiteral("10042026"));
    // 20/04 to 10/04 passes the checks and finds no sale. This window's message differs from the
    // rankings' "Nenhum pedido", and focus goes to the start box.
    window->btPesquisarClick();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nenhuma venda encontrada.")});
    EXPECT_TRUE(start->hasFocus());

    // Every show reads the period again and resets the boxes.
    window->hide();
    window->show();
    // The start box is back at the first sale's date, after it was typed over.
    EXPECT_EQ(start->text(), QStringLiteral("03/02/2026"));
    delete window;
}

TEST_F(SalesWindows, EmptySalesTableLeavesTheBoxesBlank)
{
    db.run(QStringLiteral("DELETE FROM TB_VENDAS"));
    TfrmRankingClientes* window = show<TfrmRankingClientes>();
    auto* start = child<QLineEdit>(window, "meDataI");
    auto* end = child<QLineEdit>(window, "meDataF");
    EXPECT_EQ(child<QGroupBox>(window, "gbParametros")->title(), QStringLiteral("Parâmetros para busca"));
    // With no sales, the boxes hold only the mask's slashes.
    EXPECT_EQ(start->text(), QStringLiteral("//"));
    window->btPesquisarClick(); // no period typed: nothing checked
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Nenhum pedido encontrado.")});
    messages.clear();
    type(start, QStringLiteral("01012026"));
    type(end, QStringLiteral("31012026"));
    window->btPesquisarClick();
    // With both dates typed, the empty period is checked, and the end date is reported.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Data final inválida.")});
    delete window;
}

TEST_F(SalesWindows, SideBarOpensTheRankingsAndCharts)
{
    // Resets the global application context before the main window is built.
    App() = AppContext();
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    TfrmPrincipal main(&db);
    TClientModule server;
    // Registers the analytics windows and their side-bar buttons. The last argument is a callback
    // that does nothing here.
    RegisterAnalyticsWindows(main, db, server, [](QWidget*) {});
    // A 1366x768 laptop less its task bar (smaller in logical pixels at 125 %).
    main.resize(QGuiApplication::primaryScreen()->availableGeometry().size().boundedTo(QSize(1366, 698)));
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Waits for the main window's first activation to finish before the side bar is clicked.
    ASSERT_TRUE(QTest::qWaitFor([&main] { return main.FirstActivationDone(); }));
    struct Case
    {
        const char* button;
        const char* caption;
        const char* windowClass;
        const char* focused;
    } cases[] = {
        {"btRankingClientes", " Ranking Clientes", "TfrmRankingClientes", "cbVendedor"},
        {"btRankingVendedor", " Ranking Vendedores", "TfrmRankingVendedores", "meDataI"},
        {"btGrafico", " Gráfico", "TfrmGraficoVendedor", "cbVendedor"},
        {"btGrafico6meses", " Gráfico por Período", "TfrmGraficoVendedorGeral", "meDataI"},
        {"btRankingProdutos", " Ranking Produtos", "TfrmRankingProduto", "edCodCliente"},
    };
    // Each button must show its caption with a leading space, open a window of the named class and
    // leave focus on the named control. The last button opens TfrmRankingProduto, with focus in
    // edCodCliente.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QPushButton* button = main.Button(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QWidget* window = main.TelaAberta(QString::fromLatin1(c.windowClass));
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        KeepScreenshot(&main, QStringLiteral("main-%1.png").arg(QString::fromLatin1(c.button)));
        const QWidget* focused = QApplication::focusWidget();
        // With no focus widget the name compares as empty, so the expectation fails instead of
        // dereferencing null.
        EXPECT_EQ(focused ? focused->objectName() : QString(), QString::fromLatin1(c.focused));
    }
    // Closing the main window ends the test with the windows it opened.
    main.close();
}
