#include "promotions/PromotionPricing.h"

#include <gtest/gtest.h>

using namespace promotions;

// Each expected price is worked out by hand from the rule: the base price (the promotional one
// when there is one), each discount greater than 0 taken off in order and rounded to cents, then
// the tax choices.
TEST(PromotionPricing, WorkedPrices)
{
    // List price 100, discounts 10 % and 5 %, the state's 4 % for this product, IPI 10 %.
    ItemPriceFields item;
    item.PRECO = 100;
    item.DESCONTO = {10, 5, 0, 0, 0, 0, 0};
    item.ADICIONAL_ESTADO = QStringLiteral("S");
    item.IPI = 10;

    struct Case
    {
        const char* what;
        ItemPriceFields item;
        PricingSettings settings;
        double valorST;
        double liquido;
        double liquidoST;
        const char* shown;
    } cases[] = {
        // 100 - 10 % = 90.00; - 5 % = 85.50; - 4 % = 82.08. IPI on 82.08 is 8.208.
        {"sem ST, sem IPI", item, {.stateDiscount = 4}, 0, 82.08, 90.288, "R$ 82,08"},
        {"sem ST, com IPI", item, {.stateDiscount = 4, .withIPI = true}, 0, 90.288, 90.288, "R$ 90,29"},
        // "Com ST" without a customer: no tax, the price shown is LiquidoST, IPI included.
        {"com ST, sem cliente", item, {.stateDiscount = 4, .withST = true}, 0, 82.08, 90.288, "R$ 90,29"},
        // A customer who does not pay IPI, with 5.50 of substitution tax: 82.08 + 5.50.
        {"com ST, sem IPI do cliente",
         item,
         {.stateDiscount = 4, .customerPaysIPI = false, .withST = true},
         5.5,
         82.08,
         87.58,
         "R$ 87,58"},
        // A state surcharge (negative discount) is not applied: 100 - 10 % - 5 % = 85.50.
        {"acréscimo do estado", item, {.stateDiscount = -5}, 0, 85.5, 94.05, "R$ 85,50"},
        // The state's discount only for products marked for it.
        {"produto sem adicional",
         [&] {
             auto i = item;
             i.ADICIONAL_ESTADO = "N";
             return i;
         }(),
         {.stateDiscount = 4},
         0,
         85.5,
         94.05,
         "R$ 85,50"},
        // A promotional price of 90: without the flag the product discounts do not apply, the
        // state's does: 90 - 4 % = 86.40.
        {"preço promocional",
         [&] {
             auto i = item;
             i.PROMOCAO = 90;
             return i;
         }(),
         {.stateDiscount = 4},
         0,
         86.4,
         95.04,
         "R$ 86,40"},
        // With the flag: 90 - 10 % = 81.00; - 5 % = 76.95; - 4 % = 73.872 -> 73.87.
        {"promocional com descontos",
         [&] {
             auto i = item;
             i.PROMOCAO = 90;
             return i;
         }(),
         {.stateDiscount = 4, .discountOnPromotion = true},
         0,
         73.87,
         81.257,
         "R$ 73,87"},
        // Three decimals of rounding: 100 - 10 % - 5 % = 85.5; - 2.25 % = 83.57625 -> 83.576.
        {"três casas", item, {.stateDiscount = 2.25, .roundingDecimals = 3}, 0, 83.576, 91.9336, "R$ 83,58"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ItemPrice price = PricePromotionItem(c.item, c.settings, c.valorST);
        EXPECT_NEAR(price.Liquido, c.liquido, 1e-9);
        EXPECT_NEAR(price.LiquidoST, c.liquidoST, 1e-9);
        EXPECT_DOUBLE_EQ(price.ValorST, c.valorST);
        EXPECT_EQ(price.LiquidoTela, QString::fromUtf8(c.shown));
    }
}

TEST(PromotionPricing, SubstitutionTaxNeedsACustomer)
{
    const PricingSettings withST{.withST = true};
    EXPECT_TRUE(ComputesST(withST, QStringLiteral("12"), QStringLiteral("AUTO PECAS")));
    // A cleared customer (code "0" keeps no name) computes no tax.
    EXPECT_FALSE(ComputesST(withST, QStringLiteral("0"), QString()));
    EXPECT_FALSE(ComputesST(withST, QString(), QString()));
    EXPECT_FALSE(ComputesST(PricingSettings{}, QStringLiteral("12"), QStringLiteral("AUTO PECAS")));
}
