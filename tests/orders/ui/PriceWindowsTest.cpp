// The two price windows offscreen: their prices, limits and messages.
#include "../MoneyFixture.h"
#include "common/Numbers.h"
#include "common/Rounding.h"
#include "common/ui/MessageBox.h"
#include "orders/TDadosItemPedido.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "orders/ui/TfrmPrecoProduto.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace moneytest;

namespace {

// A product of list price 100 with maxima 10 and 5, taxed for a wholesale customer of another
// state: ST by the state's rates (12 % own, 18 % internal, 40 % margin) and IPI 10 %.
PriceWindowData ProductData(double list = 100, double promotion = 0, bool promotionDiscounts = false)
{
    PriceWindowData d;
    d.codigo = "F100";
    d.descricao = "FILTRO DE ÓLEO GOL 1.0";
    d.product.row = HashColumnValues({{"CODIGO", "F100"},
                                      {"IPI", 10.0},
                                      {"CALCULA_ST", "S"},
                                      {"ORIGEM", "0"},
                                      {"BASEICMS", 100.0},
                                      {"EST_ST_ATACADO", "S"},
                                      {"EST_ICMS_ATACADO", 12.0},
                                      {"EST_ICMS_INTERNO_ATACADO", 18.0},
                                      {"EST_IVA_ATACADO", 40.0}});
    d.product.precoBruto = list;
    d.product.promocaoBruto = promotion;
    // Only discounts 1 and 2 have limits. The tests treat them as a limit on the combined net:
    // 0.90 x 0.95 = 0.855 of the list price.
    d.product.maximos = {10, 5, 0, 0, 0, 0, 0};
    d.product.calculaDescontoAvista = true;
    d.rules.decimaisArred = 2;
    d.rules.descontoPromocao = promotionDiscounts;
    d.rules.tax.customerClass = "ATACADO";
    d.rules.tax.personKind = "J";
    d.rules.tax.addIPI = true;
    d.rules.tax.computeST = true;
    d.rules.tax.companyState = "SP";
    d.rules.tax.customerState = "PR";
    return d;
}

class PriceWindows : public MoneyDatabase
{
protected:
    void SetUp() override
    {
        MoneyDatabase::SetUp();
        // The codes are inserted out of order. The combo lists the options by code, so index 0 is
        // "SEM DESCONTO" (0 %) and index 1 is PIX (5 %).
        Insert(db, "TB_DESCONTO_AV", {{"CODIGO", 2}, {"PRAZO", "PIX"}, {"DESCONTO", 5.0}, {"VALOR", 0.0}});
        Insert(db, "TB_DESCONTO_AV",
               {{"CODIGO", 1}, {"PRAZO", "SEM DESCONTO"}, {"DESCONTO", 0.0}, {"VALOR", 0.0}});
        // Last sales of customer 000012. The price window shows the 83.5 row, the one with the
        // latest DATA_BUSCA. It does not choose the older 81.25 and 70, nor the 1.0 that belongs
        // to customer 000013.
        Insert(db, "TB_ULTIMASVENDAS",
               {{"CLIENTE", "000012"}, {"PRODUTO", "F100"}, {"VALOR", 81.25}, {"DATA_BUSCA", "20261110"}});
        Insert(db, "TB_ULTIMASVENDAS",
               {{"CLIENTE", "000012"}, {"PRODUTO", "F100"}, {"VALOR", 83.5}, {"DATA_BUSCA", "20261201"}});
        Insert(db, "TB_ULTIMASVENDAS",
               {{"CLIENTE", "000012"}, {"PRODUTO", "F100"}, {"VALOR", 70.0}, {"DATA_BUSCA", "20260101"}});
        Insert(db, "TB_ULTIMASVENDAS",
               {{"CLIENTE", "000013"}, {"PRODUTO", "F100"}, {"VALOR", 1.0}, {"DATA_BUSCA", "20261231"}});
    }

    static QString text(QWidget& window, const char* name)
    {
        auto* edit = window.findChild<QLineEdit*>(name);
        // A missing field yields a text naming it instead of a null dereference, so a failed check
        // says which box is absent.
        return edit ? edit->text() : QString("<%1 missing>").arg(name);
    }
    // Returns null when no line edit has that name; callers here dereference it directly.
    static QLineEdit* edit(QWidget& window, const char* name) { return window.findChild<QLineEdit*>(name); }

    // Replaces a field's text as typed and presses Enter in it.
    static void typeAndEnter(QWidget& window, const char* name, const QString& typed)
    {
        testsupport::type(&window, name, typed);
        testsupport::pressEnter(&window, name);
    }

    // Collects the texts of the messages the windows show. Tests clear it before an action and
    // then compare it as a list.
    MessageRecorder messages;
};

TEST_F(PriceWindows, ProductWindowShowsNetsWithCashDiscountAndTaxes)
{
    PriceWindowData data = ProductData();
    // Discount 1 of 10 on a list price of 100 gives the net of 90 that the checks below work from.
    data.descontos = {10, 0, 0, 0, 0};
    TfrmPrecoProduto window(db, data);
    window.show();
    EXPECT_EQ(window.windowTitle(), "D E S C O N T O S    P R O D U T O");
    EXPECT_TRUE(edit(window, "edDesconto03")->isVisible());
    EXPECT_FALSE(edit(window, "edDesconto04")->isVisible());
    EXPECT_FALSE(edit(window, "edDesconto07")->isVisible());

    // The first cash option (by code) carries no discount.
    auto* cash = window.findChild<QComboBox*>("cbAvista");
    ASSERT_EQ(cash->count(), 2);
    EXPECT_EQ(cash->itemText(0), "SEM DESCONTO");
    EXPECT_EQ(text(window, "edTabelaBruto"), "100,0000");
    EXPECT_EQ(text(window, "edTabelaLiquido"), "90,0000");
    // ST of 90: own 12 % of 90 = 10.8; base (90 + 9 IPI) x 1.4 = 138.6 at 18 % = 24.948;
    // 24.948 - 10.8 = 14.148, plus IPI 9.
    EXPECT_EQ(text(window, "edTabelaLiquidoImpostos"), "113,1480");
    // With "SEM DESCONTO" selected, the cash price equals the net of 90.
    EXPECT_EQ(text(window, "edTabelaAvista"), "90,0000");
    for (const char* box :
         {"edPromocaoLiquido", "edPromocaoLiquidoImpostos", "edPromocaoAvista", "edPromocaoAvistaImpostos"})
        EXPECT_EQ(text(window, box), "0,00") << box;

    // PIX: 5 % off 90.
    cash->setCurrentIndex(1);
    window.cbAvistaChange(1);
    EXPECT_EQ(window.findChild<QLabel*>("lbPercentualAvista")->text(), "5,00%");
    EXPECT_EQ(text(window, "edTabelaAvista"), "85,5000");
    // 85.5: ST 85.5 x 0.88 = 75.24 own... worked as above: (85.5 + 8.55) x 1.4 x 0.18 - 10.26 = 13.4406.
    EXPECT_EQ(text(window, "edTabelaAvistaImpostos"), "107,4906");

    // Discounts typed: 10 then 4 (within 10 and 5); the key filter turns a point into a comma.
    typeAndEnter(window, "edDesconto02", "4.5");
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(text(window, "edDesconto02"), "4,5000");
    // 4.5 is within the limit of 5; the net becomes 90 x (1 - 0.045) = 85.95.
    EXPECT_EQ(text(window, "edTabelaLiquido"), "85,9500"); // 90 x 0.955
    EXPECT_TRUE(messages.texts().isEmpty());
}

TEST_F(PriceWindows, DiscountsBeyondTheMaximaAndUnreadableTextAreRefused)
{
    struct Case
    {
        const char* field;
        QString typed;
        const char* message;
        const char* fieldAfter;
    };
    // Each window starts with discounts 10 and 4. 15 exceeds the limit of 10 and the box returns
    // to "0,00". A third discount of 2 gives 0.9 x 0.96 x 0.98 = 0.84672, below 0.855, so it is
    // refused.
    const Case cases[] = {
        {"edDesconto01", "15", "Desconto maior que o permitido.", "0,00"},
        {"edDesconto03", "1", nullptr, "1,0000"}, // 10, 4 and 1: 0.85536 >= 0.855
        {"edDesconto03", "2", "Desconto maior que o permitido.", "0,00"},
        {"edDesconto02", "5", nullptr, "5,0000"},   // exactly the maxima
        {"edDesconto02", "-3", nullptr, "-3,0000"}, // a surcharge is always allowed
    };
    // A new window for each case, so a refused or accepted value never carries over to the next
    // one.
    for (const Case& c : cases) {
        PriceWindowData data = ProductData();
        data.descontos = {10, 4, 0, 0, 0};
        TfrmPrecoProduto window(db, data);
        window.show();
        messages.clear();
        typeAndEnter(window, c.field, c.typed);
        if (c.message)
            EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.typed.toStdString();
        else
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        EXPECT_EQ(text(window, c.field), c.fieldAfter);
    }

    TfrmPrecoProduto window(db, ProductData());
    window.show();
    messages.clear();
    // Set without typing, so the key filter is bypassed. SaiDesconto(0) is the check for the first
    // box; it returns false and shows the message.
    edit(window, "edDesconto01")->setText("1,2,3");
    EXPECT_FALSE(window.SaiDesconto(0));
    EXPECT_EQ(messages.texts(), QStringList{"Valor digitado inválido."});
}

TEST_F(PriceWindows, ProductWithoutCashDiscountShowsZeroPercent)
{
    PriceWindowData data = ProductData(100, 80, true);
    data.product.calculaDescontoAvista = false;
    data.descontos = {10, 0, 0, 0, 0};
    data.adicionalEstado = 2; // the product window takes the state discount: 90 x 0.98
    TfrmPrecoProduto window(db, data);
    window.show();
    window.cbAvistaChange(1);
    EXPECT_EQ(window.findChild<QLabel*>("lbPercentualAvista")->text(), "0,00%");
    // 100 x 0.9 x 0.98 = 88.2. Without a cash discount on the product, the cash box repeats the
    // net even though PIX is chosen.
    EXPECT_EQ(text(window, "edTabelaLiquido"), "88,2000");
    EXPECT_EQ(text(window, "edTabelaAvista"), "88,2000");
    // The promotion of 80 takes the discounts too (the company allows it): 80 x 0.9 x 0.98.
    EXPECT_EQ(text(window, "edPromocaoLiquido"), "70,5600");
    EXPECT_EQ(text(window, "edPromocaoAvista"), "70,5600");
}

TEST_F(PriceWindows, DesiredPriceBecomesDiscountOneOrIsRefusedBelowTheMinimum)
{
    struct Case
    {
        double list;
        double promotion;
        bool promotionDiscounts;
        double minimum;
        QString desired;
        const char* message; // nullptr: accepted
        double discount1;
    };
    // The minimum is the list price times 0.855: 100 gives 85.5, and a discountable promotion of
    // 80 gives 68.4. A non-discountable promotion is its own minimum of 80. Discount 1 is 1 -
    // desired/base, for example 1 - 85.5/100 = 14.5 %. It may exceed the limit of 10 because only
    // the minimum is checked.
    const Case cases[] = {
        {100, 0, false, 85.5, "85", "Preço solicitado menor do que o valor mínimo: R$ 85,5000.", 0},
        {100, 0, false, 85.5, "90", nullptr, 10},
        {100, 0, false, 85.5, "85,5", nullptr, 14.5},
        {100, 80, true, 68.4, "76", nullptr, 5},
        {100, 80, false, 80, "76", "Preço solicitado menor do que o valor mínimo: R$ 80,0000.", 0},
        {0, 0, false, 0, "10", "Produto sem preço de tabela: não é possível calcular o desconto.", 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure from the loop body.
        SCOPED_TRACE(c.desired.toStdString() + " on " + std::to_string(c.list));
        TfrmPrecoDigitado window(db, ProductData(c.list, c.promotion, c.promotionDiscounts),
                                 "frmCadastroPedidos", "12");
        std::optional<double> received;
        // Records discount 1 when the window hands it over; it stays empty when the price is
        // refused.
        window.onDesconto1 = [&](double d) { received = d; };
        window.show();
        EXPECT_EQ(window.windowTitle().toStdString(), "V E R I F I C A Ç Ã O   D E   P R E Ç O");
        EXPECT_DOUBLE_EQ(window.ValorLiquidoMaximo(), c.minimum);
        messages.clear();
        typeAndEnter(window, "edPrecoDesejado", c.desired);
        if (c.message) {
            EXPECT_EQ(messages.texts(), QStringList{c.message});
            EXPECT_FALSE(received.has_value());
            EXPECT_TRUE(window.isVisible());
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
            ASSERT_TRUE(received.has_value());
            EXPECT_DOUBLE_EQ(*received, c.discount1);
            // An accepted desired price closes the dialog as accepted; a refused one leaves it
            // open with the message.
            EXPECT_FALSE(window.isVisible()) << "the window closes once discount 1 is handed over";
            EXPECT_EQ(window.result(), QDialog::Accepted);
        }
    }
}

TEST_F(PriceWindows, DesiredPriceWithOtherDiscountsEmptyGivesExactlyThatNet)
{
    // Discount 1 from the desired price, then the line priced by the calculator with it alone.
    const double lists[] = {100, 37.9, 12.34, 1999.99};
    // The smallest share, 0.8551, stays above the minimum of 0.8 that a single limit of 20 allows,
    // so every desired price is accepted.
    const double shares[] = {0.9, 0.8731, 0.955, 0.8551};
    for (double list : lists)
        for (double share : shares) {
            // The desired price is rounded to cents first, so the net from the calculator must
            // match a two-decimal value.
            const double desired = RoundTo(list * share, 2);
            PriceWindowData data = ProductData(list);
            data.product.maximos = {20, 0, 0, 0, 0, 0, 0};
            TfrmPrecoDigitado window(db, data, "frmCadastroPedidos", "12");
            std::optional<double> d1;
            window.onDesconto1 = [&](double d) { d1 = d; };
            window.show();
            typeAndEnter(window, "edPrecoDesejado", FormatNumber(2, false, false, desired));
            ASSERT_TRUE(d1.has_value()) << messages.texts().join('|').toStdString();
            ItemPriceInput line;
            line.ValorTabela = line.ValorTabelaOS = list;
            // Discount 1 alone goes into both discount lists, each of eight entries, as the window
            // would leave the line.
            line.DescontoNF = line.DescontoOS = {*d1, 0, 0, 0, 0, 0, 0, 0};
            line.DecimaisArred = 2;
            // EXPECT_DOUBLE_EQ allows only a few units in the last place, so discount 1 must carry
            // enough precision to give back the typed net.
            EXPECT_DOUBLE_EQ(CalculateItemPrice(line).VlrLiq, desired)
                << list << " " << desired << " " << *d1;
        }
}

TEST_F(PriceWindows, DesiredPriceBoxesAndLastPrice)
{
    PriceWindowData data = ProductData();
    data.adicionalEstado = 2;
    TfrmPrecoDigitado window(db, data, "frmCadastroPedidos", "12");
    window.show();
    // 83.5 is customer 000012's sale with the latest DATA_BUSCA.
    EXPECT_EQ(text(window, "edUltimoPreco"), "83,5000");
    EXPECT_EQ(text(window, "edDesejadoAvista"), "0,00");
    window.findChild<QComboBox*>("cbAvista")->setCurrentIndex(1);
    window.cbAvistaChange(1);
    QLineEdit* desired = edit(window, "edPrecoDesejado");
    desired->selectAll();
    // The boxes are recomputed on each keystroke, without Enter.
    QTest::keyClicks(desired, "90");
    // As it is typed: the desired price less the 5 % cash discount, and both with taxes.
    EXPECT_EQ(text(window, "edDesejadoAvista"), "85,5000");
    // A desired price of 90 gives the same taxed total as a net of 90 in the product window:
    // 113.148.
    EXPECT_EQ(text(window, "edDesejadoImpostos"), "113,1480");
    EXPECT_EQ(text(window, "edDesejadoAvistaImpostos"), "107,4906");
    // The price window of the order ignores the state discount.
    EXPECT_EQ(text(window, "edTabelaLiquido"), "100,0000");
    desired->selectAll();
    QTest::keyClick(desired, Qt::Key_Backspace);
    // Emptying the desired price resets the derived boxes to zero instead of leaving the last
    // values.
    EXPECT_EQ(text(window, "edDesejadoAvista"), "0,00");
    EXPECT_EQ(text(window, "edDesejadoImpostos"), "0,00");
}

TEST_F(PriceWindows, PickerAcceptsTheDesiredPriceAndAddsWithTheQuantity)
{
    TfrmPrecoDigitado window(db, ProductData(), "frmConsultaProPedido", "12");
    struct Added
    {
        double quantity;
        orders::PriceCheckDiscounts discounts;
        std::optional<double> d1;
    };
    QList<Added> added;
    window.onAdicionarProduto = [&](double q, const orders::PriceCheckDiscounts& d,
                                    std::optional<double> d1) {
        added.append({q, d, d1});
        return true;
    };
    window.show();
    typeAndEnter(window, "edPrecoDesejado", "87,37");
    // In the consultation road, an accepted price only shows a message and keeps the window open
    // for the quantity.
    EXPECT_EQ(messages.texts(), QStringList{"Valor aceito."});
    EXPECT_TRUE(window.isVisible());
    typeAndEnter(window, "edQuantidade", "6");
    ASSERT_EQ(added.size(), 1);
    EXPECT_DOUBLE_EQ(added[0].quantity, 6);
    // 1 - 87.37/100 = 12.63 %.
    EXPECT_DOUBLE_EQ(*added[0].d1, 12.63); // three decimals on this road

    // A desired price below the minimum when adding: refused, nothing added.
    messages.clear();
    edit(window, "edPrecoDesejado")->setText("50,0000");
    // 50 is below the minimum of 85.5. The check happens when the quantity is confirmed, and
    // nothing is added.
    typeAndEnter(window, "edQuantidade", "2");
    EXPECT_EQ(messages.texts(), QStringList{"Preço desejado inválido."});
    EXPECT_EQ(added.size(), 1);

    // Without a desired price the typed discounts go along.
    messages.clear();
    edit(window, "edPrecoDesejado")->setText("0,0000");
    typeAndEnter(window, "edDesconto01", "7");
    typeAndEnter(window, "edQuantidade", "3");
    ASSERT_EQ(added.size(), 2);
    // A desired price of zero means no discount 1 is sent; the typed discount 7 goes in the
    // discounts instead.
    EXPECT_FALSE(added[1].d1.has_value());
    EXPECT_DOUBLE_EQ(added[1].discounts[0], 7);
}

// The picker's road with keys alone: Enter keeps the desired price as it is, the program puts the
// focus in the quantity showing "1,00", and the digit typed there is the quantity added.
TEST_F(PriceWindows, AQuantityTypedAfterTheDesiredPriceIsTheQuantityAdded)
{
    TfrmPrecoDigitado window(db, ProductData(), "frmConsultaProPedido", "12");
    std::optional<double> quantity;
    window.onAdicionarProduto = [&](double q, const orders::PriceCheckDiscounts&, std::optional<double>) {
        quantity = q;
        return true;
    };
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(edit(window, "edPrecoDesejado")->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), edit(window, "edQuantidade"));
    EXPECT_EQ(text(window, "edQuantidade"), "1,00");
    // Typing 4 replaces "1,00" entirely, so the focus given by the program selects the whole text;
    // otherwise the quantity would be a longer number.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_4);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(quantity.has_value()) << messages.texts().join('|').toStdString();
    EXPECT_DOUBLE_EQ(*quantity, 4);
}

// Every number box of both price windows, given the focus by the program: one digit typed is
// what the box holds.
TEST_F(PriceWindows, ABoxFocusedByTheProgramTakesTheDigitTyped)
{
    const char* const boxes[] = {"edPrecoDesejado", "edQuantidade", "edDesconto01", "edDesconto02",
                                 "edDesconto03"};
    TfrmPrecoDigitado typed(db, ProductData(), "frmConsultaProPedido", "12");
    TfrmPrecoProduto product(db, ProductData());
    for (QDialog* window : {static_cast<QDialog*>(&typed), static_cast<QDialog*>(&product)}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        int tried = 0;
        for (const char* name : boxes) {
            QLineEdit* box = edit(*window, name);
            // Skips boxes a window lacks, hides or makes read-only. The count below makes sure at
            // least three boxes were really tried in each window.
            if (!box || !box->isVisible() || box->isReadOnly())
                continue;
            SCOPED_TRACE(window->objectName().toStdString() + " " + name);
            ++tried;
            box->setFocus();
            ASSERT_TRUE(box->hasFocus());
            QTest::keyClick(box, Qt::Key_3);
            // The text is exactly "3" only if setting the focus selected the previous content,
            // such as "0,00", so the digit replaced it.
            EXPECT_EQ(box->text(), "3");
        }
        EXPECT_GE(tried, 3);
        // Hidden so that the next window can become the active one in its wait.
        window->hide();
    }
}

} // namespace
