// The main window keeps its width whatever the order window shows.
#include "OrderWindowFixture.h"
#include "app/AppStyle.h"
#include "app/TfrmPrincipal.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStyle>

namespace {

class MainWindowWidth : public OrderWindow
{
protected:
    MainWindowWidth()
    {
        ApplyLightTheme(*qApp);                        // the program's style and palette
        f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    }
    ~MainWindowWidth() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
};

TEST_F(MainWindowWidth, LongTotalsDoNotWidenTheMainWindow)
{
    // A stored order of the largest quantities of very dear products: totals of a hundred billion.
    f.db.exec("UPDATE TB_PRODUTO SET PRECO = 1000000 WHERE CODIGO IN ('D100', 'A500')");
    qint64 large = 0;
    {
        TfrmCadastroPedidos w(f.db);
        show(w);
        w.InformaCliente("12");
        ASSERT_TRUE(w.AdicionaProduto("D100", 99999, {}));
        ASSERT_TRUE(w.AdicionaProduto("A500", 99999, {}));
        large = w.NumeroPedido();
    }

    TfrmPrincipal main(&f.db);
    QPointer<TfrmCadastroPedidos> order;
    main.RegisterWindow("TfrmCadastroPedidos", [this, &order](QWidget* parent) {
        order = new TfrmCadastroPedidos(f.db, {}, parent);
        return order.data();
    });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    ASSERT_TRUE(QTest::qWaitFor([&main] { return main.FirstActivationDone(); }));
    QTest::mouseClick(main.Button("btIncPed"), Qt::LeftButton);
    ASSERT_TRUE(order);
    QApplication::processEvents();
    const QSize before = main.size();
    const QSize orderBefore = order->size();

    order->CarregaPedido(large);
    QApplication::processEvents();
    const QString total = child<QLabel>(order, "lbTotalImposto")->text();
    ASSERT_GE(total.size(), 45) << total.toStdString();
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        main.grab().save(dir + "/TfrmPrincipal-totais-longos.png");
    EXPECT_EQ(main.size(), before) << main.width() << " " << total.toStdString();
    // Nor does it widen the order window inside the work area (which would scroll).
    EXPECT_EQ(order->size(), orderBefore) << order->width() << " " << total.toStdString();
}

} // namespace
