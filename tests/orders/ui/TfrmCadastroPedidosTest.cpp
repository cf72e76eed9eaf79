/*
 * These tests drive the order-entry window over the OrderWindow fixture database. They type a
 * customer code and add product lines through addProduct with a code, quantity and discount 1.
 * Then they read the grid, the total and the status, as well as the enabled state of the buttons.
 * Saving is preceded by leavePaymentWindow and a click on btSalvar, after which the order is
 * reopened by its number and must show the same lines. Other tests check that refused customers,
 * products and discounts leave the window usable. They also check that the main window and the
 * order's own close button refuse to close while lines are unsaved.
 */
#include "orders/ui/TfrmCadastroPedidos.h"

#include "OrderFixture.h"
#include "OrderWindowFixture.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCondicaoPagamento.h"
#include "support/WindowHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST_F(OrderWindow, NewOrderWithTwoTypedLinesIsSavedAndReopensTheSame)
{
    auto window = std::make_unique<TfrmCadastroPedidos>(f.db);
    TfrmCadastroPedidos& w = *window;
    w.resize(1200, 700);
    show(w);
    EXPECT_EQ(child<QLabel>(&w, "lbStatus")->text(), "Aberto");
    // A new order has nothing to save or delete until it has a customer and lines.
    EXPECT_FALSE(child<QPushButton>(&w, "btSalvar")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&w, "btExcluir")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w, "btImp")->isEnabled());

    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "AUTO PECAS JOAO LTDA");
    EXPECT_TRUE(w.PedidoEmDigitacao());
    EXPECT_TRUE(w.property("PedidoEmDigitacao").toBool());

    // The quantity 20 is rounded up to the next multiple of 12, which is 24, and discount 1 is 10
    // %.
    addProduct(w, "A100", "20", "10");
    // 20 goes to the package of 12.
    ASSERT_TRUE(messages.texts().contains(
        "Quantidade alterada de 20,00 para 24,00 devido ao múltiplo de venda ser 12,00 "))
        << messages.texts().join(" | ").toStdString();
    // The first line added gives the order its number.
    ASSERT_GT(w.NumeroPedido(), 0) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(w.LineCount(), 1);
    messages.clear();

    // The second line typed by its whole code.
    addProduct(w, "D100", "2", "0");
    EXPECT_EQ(w.LineCount(), 2) << messages.texts().join(" | ").toStdString();
    auto* grid = child<QTableView>(&w, "dbgItensPedido");
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "A100");
    EXPECT_EQ(grid->model()->index(0, 4).data().toString(), "24,00");
    EXPECT_EQ(grid->model()->index(0, 5).data().toString(), "72,0000"); // negotiated 80 less 10 %
    EXPECT_EQ(grid->model()->index(1, 5).data().toString(), "100,0000");
    // 24 x 72 + 2 x 100 = 1728 + 200 = 1928.
    EXPECT_TRUE(child<QLabel>(&w, "lbTotal")->text().startsWith("Total do Pedido: R$ 1.928,00"))
        << child<QLabel>(&w, "lbTotal")->text().toStdString();

    // REP_SCREENSHOT_DIR keeps a picture of the window for a look at its layout.
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(dir + "/TfrmCadastroPedidos.png");

    // Saved: nothing left to save; closing is allowed again.
    leavePaymentWindow();
    QTest::mouseClick(child<QPushButton>(&w, "btSalvar"), Qt::LeftButton);
    EXPECT_FALSE(w.PedidoEmDigitacao()) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(child<QPushButton>(&w, "btExcluir")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w, "btFechar")->isEnabled());
    const qint64 id = w.NumeroPedido();
    // The first window is destroyed before the reopening, so the second one can show only what was
    // stored.
    window.reset();

    TfrmCadastroPedidos reopened(f.db, {}, nullptr, id);
    show(reopened);
    // The order number is shown zero-padded to six digits.
    EXPECT_EQ(child<QLabel>(&reopened, "lbNumeroPedido")->text(), QString::number(id).rightJustified(6, '0'));
    EXPECT_EQ(child<QLineEdit>(&reopened, "edCodCliente")->text(), "12");
    EXPECT_EQ(child<QLineEdit>(&reopened, "edNomeCliente")->text(), "AUTO PECAS JOAO LTDA");
    ASSERT_EQ(reopened.LineCount(), 2);
    auto* again = child<QTableView>(&reopened, "dbgItensPedido");
    EXPECT_EQ(again->model()->index(0, 4).data().toString(), "24,00");
    EXPECT_EQ(again->model()->index(0, 5).data().toString(), "72,0000");
    EXPECT_EQ(again->model()->index(1, 0).data().toString(), "D100");
    // Column 13 joins the line's first three discounts with "+".
    EXPECT_EQ(again->model()->index(0, 13).data().toString(), "10,0000+0,0000+0,0000");
    EXPECT_FALSE(reopened.PedidoEmDigitacao());
}

TEST_F(OrderWindow, RefusalsKeepTheWindowUsable)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "999");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    EXPECT_EQ(messages.texts().value(0), "Cliente não localizado.");
    messages.clear();
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    type(child<QLineEdit>(&w, "edCodigo"), "ZZZ");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    EXPECT_EQ(messages.texts().value(0), "Produto não localizado.");
    messages.clear();
    type(child<QLineEdit>(&w, "edCodigo"), "A300");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    // A known product that is blocked from sale is refused with its description on a second line.
    EXPECT_EQ(messages.texts().value(0), "Produto não liberado para venda.\nCORREIA DENTADA");
    messages.clear();
    addProduct(w, "A100", "12", "15");
    EXPECT_EQ(messages.texts().value(0), "Desconto maior que o permitido.");
    // The refused discount went back to 0: the line is stored without it.
    ASSERT_EQ(w.LineCount(), 1);
    // The refused 15 % was reset, so the only line was stored with DESCONTO01 = 0.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE DESCONTO01 = 0"), 1);
}

TEST_F(OrderWindow, MainWindowRefusesToCloseWhileAnOrderIsEdited)
{
    // Marks every version row as read, so the first activation opens nothing that waits for the
    // user.
    f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes to show
    TfrmPrincipal main(&f.db);
    // A QPointer becomes null if the order window is destroyed, which the check after Escape
    // relies on.
    QPointer<TfrmCadastroPedidos> order;
    main.RegisterWindow("TfrmCadastroPedidos", [&](QWidget* parent) {
        order = new TfrmCadastroPedidos(f.db, {}, parent);
        return order.data();
    });
    // The first activation (release notes and the rest) is over before the order is typed.
    main.show();
    // The test waits until the first activation finishes before it types anything into the order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.FirstActivationDone(); }));
    QTest::mouseClick(main.Button("btIncPed"), Qt::LeftButton);
    ASSERT_TRUE(order);
    type(child<QLineEdit>(order, "edCodCliente"), "12");
    // Leaving the field with Tab loads the customer here, as Enter does in the other tests.
    QTest::keyClick(child<QLineEdit>(order, "edCodCliente"), Qt::Key_Tab);
    addProduct(*order, "D100", "1", "0");
    ASSERT_EQ(order->LineCount(), 1);
    ASSERT_TRUE(order->PedidoEmDigitacao());
    messages.clear();

    EXPECT_FALSE(main.close());
    EXPECT_TRUE(messages.texts().contains(
        "Existe um pedido em digitação. Necessário salvar ou desistir das alterações efetuadas."));
    // Its own close button refuses too while lines are unsaved.
    messages.clear();
    // Escape in the grid does not destroy the order window; it stays open with its close button
    // disabled.
    QTest::keyClick(child<QTableView>(order, "dbgItensPedido"), Qt::Key_Escape);
    EXPECT_TRUE(order);
    EXPECT_FALSE(child<QPushButton>(order, "btFechar")->isEnabled());

    leavePaymentWindow();
    QTest::mouseClick(child<QPushButton>(order, "btSalvar"), Qt::LeftButton);
    EXPECT_FALSE(order->PedidoEmDigitacao());
    // Once the order is saved, nothing is being edited and the main window may close.
    EXPECT_TRUE(main.close());
}

} // namespace
