#include "OrderWindowFixture.h"
#include "ScreenChecks.h"
#include "app/AppStyle.h"
#include "app/TfrmPrincipal.h"
#include "orders/OrderStore.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

namespace {

// The order window embedded in the main window of a 1366×768 laptop screen: it fits the main
// window's panel and no caption is cut, for a new order, one with lines, a cancelled and a
// transmitted one.
class OrderWindowLayout : public OrderWindow
{
protected:
    OrderWindowLayout()
    {
        ApplyLightTheme(*qApp);                        // the program's style and palette
        f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    }
    ~OrderWindowLayout() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    // The main window as a maximised window on that screen shows it: the screen less a task bar of
    // 40 pixels and a title bar of 30.
    void openInMainWindow()
    {
        main = std::make_unique<TfrmPrincipal>(&f.db);
        main->RegisterWindow("TfrmCadastroPedidos", [this](QWidget* parent) {
            order = new TfrmCadastroPedidos(f.db, {}, parent);
            return order.data();
        });
        main->resize(kScreenWidth, kScreenHeight - 70);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
        QTest::mouseClick(main->Button("btIncPed"), Qt::LeftButton);
        ASSERT_TRUE(order);
        settle();
    }

    void settle()
    {
        QApplication::processEvents();
        QTest::qWait(50);
    }

    // The window fits the panel it is embedded in, and every caption shown fits its box.
    void expectFits(const char* state)
    {
        SCOPED_TRACE(state);
        settle();
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            main->grab().save(dir + "/TfrmCadastroPedidos-" + state + ".png");
        // The part of the panel on screen: the window fits it without scrolling.
        const QRect panel = main->VisibleWorkArea();
        EXPECT_LE(main->width(), kScreenWidth);
        EXPECT_LE(main->minimumSizeHint().width(), kScreenWidth);
        EXPECT_LE(order->minimumSizeHint().width(), panel.width());
        EXPECT_LE(order->minimumSizeHint().height(), panel.height());
        EXPECT_EQ(order->geometry(), panel);
        QHeaderView* titles = order->findChild<QTableView*>("dbgItensPedido")->horizontalHeader();
        for (int column = 0; column < titles->count(); ++column)
            EXPECT_GE(titles->sectionSize(column), titles->sectionSizeHint(column))
                << "the title of column " << column << " is cut";
        const QRect inside = order->rect();
        for (QWidget* w : order->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(order))
                continue;
            const QRect box(w->mapTo(order, QPoint(0, 0)), w->size());
            EXPECT_TRUE(inside.contains(box)) << w->objectName().toStdString() << " lies outside the window";
            if (auto* button = qobject_cast<QPushButton*>(w)) {
                // A push button's hint has a minimum width of its own: a narrower button holds
                // its text and margins.
                const QString text = QString(button->text()).remove(u'&');
                const int needed =
                    std::min(button->sizeHint().width(),
                             button->fontMetrics().horizontalAdvance(text) +
                                 2 * button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button));
                EXPECT_GE(w->width(), needed) << "\"" << text.toStdString() << "\" is cut";
                continue;
            }
            QString text;
            if (auto* label = qobject_cast<QLabel*>(w); label && label->objectName() != "lbDescricao" &&
                                                        !label->wordWrap() && label->pixmap().isNull())
                text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                text = button->text();
            if (text.isEmpty())
                continue;
            EXPECT_GE(w->width(), w->sizeHint().width())
                << "\"" << text.toStdString() << "\" (" << w->objectName().toStdString()
                << ") is cut: " << w->width() << " < " << w->sizeHint().width();
        }
    }

    // A stored order of customer 12 with two lines.
    qint64 storedOrder()
    {
        TfrmCadastroPedidos w(f.db);
        show(w);
        w.InformaCliente("12");
        EXPECT_TRUE(w.AdicionaProduto("A100", 24, {}));
        EXPECT_TRUE(w.AdicionaProduto("D100", 2, {}));
        return w.NumeroPedido();
    }

    static constexpr int kScreenWidth = 1366;
    static constexpr int kScreenHeight = 768;
    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
    std::unique_ptr<TfrmPrincipal> main;
    QPointer<TfrmCadastroPedidos> order;
};

TEST_F(OrderWindowLayout, FitsTheMainWindowPanelInEveryState)
{
    const qint64 cancelled = storedOrder();
    ASSERT_FALSE(orders::CancelOrder(f.db, cancelled, f.today()));
    const qint64 transmitted = storedOrder();
    f.db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', NUMERO = '884512' WHERE IDPEDIDO = :ID",
             {{":ID", transmitted}});
    const qint64 withLines = storedOrder();

    openInMainWindow();
    ASSERT_TRUE(order);
    expectFits("novo");

    order->CarregaPedido(withLines);
    ASSERT_EQ(order->LineCount(), 2);
    expectFits("com-itens");
    // A line changed, then a product with a long application on the item line: the description
    // is cut, the window keeps its width.
    addProduct(*order, "A100", "24", "10");
    f.db.exec(
        "UPDATE TB_PRODUTO SET APLICACAO = 'VW GOL 1.0 8V 16V / PARATI / SAVEIRO / VOYAGE / FOX / "
        "POLO / GOLF 1.6 2.0 / AUDI A3 1.6 1.8 / SEAT IBIZA CORDOBA 1.6 1.8 2.0' WHERE CODIGO = 'D100'");
    type(child<QLineEdit>(order, "edCodigo"), "D100");
    QTest::keyClick(child<QLineEdit>(order, "edCodigo"), Qt::Key_Enter);
    ASSERT_TRUE(child<QLabel>(order, "lbDescricao")->text().contains("SEAT IBIZA"));
    expectFits("editando");

    order->CarregaPedido(cancelled);
    ASSERT_EQ(order->Pedido().status, "Cancelado");
    expectFits("cancelado");

    order->CarregaPedido(transmitted);
    ASSERT_EQ(order->Pedido().status, "Transmitido");
    expectFits("transmitido");
}

// At 1366×768 every value box shows the longest value it takes whole, and takes nothing longer;
// the lines' columns show their values whole. An order of five lines with discounts, its totals.
TEST_F(OrderWindowLayout, ValueBoxesAndColumnsShowTheirWholeValues)
{
    qint64 id = 0;
    {
        TfrmCadastroPedidos w(f.db);
        show(w);
        w.InformaCliente("12");
        ASSERT_TRUE(w.AdicionaProduto("A100", 24, {8, 5, 0}));
        ASSERT_TRUE(w.AdicionaProduto("D100", 2, {}));
        ASSERT_TRUE(w.AdicionaProduto("A200", 10, {}));
        ASSERT_TRUE(w.AdicionaProduto("B100", 3, {-1.5, 0, 0}));
        ASSERT_TRUE(w.AdicionaProduto("B110", 1500, {-2.25, 0, 0}));
        id = w.NumeroPedido();
    }

    openInMainWindow();
    ASSERT_TRUE(order);
    order->CarregaPedido(id);
    ASSERT_EQ(order->LineCount(), 5);
    addProduct(*order, "A100", "24", "8");
    type(child<QLineEdit>(order, "edCodigo"), "A100");
    QTest::keyClick(child<QLineEdit>(order, "edCodigo"), Qt::Key_Enter);
    settle();
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        main->grab().save(dir + "/TfrmCadastroPedidos-cinco-itens.png");

    struct Box
    {
        const char* name;
        QString longest;
    };
    const Box boxes[] = {
        {"edCodCliente", "9999999999"},
        {"edQuantidade", "99.999,99"},
        {"edDesconto01", "-999,9999"},
        {"edDesconto02", "-999,9999"},
        {"edDesconto03", "-999,9999"},
        {"edAdicionalUF", "999,99"},
        {"edParcelas", "99"},
        {"edParcela01", "999"},
        {"edPedidoCliente", "999999999999999"},
        {"edItem", "9999"},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.name);
        auto* box = child<QLineEdit>(order, b.name);
        ASSERT_TRUE(box);
        if (!box->isReadOnly()) {
            EXPECT_EQ(box->maxLength(), b.longest.size()) << "the box takes more than its longest value";
        }
        const int room = TextRoom(box);
        EXPECT_GE(room, box->fontMetrics().horizontalAdvance(b.longest))
            << b.longest.toStdString() << " does not fit " << box->width() << " pixels";
    }

    auto* grid = child<QTableView>(order, "dbgItensPedido");
    for (int column = 0; column < grid->model()->columnCount(); ++column)
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            const QModelIndex index = grid->model()->index(row, column);
            EXPECT_GE(grid->columnWidth(column), grid->sizeHintForIndex(index).width())
                << "\"" << index.data().toString().toStdString() << "\" is cut in column " << column;
        }
    // The discounts of a line at their longest.
    const int descontos = grid->model()->columnCount() - 1;
    ASSERT_EQ(grid->model()->headerData(descontos, Qt::Horizontal).toString(), "Descontos");
    EXPECT_GE(grid->columnWidth(descontos),
              grid->fontMetrics().horizontalAdvance("-999,9999+-999,9999+-999,9999") +
                  2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1));
    EXPECT_EQ(grid->model()->index(4, descontos).data().toString(), "-2,2500+0,0000+0,0000");
    grid->scrollTo(grid->model()->index(0, descontos));
    settle();
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        main->grab().save(dir + "/TfrmCadastroPedidos-cinco-itens-descontos.png");
    EXPECT_TRUE(child<QLabel>(order, "lbTotal")->text().startsWith("Total do Pedido: R$ "));
}

} // namespace
