// The payment-condition window offscreen on a small order.
#include "orders/ui/TfrmCondicaoPagamento.h"

#include "../MoneyFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace moneytest;

namespace {

class PaymentWindow : public MoneyDatabase
{
protected:
    void SetUp() override
    {
        MoneyDatabase::SetUp();
        // Terms by order value: up to 1000, 1000.01 to 3000 with 2.5 % added, and 3000.01 to 99999
        // with 3 % added.
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 1},
                {"PRAZO", "030"},
                {"DESCRICAO", "30 DIAS"},
                {"VALORINICIAL", 0.0},
                {"VALORFINAL", 1000.0},
                {"ACRESCIMO", 0.0}});
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 2},
                {"PRAZO", "028/056/084"},
                {"DESCRICAO", "28/56/84 DIAS"},
                {"VALORINICIAL", 1000.01},
                {"VALORFINAL", 3000.0},
                {"ACRESCIMO", 2.5}});
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 3},
                {"PRAZO", "030/060/090"},
                {"DESCRICAO", "30/60/90 DIAS"},
                {"VALORINICIAL", 3000.01},
                {"VALORFINAL", 99999.0},
                {"ACRESCIMO", 3.0}});
        Insert(db, "TB_CLIENTE", {{"CODIGO", "000010"}, {"ESTADO", "PR"}, {"CODCID", "4106902"}});
        // Customer 000010's city charges 30 of freight below an order value of 5000.
        Insert(db, "TB_FRETES",
               {{"UF", "PR"}, {"CIDADE", "4106902"}, {"VALORFRETE", 30.0}, {"VALORMINIMO", 5000.0}});
    }

    // Makes an order for a customer whose single line is one unit of product X at the given value,
    // so the lines total that value.
    qint64 orderOf(const QString& customer, double value)
    {
        const qint64 id = order(customer, {{"VALOR", value}});
        line(id, {{"CODIGOPRODUTO", "X"},
                  {"QUANTIDADE", 1.0},
                  {"VALORUNITARIO", value},
                  {"QUANTIDADENF", 1.0},
                  {"VALORNF", value}});
        return id;
    }

    // Reads one grid column top to bottom; every cell in it must have an item.
    static QStringList column(TfrmCondicaoPagamento& window, int c)
    {
        auto* grid = window.findChild<QTableWidget*>("dbgPrazos");
        QStringList cells;
        for (int r = 0; r < grid->rowCount(); ++r)
            cells << grid->item(r, c)->text();
        return cells;
    }
};

TEST_F(PaymentWindow, OffersTheTermsOfTheOrderValueAndHandsTheChoiceBack)
{
    TfrmCondicaoPagamento::Opener opener;
    opener.numeroPedido = orderOf("000010", 2500);
    opener.vencimentos = "030";
    TfrmCondicaoPagamento window(db, opener);
    window.show();
    EXPECT_EQ(window.windowTitle().toStdString(), "P R A Z O S   P A R A   P A G A M E N T O");
    // 2500 falls only in the second range, yet the order's current term "030" is listed too. The
    // columns show the number of payments, the average days ((28 + 56 + 84) / 3 = 56) and the
    // added percentage.
    EXPECT_EQ(column(window, 0), (QStringList{"28/56/84 DIAS", "30 DIAS"}));
    EXPECT_EQ(column(window, 1), (QStringList{"3", "1"}));
    EXPECT_EQ(column(window, 2), (QStringList{"56", "30"}));
    EXPECT_EQ(column(window, 3), (QStringList{"2,50%", "0,00%"}));
    auto* grid = window.findChild<QTableWidget*>("dbgPrazos");
    // Row 1 is selected because the opener's vencimentos "030" matches that term.
    EXPECT_EQ(grid->currentRow(), 1) << "the order's condition is selected";
    // Freight 30 below 5 000, not used: the total is the lines'.
    EXPECT_EQ(window.findChild<QLabel*>("lbTotal")->text().toStdString(),
              "Valor Total do Pedido: R$ 2.500,00");
    auto* useFreight = window.findChild<QCheckBox*>("cbUsaFrete");
    ASSERT_TRUE(useFreight->isVisible());
    bool followed = false;
    window.onUsaFreteChanged = [&](bool on) { followed = on; };
    useFreight->setChecked(true);
    EXPECT_TRUE(followed);
    // Ticking adds the 30 of freight: 2500 + 30 = 2530. The callback is told of the change.
    EXPECT_EQ(window.findChild<QLabel*>("lbTotal")->text().toStdString(),
              "Valor Total do Pedido: R$ 2.530,00");
    EXPECT_EQ(window.findChild<QComboBox*>("cbFrete")->currentText(), "FOB");

    grid->selectRow(0);
    // Return on the selected row accepts the dialog and hands back that row's term and code.
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.SelectedPaymentTerm(), "028/056/084");
    EXPECT_EQ(window.CodigoPagamento(), 2);
}

TEST_F(PaymentWindow, CashOrderHidesTheTermsAndConfirmsACashOrder)
{
    TfrmCondicaoPagamento::Opener opener;
    opener.numeroPedido = orderOf("0", 500);
    opener.avista = true;
    // Option code 2, PIX at 5 %, is the one chosen when the window opens, so its percentage is
    // shown first.
    opener.opcoesAvista = {{1, "À VISTA", "", 3.0, 0.0}, {2, "PIX", "", 5.0, 0.0}};
    opener.opcaoAvista = 2;
    TfrmCondicaoPagamento window(db, opener);
    QList<int> indexes;
    QList<bool> cash;
    window.onOpcaoAvistaChanged = [&](int i) { indexes << i; };
    window.onAvistaChanged = [&](bool on) { cash << on; };
    window.show();
    EXPECT_FALSE(window.findChild<QTableWidget*>("dbgPrazos")->isVisible());
    EXPECT_EQ(window.findChild<QLabel*>("lbPercentualAvista")->text(), "5,00%");
    // A customer not yet registered has no freight rule: no freight type to show.
    EXPECT_FALSE(window.findChild<QComboBox*>("cbFrete")->isVisible());
    // The callbacks fire only on user changes, not while the opener's values are loaded.
    EXPECT_TRUE(indexes.isEmpty() && cash.isEmpty()) << "loading does not touch the opener";

    window.findChild<QComboBox*>("cbDescontoAvista")->setCurrentIndex(1);
    EXPECT_EQ(indexes, QList<int>{1});
    // Index 1 shows 3,00 %, the percentage of the "À VISTA" option.
    EXPECT_EQ(window.findChild<QLabel*>("lbPercentualAvista")->text(), "3,00%");
    window.btConfirmarClick();
    // A confirmed cash order reports the fixed term "PEDIDO A VISTA" instead of a term code.
    EXPECT_EQ(window.SelectedPaymentTerm(), "PEDIDO A VISTA");

    // Unticking shows the terms again and clears the cash choice.
    TfrmCondicaoPagamento again(db, opener);
    again.onAvistaChanged = [&](bool on) { cash << on; };
    again.show();
    again.findChild<QCheckBox*>("cbAvista")->setChecked(false);
    EXPECT_EQ(cash, QList<bool>{false});
    EXPECT_TRUE(again.findChild<QTableWidget*>("dbgPrazos")->isVisible());
    EXPECT_EQ(again.findChild<QComboBox*>("cbDescontoAvista")->currentIndex(), 0);
    // Only the 0 to 1000 term fits an order of 500.
    EXPECT_EQ(column(again, 0), QStringList{"30 DIAS"});
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    // Escape rejects the dialog and no term is selected.
    EXPECT_EQ(again.SelectedPaymentTerm(), "");
}

// Ticking "A vista?" and unticking it moves nothing: the choices take turns in their places.
TEST_F(PaymentWindow, TickingCashKeepsEveryControlInItsPlace)
{
    TfrmCondicaoPagamento::Opener opener;
    opener.numeroPedido = order("0", {{"VALOR", 500.0}});
    // With a single cash option, ticking has one choice to show in the place of the terms grid.
    opener.opcoesAvista = {{1, "À VISTA", "", 3.0, 0.0}};
    TfrmCondicaoPagamento window(db, opener);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* cash = window.findChild<QCheckBox*>("cbAvista");
    auto* confirm = window.findChild<QPushButton*>("btConfirmar");
    // Measured in window coordinates, so a move caused by any enclosing layout is caught.
    const auto place = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    const QRect cashBefore = place(cash);
    const QRect confirmBefore = place(confirm);
    const QSize sizeBefore = window.size();

    for (bool ticked : {true, false}) {
        QTest::mouseClick(cash, Qt::LeftButton, {}, QPoint(8, cash->height() / 2));
        QApplication::processEvents();
        ASSERT_EQ(cash->isChecked(), ticked);
        EXPECT_EQ(window.findChild<QTableWidget*>("dbgPrazos")->isVisible(), !ticked);
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty() && ticked)
            window.grab().save(dir + "/TfrmCondicaoPagamento-avista.png");
        EXPECT_EQ(place(cash), cashBefore) << "ticked " << ticked;
        EXPECT_EQ(place(confirm), confirmBefore) << "ticked " << ticked;
        // The window keeps its size, so the hidden grid's room is taken by the cash controls
        // rather than given up.
        EXPECT_EQ(window.size(), sizeBefore) << "ticked " << ticked;
    }
}

} // namespace
