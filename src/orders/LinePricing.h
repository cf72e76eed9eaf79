#pragma once

#include "orders/TDadosItemPedido.h"

#include <QString>
#include <array>

class ColumnValues;

namespace orders {

// The customer's tax profile for CalculateST and the IPI of a line.
struct TaxProfile
{
    QString customerClass = QStringLiteral("ATACADO"); // ATACADO, VAREJO, *_SIMPLES or FISICA
    QString personKind = QStringLiteral("J");          // "J" company, else person
    QString state;                                     // the customer's state (UF)
    bool computeIPI = true;
    bool computeST = true;
};

// What the order header, the customer and the company decide for every line of one order.
struct LinePricingContext
{
    QString codFat = QStringLiteral("10000"); // the header's billing code when valid, else "10000"
    bool applyPromotion = false;              // "Aplicar Promoção" (APLICAR_PROMOCAO)
    double cashDiscount = 0;  // percent of the chosen cash discount; 0 when the order is not cash
    double stateDiscount = 0; // the state's additional discount; 0 when "Adicional UF" is off
    double surcharge = 0;     // ACRESCIMO of the payment term; 0 for a cash order
    TaxProfile tax;
    int roundingDecimals = 2;      // DECIMAISARRED
    bool descontoPromocao = false; // DESCONTOPROMOCAO: discounts also reduce promotional prices
    QString companyRegime;         // TB_EMPRESA.REGIME
    QString companyState;          // TB_EMPRESA.ESTADO
};

using SevenDiscounts = std::array<double, 7>;

// Discounts 1..7 of the NF part (DESCONTO01..07) and of the OS part (DESCONTO11..17).
struct LineDiscounts
{
    SevenDiscounts nf{};
    SevenDiscounts os{};
    static LineDiscounts Same(const SevenDiscounts& d) { return {d, d}; }
};

// A line priced: the calculator's inputs and outputs and every value a TB_ITENS_PEDIDO row stores.
struct PricedLine
{
    ItemPriceInput input;
    ItemPriceResult result;
    LineDiscounts discounts;  // as stored: DESCONTO01..07 and DESCONTO11..17
    double cashDiscount = 0;  // DESCONTO08 and DESCONTO18
    double stateDiscount = 0; // DESCONTO10 and DESCONTO20
    double despesaNF = 0;     // round(VlrNF * surcharge / 100, 4)
    double despesaOS = 0;     // round(VlrOS * surcharge / 100, 4)
    double ipiPerUnit = 0;    // on VlrNF + DESPESANF
    double stPerUnit = 0;
    double ipi = 0;              // round(ipiPerUnit * QtdeNF, 2)
    double st = 0;               // round(stPerUnit * QtdeNF, 2)
    double unitNF = 0;           // VALORUNITARIO, VALORUNITARIO_NF: promotional price when above 0, else list
    double unitOS = 0;           // VALORUNITARIO_OS
    double listPrice = 0;        // TABELAPEDIDO: the customer's price (negotiated or table)
    double productPromotion = 0; // the table's promotional price, whether applied or not
    double netWithSurcharge = 0; // "Líquido:": VlrLiq + round(VlrLiq * surcharge / 100, 4)
    double netWithTaxes = 0;     // "C/Imp:": VlrLiq + ST and IPI per unit; 0 when VlrLiq <= 0
};

// Prices one line of a product for an order: the one function behind line entry, the copy of an
// order and the repricing of stored lines.
//
//     orders::LinePricingContext ctx = orders::PricingContextFor(header, profile, settings);
//     orders::PricedLine line = orders::PriceLine(productRow, ctx, quantity,
//                                                 orders::LineDiscounts::Same(typed));
//
// `product` is a row of the product query adjusted by UseCustomerPrices (CustomerPrice.h): its
// prices, EMBALAGEM, DESCONTOAV, ADICIONAL_ESTADO, IPI and the tax columns CalculateST reads.
// A quantity of 0 or less is priced as 1 (what the entry window shows before a quantity is typed).
// Discounts that a promotional price does not take (PromotionBlocksDiscounts) are stored as 0;
// the maxima are not checked here (WithinMaximum).
PricedLine PriceLine(const ColumnValues& product, const LinePricingContext& ctx, double quantity,
                     const LineDiscounts& discounts);

// The product's own switches for the cash discount (DESCONTOAV) and the state's additional discount
// (ADICIONAL_ESTADO): a product takes the discount unless its flag is 'N'; an empty or NULL flag
// takes it. Every price the program shows follows the rule the order line charges by.
bool ProductFlagAllowsDiscount(const QString& flag);
bool TakesCashDiscount(const ColumnValues& product);
bool TakesStateDiscount(const ColumnValues& product);

// True when the product's promotional price keeps positive discounts off the line: the table
// has a promotion, the company does not allow discounts on promotions and the order applies them.
bool PromotionBlocksDiscounts(const ColumnValues& product, const LinePricingContext& ctx);

// The discounts a line stores: with PromotionBlocksDiscounts every discount of 0 or more is 0.
SevenDiscounts StoredDiscounts(const SevenDiscounts& typed, bool promotionBlocks);

// The product's maxima DESCONTOMX01..07.
SevenDiscounts MaximumDiscounts(const ColumnValues& product);

// True when the compound effect of the discounts does not exceed that of the product's maxima
// 1..5 (entries 6 and 7 of the maximum list are 0, so discounts 6 and 7 count against 1..5).
// Floating-point noise below 1e-9 is ignored.
bool WithinMaximum(const SevenDiscounts& discounts, const ColumnValues& product);
// The same against maxima already read (MaximumDiscounts).
bool WithinMaximum(const SevenDiscounts& discounts, const SevenDiscounts& maxima);

} // namespace orders
