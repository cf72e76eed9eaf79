// The payment-condition window keeps its layout when "A vista?" is ticked and unticked.
#include "../MoneyFixture.h"
#include "orders/ui/TfrmCondicaoPagamento.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace moneytest;

namespace {

class PaymentWindowLayout : public MoneyDatabase
{
protected:
    void SetUp() override
    {
        MoneyDatabase::SetUp();
        // A single term for order values from 0 to 1000, so the order of 500 fills the terms grid
        // while "A vista?" is unticked.
        Insert(db, "TB_PRAZO",
               {{"CODIGO", 1},
                {"PRAZO", "030"},
                {"DESCRICAO", "30 DIAS"},
                {"VALORINICIAL", 0.0},
                {"VALORFINAL", 1000.0},
                {"ACRESCIMO", 0.0}});
    }
};

TEST_F(PaymentWindowLayout, TickingCashKeepsEveryControlInItsPlace)
{
    TfrmCondicaoPagamento::Opener opener;
    opener.numeroPedido = order("0", {{"VALOR", 500.0}});
    opener.opcoesAvista = {{1, "À VISTA", "", 3.0, 0.0}};
    TfrmCondicaoPagamento window(db, opener);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* cash = window.findChild<QCheckBox*>("cbAvista");
    auto* confirm = window.findChild<QPushButton*>("btConfirmar");
    // Places are taken in the window's coordinates, so a shift of any enclosing layout counts as a
    // move, not only a move within the direct parent.
    const auto place = [&window](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
    const QRect cashBefore = place(cash);
    const QRect confirmBefore = place(confirm);
    const QSize sizeBefore = window.size();

    for (bool ticked : {true, false}) {
        QTest::mouseClick(cash, Qt::LeftButton, {}, QPoint(8, cash->height() / 2));
        // Lets the layout and visibility changes caused by the toggle settle before anything is
        // measured.
        QApplication::processEvents();
        ASSERT_EQ(cash->isChecked(), ticked);
        EXPECT_EQ(window.findChild<QTableWidget*>("dbgPrazos")->isVisible(), !ticked);
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty() && ticked)
            window.grab().save(dir + "/TfrmCondicaoPagamento-avista.png");
        // Both passes compare with the places measured before the first click, so unticking must
        // bring everything back exactly to its start.
        EXPECT_EQ(place(cash), cashBefore) << "ticked " << ticked;
        EXPECT_EQ(place(confirm), confirmBefore) << "ticked " << ticked;
        EXPECT_EQ(window.size(), sizeBefore) << "ticked " << ticked;
    }
}

} // namespace
