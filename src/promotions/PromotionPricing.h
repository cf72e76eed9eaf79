#pragma once

// The price a promotion shows for a product: the list or promotional price of the customer's price
// table less the product's discounts and the customer's state discount, with the substitution tax
// and the IPI as chosen ("Sem ST"/"Com ST", "Sem IPI"/"Com IPI").

#include <QString>
#include <array>

namespace promotions {

// The product's fields the price is made of (the customer's price table already chosen).
struct ItemPriceFields
{
    double PRECO = 0;
    double PROMOCAO = 0;
    std::array<double, 7> DESCONTO{}; // DESCONTO01 ... DESCONTO07
    QString ADICIONAL_ESTADO;         // "S": the customer's state discount applies
    double IPI = 0;
};

struct PricingSettings
{
    double stateDiscount = 0;         // DESCONTO of the customer's state (TB_ESTADO)
    bool customerPaysIPI = true;      // CALCULA_IMPOSTO of the customer; true without one
    bool withST = false;              // "Com ST"
    bool withIPI = false;             // "Com IPI"
    int roundingDecimals = 2;         // RoundingDecimals
    bool discountOnPromotion = false; // DescontoPromocaoFlag: the discounts also apply to a promotional price
};

struct ItemPrice
{
    double Liquido = 0;
    double ValorST = 0;
    double LiquidoST = 0;
    QString LiquidoTela; // "R$ 1234,50": the price shown, two decimals, no thousands dots
};

// valorST is the substitution tax per unit computed for the chosen customer (0 without one or
// with "Sem ST"). Only discount steps greater than 0 apply, the state step included: a state
// surcharge is the order's business when an order is priced.
ItemPrice PricePromotionItem(const ItemPriceFields& item, const PricingSettings& settings, double valorST);

// Whether the substitution tax is computed at all: "Com ST" with a customer code and name filled.
bool ComputesST(const PricingSettings& settings, const QString& customerCode, const QString& customerName);

} // namespace promotions
