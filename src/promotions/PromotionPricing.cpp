/*
 * Prices one promotion item. The seven product discounts and the state discount cascade from the
 * promotional price, or from the list price when that is 0 or less. The substitution tax and the
 * IPI are then added as the customer and the Sem/Com choices say.
 */
#include "promotions/PromotionPricing.h"

#include "common/Numbers.h"
#include "common/Rounding.h"

#include <vector>

namespace promotions {

ItemPrice PricePromotionItem(const ItemPriceFields& item, const PricingSettings& settings, double valorST)
{
    std::vector<double> steps;
    // A promotional price drops the product discounts unless discountOnPromotion is set; the state
    // step is kept either way.
    const bool productDiscounts = item.PROMOCAO == 0 || settings.discountOnPromotion;
    for (double discount : item.DESCONTO)
        steps.push_back(productDiscounts ? discount : 0);
    steps.push_back(item.ADICIONAL_ESTADO.trimmed() == QLatin1String("S") ? settings.stateDiscount : 0);
    steps.push_back(0);

    ItemPrice price;
    const double base = item.PROMOCAO <= 0 ? item.PRECO : item.PROMOCAO;
    price.Liquido =
        RoundTo(ApplyDiscountCascade(base, steps, settings.roundingDecimals, NonPositiveSteps::Skip), 4);
    price.ValorST = valorST;
    price.LiquidoST = price.Liquido + price.ValorST;
    // e.g. Liquido 85.5, IPI 10, ValorST 3: LiquidoST = 85.5 + 3 + 8.55 = 97.05.
    if (settings.customerPaysIPI)
        price.LiquidoST += item.IPI * price.Liquido / 100;
    if (!settings.withST && settings.withIPI)
        price.Liquido += item.IPI * price.Liquido / 100;
    price.LiquidoTela = QStringLiteral("R$ ") +
                        FormatNumber(2, false, false, settings.withST ? price.LiquidoST : price.Liquido);
    return price;
}

bool ComputesST(const PricingSettings& settings, const QString& customerCode, const QString& customerName)
{
    return settings.withST && !customerCode.trimmed().isEmpty() && !customerName.trimmed().isEmpty();
}

} // namespace promotions
