// The main window stays inside its screen whatever window it embeds, and the embedded windows'
// boxes show their whole values. Registered also on the 1366×768 laptop screen at a text scale of
// 100 % and 125 % (QT_SCALE_FACTOR), where the order window and the product search are larger
// than the room the screen leaves.
#include "OrderWindowFixture.h"
#include "ScreenChecks.h"
#include "app/AppStyle.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

namespace {

class MainWindowOnScreen : public OrderWindow
{
protected:
    MainWindowOnScreen()
    {
        ApplyLightTheme(*qApp);                        // the program's style and palette
        f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    }
    ~MainWindowOnScreen() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    static void settle()
    {
        QApplication::processEvents();
        QTest::qWait(50);
    }

    static void expectOnScreen(const TfrmPrincipal& main) { ExpectOnScreen(main); }
    static void expectWholeValues(QWidget* window) { ExpectWholeValues(window); }

    static void screenshot(TfrmPrincipal& main, const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            main.grab().save(QStringLiteral("%1/TfrmPrincipal-%2-%3.png")
                                 .arg(dir, QString::number(main.devicePixelRatio()), name));
    }

    // A stored order of customer 12 whose lines have discounts.
    qint64 storedOrder()
    {
        TfrmCadastroPedidos w(f.db);
        show(w);
        w.InformaCliente("12");
        EXPECT_TRUE(w.AdicionaProduto("A100", 24, {8, 5, 0}));
        EXPECT_TRUE(w.AdicionaProduto("B110", 1500, {-2.25, 0, 0}));
        return w.NumeroPedido();
    }

    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
};

// Maximised as the program opens it, and at its own size (restored): the order window with an
// order and a product on its item line, then the product search with results and a customer, then
// both closed.
TEST_F(MainWindowOnScreen, OrderEntryAndProductSearchKeepTheMainWindowInsideTheScreen)
{
    const qint64 id = storedOrder();
    for (const bool maximised : {true, false}) {
        SCOPED_TRACE(maximised ? "maximised" : "own size");
        const QString state = maximised ? QStringLiteral("maximizada") : QStringLiteral("normal");
        TfrmPrincipal main(&f.db);
        QPointer<TfrmCadastroPedidos> order;
        QPointer<TfrmConsultaProdutos> search;
        main.RegisterWindow("TfrmCadastroPedidos", [this, &order](QWidget* parent) {
            order = new TfrmCadastroPedidos(f.db, {}, parent);
            return order.data();
        });
        main.RegisterWindow("TfrmConsultaProdutos", [this, &search](QWidget* parent) {
            search = new TfrmConsultaProdutos(f.db, nullptr, parent);
            return search.data();
        });
        if (maximised)
            main.showMaximized();
        else
            main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitFor([&main] { return main.FirstActivationDone(); }));
        settle();
        expectOnScreen(main);
        const QSize empty = main.size();

        QTest::mouseClick(main.Button("btIncPed"), Qt::LeftButton);
        ASSERT_TRUE(order);
        order->CarregaPedido(id);
        ASSERT_EQ(order->LineCount(), 2);
        type(child<QLineEdit>(order, "edCodigo"), "A100");
        QTest::keyClick(child<QLineEdit>(order, "edCodigo"), Qt::Key_Enter);
        settle();
        ASSERT_EQ(child<QLineEdit>(order, "edDesconto01")->text(), "10,0000");
        ASSERT_EQ(child<QLineEdit>(order, "edAdicionalUF")->text(), "2,00");
        screenshot(main, "pedido-" + state);
        {
            SCOPED_TRACE("order entry");
            expectOnScreen(main);
            EXPECT_EQ(main.size(), empty);
            expectWholeValues(order);
        }

        QTest::mouseClick(main.Button("btProdutos"), Qt::LeftButton);
        ASSERT_TRUE(search);
        type(child<QLineEdit>(search, "edDescricao"), "FREIO");
        type(child<QLineEdit>(search, "edCodCliente"), "12");
        QTest::keyClick(child<QLineEdit>(search, "edCodCliente"), Qt::Key_Tab);
        child<QPushButton>(search, "btPesquisar")->click();
        const QAbstractItemModel* products = child<QTableView>(search, "dbgProdutos")->model();
        ASSERT_TRUE(QTest::qWaitFor([products] { return products->rowCount() > 0; }));
        settle();
        ASSERT_EQ(child<QLineEdit>(search, "edNomeCliente")->text(), "AUTO PECAS JOAO LTDA");
        screenshot(main, "produtos-" + state);
        {
            SCOPED_TRACE("product search");
            expectOnScreen(main);
            EXPECT_EQ(main.size(), empty);
            expectWholeValues(search);
        }

        ASSERT_TRUE(main.FechaTelas());
        settle();
        EXPECT_TRUE(main.ControleUltimaTela().isEmpty());
        SCOPED_TRACE("both closed");
        expectOnScreen(main);
        EXPECT_EQ(main.size(), empty);
    }
}

} // namespace
