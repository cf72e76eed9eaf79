/*
 * Checks how an order line is priced from the OrderFixture's customers and products: which list
 * price applies, how PriceLine turns a product row, the order's pricing context, a quantity and
 * discounts into NF and OS values with taxes, surcharges and cash discounts, and how discount sets
 * compare with a product's maxima. The lookup helper loads the order's customer, finds exactly one
 * product by whole code and builds the pricing context. Tests therefore set fields on the Order
 * first and look the product up afterwards, and look it up again after changing the order.
 * Expected values are worked out by hand from the fixture's prices.
 */
#include "orders/LinePricing.h"

#include "OrderFixture.h"
#include "common/Rounding.h"
#include "orders/CustomerPrice.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

class LinePricing : public ::testing::Test
{
protected:
    // The product row of `code` for the customer of `order`, and the order's pricing.
    struct Priced
    {
        store::ProductRows rows;
        LinePricingContext ctx;
    };
    // EXPECT rather than ASSERT, because the helper returns a value; callers that go on to index
    // the rows assert the size again.
    Priced lookup(const Order& order, const QString& code)
    {
        const CustomerProfile customer = LoadOrderCustomer(f.db, order, f.settings);
        Priced p{FindOrderProducts(f.db, customer, code, CodeMatch::Whole, {}),
                 PricingContextFor(f.db, order, customer, f.settings)};
        EXPECT_EQ(p.rows.size(), 1) << code.toStdString();
        return p;
    }

    OrderFixture f;
};

TEST(PriceTable, OutsideOneToSevenCountsAsOne)
{
    // Null, zero, above seven, negative, fractional, non-numeric and empty values all fall back to
    // table 1; the string "2" is read as table 2.
    const std::pair<QVariant, int> cases[] = {{QVariant(), 1}, {0, 1},   {3, 3},   {7, 7},   {8, 1},
                                              {-2, 1},         {"2", 2}, {2.5, 1}, {"x", 1}, {QString(), 1}};
    for (const auto& [value, table] : cases)
        EXPECT_EQ(PriceTableOf(value), table) << value.toString().toStdString();
    // Table 1's price column has no number, while the promotion column for table 5 carries its
    // number.
    EXPECT_EQ(TablePriceColumn(1), "PRECO");
    EXPECT_EQ(TablePromotionColumn(5), "PROMOCAO5");
}

TEST_F(LinePricing, NegotiatedPriceElseTheCustomersTable)
{
    struct Case
    {
        const char* customer;
        const char* code;
        double list, listOS, promotion;
        bool negotiated;
    };
    const Case cases[] = {
        {"12", "A100", 80, 70, 0, true},       // negotiated NF and OS prices
        {"000012", "A200", 50, 50, 45, false}, // table 1
        {"13", "A100", 120, 120, 0, false},    // table 3
        {"13", "A200", 55, 55, 44, false},     {"13", "A400", 30, 30, 0, false}, // priceless in table 1 only
        {"0", "A100", 100, 100, 0, false}, // a new customer: table 1, nothing negotiated
    };
    // Each case builds its own order, so no customer or price from one case reaches the next.
    for (const Case& c : cases) {
        Order order = OrderFixture::newOrder(c.customer);
        order.novoCliente.RazaoSocial = "NOVO CLIENTE";
        const Priced p = lookup(order, c.code);
        ASSERT_EQ(p.rows.size(), 1);
        const CustomerPrice price = CustomerPriceOf(store::TypedRowView(p.rows, 0));
        const std::string label = std::string(c.customer) + "/" + c.code;
        EXPECT_EQ(price.list, c.list) << label;
        EXPECT_EQ(price.listOS, c.listOS) << label;
        EXPECT_EQ(price.promotion, c.promotion) << label;
        EXPECT_EQ(price.negotiated, c.negotiated) << label;
    }
}

TEST_F(LinePricing, ZeroNegotiatedOsPriceFallsBackToTheNegotiatedNfPrice)
{
    // With the negotiated OS price at zero, listOS falls back to the negotiated NF price, 80,
    // instead of 70.
    f.db.run("UPDATE TB_NEGOCIADO SET VALOR_OS = 0");
    const Priced p = lookup(OrderFixture::newOrder("12"), "A100");
    EXPECT_EQ(CustomerPriceOf(store::TypedRowView(p.rows, 0)).listOS, 80);
}

// Each billing-code kind: the line's values are the calculator's for the same inputs, written
// out here from the fixture's prices rather than taken from the pricing code.
TEST_F(LinePricing, EveryBillingCodeKindEqualsTheCalculator)
{
    // The same order and discounts go through four billing codes; any difference between the line
    // and the calculator would show up under that code.
    for (const char* codFat : {"10000", "00000", "03070", "13070"}) {
        Order order = OrderFixture::newOrder("12");
        order.billingCode = codFat;
        order.stateAddition = true; // PR: 2 %
        const Priced p = lookup(order, "A100");
        const SevenDiscounts typed{10, 4, 0, 0, 0, 0, 0};
        const PricedLine line =
            PriceLine(store::TypedRowView(p.rows, 0), p.ctx, 24, LineDiscounts::Same(typed));

        ItemPriceInput in;
        in.CodFat = codFat;
        in.Quantidade = 24;
        in.ValorTabela = 80;   // negotiated NF
        in.ValorTabelaOS = 70; // negotiated OS
        // The seven typed discounts are passed to the calculator padded with zeros, eight places
        // for NF and nine for OS.
        in.DescontoNF = {10, 4, 0, 0, 0, 0, 0, 0};
        in.DescontoOS = {10, 4, 0, 0, 0, 0, 0, 0, 0};
        in.DecimaisArred = 2;
        in.Embalagem = 12;
        in.DescontoAdicionalUF = 2;
        // PriceLine has to give the same quantities and values as calling the calculator directly
        // with these inputs.
        const ItemPriceResult expected = CalculateItemPrice(in);
        EXPECT_EQ(line.result.QtdeNF, expected.QtdeNF) << codFat;
        EXPECT_EQ(line.result.VlrNF, expected.VlrNF) << codFat;
        EXPECT_EQ(line.result.QtdeOS, expected.QtdeOS) << codFat;
        EXPECT_EQ(line.result.VlrOS, expected.VlrOS) << codFat;
        EXPECT_EQ(line.result.VlrLiq, expected.VlrLiq) << codFat;
        EXPECT_EQ(line.unitNF, 80) << codFat;
        EXPECT_EQ(line.unitOS, 70) << codFat;
        EXPECT_EQ(line.listPrice, 80) << codFat;
        EXPECT_EQ(line.stateDiscount, 2) << codFat;
    }
}

TEST_F(LinePricing, AllNfLineWithTaxesWorkedOut)
{
    Order order = OrderFixture::newOrder("12");
    order.stateAddition = true;
    const Priced p = lookup(order, "A100");
    const PricedLine line =
        PriceLine(store::TypedRowView(p.rows, 0), p.ctx, 24, LineDiscounts::Same({10, 4, 0, 0, 0, 0, 0}));
    // 80 -> 72 -> 69.12 -> state 2 %: 67.7376 -> 67.74
    EXPECT_DOUBLE_EQ(line.result.VlrNF, 67.74);
    EXPECT_EQ(line.result.QtdeNF, 24);
    // IPI 10 % of 67.74 per unit; ST in PR for ATACADO: (67.74 + 6.774) * 1.4 * 18 % - 67.74 * 12 %.
    EXPECT_NEAR(line.ipiPerUnit, 6.774, 1e-9);
    EXPECT_NEAR(line.stPerUnit, 10.648728, 1e-9);
    // Totals are per-unit amounts times 24, rounded to cents: 6.774 × 24 = 162.576 gives 162.58,
    // and 10.648728 × 24 = 255.569472 gives 255.57.
    EXPECT_DOUBLE_EQ(line.ipi, 162.58);
    EXPECT_DOUBLE_EQ(line.st, 255.57);
    EXPECT_NEAR(line.netWithTaxes, 67.74 + 6.774 + 10.648728, 1e-9);
}

TEST_F(LinePricing, PaymentTermSurchargeAndCashDiscount)
{
    Order order = OrderFixture::newOrder("13"); // SP person: no IPI, no ST
    order.paymentTermCode = 7;                  // 2 %
    Priced p = lookup(order, "A400");           // 30 in table 3
    PricedLine line = PriceLine(store::TypedRowView(p.rows, 0), p.ctx, 1, {});
    EXPECT_EQ(line.result.VlrNF, 30);
    // The term's 2 % of 30 is a surcharge of 0.6, shown apart from VlrNF.
    EXPECT_DOUBLE_EQ(line.despesaNF, 0.6);
    EXPECT_DOUBLE_EQ(line.netWithSurcharge, 30.6);
    EXPECT_EQ(line.ipi, 0);
    EXPECT_EQ(line.st, 0);

    order.cash = true; // a cash order has no surcharge and takes the chosen cash discount
    order.cashDiscountCode = 1;
    p = lookup(order, "A400");
    line = PriceLine(store::TypedRowView(p.rows, 0), p.ctx, 1, {});
    EXPECT_EQ(line.despesaNF, 0);
    EXPECT_EQ(line.cashDiscount, 3);
    // Cash: no surcharge, and the 3 % discount gives 30 - 0.9 = 29.1.
    EXPECT_DOUBLE_EQ(line.result.VlrNF, 29.1);
}

TEST_F(LinePricing, PromotionKeepsPositiveDiscountsOffUnlessTheCompanyAllows)
{
    Order order = OrderFixture::newOrder("12");
    order.applyPromotion = true;
    Priced p = lookup(order, "A200");
    const store::TypedRowView row(p.rows, 0);
    PricedLine line = PriceLine(row, p.ctx, 1, LineDiscounts::Same({5, -2, 0, 0, 0, 0, 0}));
    // Under a promotion the positive 5 is stored as 0 and the negative -2 stays, a 2 % increase:
    // 45 × 1.02 = 45.9.
    EXPECT_EQ(line.discounts.nf[0], 0); // stored as 0
    EXPECT_EQ(line.discounts.nf[1], -2);
    EXPECT_DOUBLE_EQ(line.result.VlrNF, 45.9); // 45 raised by 2 %
    EXPECT_EQ(line.unitNF, 45);

    p.ctx.descontoPromocao = true;
    // With descontoPromocao set, positive discounts apply on top of the promotion price.
    line = PriceLine(row, p.ctx, 1, LineDiscounts::Same({5, -4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(line.discounts.nf[0], 5);
    EXPECT_DOUBLE_EQ(line.result.VlrNF, 44.46); // 45 -> 42.75 -> 44.46

    order.applyPromotion = false; // the list price with its discounts; the promotion is still known
    p = lookup(order, "A200");
    line = PriceLine(store::TypedRowView(p.rows, 0), p.ctx, 1, LineDiscounts::Same({5, 0, 0, 0, 0, 0, 0}));
    // Without the promotion the list price 50 takes the 5 %: 47.5, and the calculator gets no
    // promotion value.
    EXPECT_DOUBLE_EQ(line.result.VlrNF, 47.5);
    EXPECT_EQ(line.input.ValorPromocao, 0);
    EXPECT_EQ(line.productPromotion, 45);
}

TEST_F(LinePricing, DiscountsAgainstTheProductsMaxima)
{
    // A100: maxima 10 and 5, factor 0.855.
    const Priced p = lookup(OrderFixture::newOrder("12"), "A100");
    const store::TypedRowView row(p.rows, 0);
    // A set is allowed when the product of (1 - d/100) over all seven discounts is at least the
    // maxima's 0.9 × 0.95 = 0.855; a negative entry raises a factor above 1, so -5 and 20 give
    // 1.05 × 0.8 = 0.84, below the limit.
    const std::pair<SevenDiscounts, bool> cases[] = {
        {{10, 4, 0, 0, 0, 0, 0}, true},  // 0.864
        {{10, 4, 1, 0, 0, 0, 0}, true},  // 0.85536
        {{10, 5, 0, 0, 0, 0, 0}, true},  // equal
        {{5, 10, 0, 0, 0, 0, 0}, true},  // equal in another order
        {{15, 0, 0, 0, 0, 0, 0}, false}, // 0.85
        {{10, 5, 1, 0, 0, 0, 0}, false}, // 0.84645
        {{0, 0, 0, 0, 0, 10, 5}, true},  // 6 and 7 count against 1..5
        {{0, 0, 0, 0, 0, 10, 6}, false},
        {{-5, 20, 0, 0, 0, 0, 0}, false}, // a surcharge does not buy a larger discount
    };
    for (const auto& [discounts, allowed] : cases)
        EXPECT_EQ(WithinMaximum(discounts, row), allowed)
            << discounts[0] << "+" << discounts[1] << "+" << discounts[2] << "+" << discounts[5] << "+"
            << discounts[6];
}

TEST(GridUnitNet, SurchargeWeightedByTheNfAndOsQuantities)
{
    // Quantity split 3/7 with 2 per unit on each part: 100 + (3*2 + 7*2) / 10.
    EXPECT_DOUBLE_EQ(GridUnitNet(100, 10, 3, 2, 7, 2), 102);
    // Value split 50/50 of 100 with 1 and 1: unchanged from adding both.
    EXPECT_DOUBLE_EQ(GridUnitNet(100, 4, 4, 1, 4, 1), 102);
    // All NF.
    EXPECT_DOUBLE_EQ(GridUnitNet(100, 5, 5, 2, 0, 0), 102);
    // Quantity split with different part values: 3 * 2 + 7 * 1.4 over 10.
    EXPECT_DOUBLE_EQ(GridUnitNet(84, 10, 3, 2, 7, 1.4), 84 + 1.58);
}

} // namespace
