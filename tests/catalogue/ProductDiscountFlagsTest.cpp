#include "CatalogueFixture.h"
#include "orders/CustomerProfile.h"
#include "orders/LinePricing.h"
#include "orders/OrderLines.h"
#include "orders/PriceCheck.h"

using namespace catalogue;
using cataloguetest::CatalogueFixture;
using cataloguetest::Insert;

namespace {

constexpr double kCashDiscount = 4; // the cash-discount entry chosen in every path

struct FlagCase
{
    const char* code;
    QVariant flag; // DESCONTOAV and ADICIONAL_ESTADO alike
    bool takesDiscounts;
};

} // namespace

// Customer 12 buys in PR (state discount 2 %) from table 3, where each product costs 100 without
// discounts of its own. A product whose flags are not 'N' takes the state discount and the 4 % cash
// discount: 100 - 2 % = 98, - 4 % = 94.08; with 'N' it stays at 100. The net the search grid and the
// pickers show, the net the order line charges and the cash nets of the two price windows must be
// the same number for every flag, blank and NULL included.
TEST_F(CatalogueFixture, EveryPricePathReadsTheProductDiscountFlagsAlike)
{
    const FlagCase cases[] = {{"FLAG_S", "S", true},
                              {"FLAG_N", "N", false},
                              {"FLAG_BLANK", "", true},
                              {"FLAG_NULL", QVariant(QMetaType(QMetaType::QString)), true}};
    for (const FlagCase& c : cases)
        Insert(db, "TB_PRODUTO",
               {{"CODIGO", c.code},
                {"DESCRICAO", "PRODUTO DE TESTE"},
                {"PRECO", 100.0},
                {"PRECO3", 100.0},
                {"PROMOCAO", 0.0},
                {"ESTOQUE", 10.0},
                {"EMBALAGEM", 1.0},
                {"LIBERADO", "S"},
                {"DESCONTOAV", c.flag},
                {"ADICIONAL_ESTADO", c.flag}});

    SearchPricing gridPricing = pricing(true);
    gridPricing.DescontoAvista = kCashDiscount;
    ProductFilter filter;
    filter.codigo = "FLAG_";
    const SearchOutcome grid = RunProductSearch(db, request(filter, true), gridPricing, false);
    ASSERT_EQ(grid.rows.size(), 4);

    const orders::CustomerProfile customer = orders::LoadCustomerProfile(db, "12", {}, true, "SP");
    ASSERT_DOUBLE_EQ(customer.stateDiscount, 2);
    orders::OrderSettings settings;
    settings.roundingDecimals = 2;
    orders::LinePricingContext ctx;
    ctx.cashDiscount = kCashDiscount;
    ctx.stateDiscount = customer.stateDiscount;
    ctx.tax = customer.tax;

    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.code);
        const double expected = c.takesDiscounts ? 94.08 : 100;

        int gridRow = -1;
        for (int r = 0; r < grid.rows.size(); ++r)
            if (grid.rows.value(r, "CODIGO").toString() == c.code)
                gridRow = r;
        ASSERT_GE(gridRow, 0);
        EXPECT_DOUBLE_EQ(grid.rows.value(gridRow, "Liquido").toDouble(), expected) << "search grid";

        const store::ProductRows rows =
            orders::FindOrderProducts(db, customer, c.code, orders::CodeMatch::Whole, {});
        ASSERT_EQ(rows.size(), 1);
        const store::TypedRowView<store::ProductDerived> product(rows, 0);
        EXPECT_EQ(orders::TakesCashDiscount(product), c.takesDiscounts);
        EXPECT_EQ(orders::TakesStateDiscount(product), c.takesDiscounts);
        const orders::PricedLine line = orders::PriceLine(product, ctx, 1, {});
        EXPECT_DOUBLE_EQ(line.result.VlrLiq, expected) << "order line";

        // The windows apply the chosen entry only where the product takes it.
        const orders::PriceCheckData data = orders::PriceCheckFor(rows, 0, customer, settings);
        orders::PriceCheckInput input;
        input.adicionalEstado = data.adicionalEstado;
        input.descontoAvista = data.product.calculaDescontoAvista ? kCashDiscount : 0;
        EXPECT_DOUBLE_EQ(orders::CalculatePriceCheck(data.product, data.rules, input).tabelaAvista, expected)
            << "price window";
        // The typed-price window gives the calculator no state discount.
        input.adicionalEstado = 0;
        EXPECT_DOUBLE_EQ(orders::CalculatePriceCheck(data.product, data.rules, input).tabelaAvista,
                         c.takesDiscounts ? 96 : 100)
            << "typed-price window";
    }
}
