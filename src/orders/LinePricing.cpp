/*
 * Prices one order line. The product row, the order's pricing context, the quantity and the typed
 * discounts become the input of CalculateItemPrice. From its result the code derives the
 * surcharge, the unit prices, and the per-unit and total ST and IPI that a stored line keeps. The
 * helpers decide which discounts a product takes: its DESCONTOAV and ADICIONAL_ESTADO flags, a
 * promotion that blocks positive discounts, and a compound-effect check of typed discounts against
 * the DESCONTOMX maxima.
 */
#include "LinePricing.h"

#include "CustomerPrice.h"
#include "common/PriceHelpers.h"
#include "common/Rounding.h"

namespace orders {

namespace {

QString twoDigits(int i)
{
    return QString::number(i).rightJustified(2, '0');
}

TDesconto cascade(const SevenDiscounts& d, int trailingZeros)
{
    // The calculator's list is the seven typed discounts, then a 0 in eighth place, then
    // trailingZeros more zeros. NF gets 8 entries and OS gets 9.
    TDesconto result(d.begin(), d.end());
    result.push_back(0); // the sleeve discount, always 0
    result.insert(result.end(), size_t(trailingZeros), 0.0);
    return result;
}

} // namespace

bool ProductFlagAllowsDiscount(const QString& flag)
{
    // The flag is compared after trimming, so " N " blocks the discount, while a lower-case n does
    // not.
    return flag.trimmed() != QLatin1String("N");
}

bool TakesCashDiscount(const ColumnValues& product)
{
    return ProductFlagAllowsDiscount(product.text(QStringLiteral("DESCONTOAV")));
}

bool TakesStateDiscount(const ColumnValues& product)
{
    return ProductFlagAllowsDiscount(product.text(QStringLiteral("ADICIONAL_ESTADO")));
}

bool PromotionBlocksDiscounts(const ColumnValues& product, const LinePricingContext& ctx)
{
    // All three conditions must hold: a non-zero promotion, DESCONTOPROMOCAO off, and the order
    // applying promotions.
    return CustomerPriceOf(product).promotion != 0 && !ctx.descontoPromocao && ctx.applyPromotion;
}

SevenDiscounts StoredDiscounts(const SevenDiscounts& typed, bool promotionBlocks)
{
    SevenDiscounts result = typed;
    if (promotionBlocks)
        for (double& d : result)
            if (d >= 0)
                d = 0;
    return result;
}

SevenDiscounts MaximumDiscounts(const ColumnValues& product)
{
    // Named once: the repricing reads them for every line.
    static const std::array<QString, 7> names = [] {
        std::array<QString, 7> result;
        for (int i = 0; i < 7; ++i)
            result[size_t(i)] = QStringLiteral("DESCONTOMX") + twoDigits(i + 1);
        return result;
    }();
    SevenDiscounts result{};
    for (size_t i = 0; i < 7; ++i)
        result[i] = product.number(names[i]);
    return result;
}

bool WithinMaximum(const SevenDiscounts& discounts, const ColumnValues& product)
{
    return WithinMaximum(discounts, MaximumDiscounts(product));
}

bool WithinMaximum(const SevenDiscounts& discounts, const SevenDiscounts& mx)
{
    // The allowed factor uses maxima 1 to 5 with 0 in the other three places, so entries 6 and 7
    // of the maxima play no part.
    const double allowed = CompoundDiscountFactor({mx[0], mx[1], mx[2], mx[3], mx[4], 0.0, 0.0, 0.0});
    const double typed = CompoundDiscountFactor(std::span<const double>(discounts.data(), discounts.size()));
    // The line passes when its factor is not below the maxima's, less 1e-9, so rounding noise
    // cannot fail an exactly equal set.
    return typed >= allowed - 1e-9;
}

PricedLine PriceLine(const ColumnValues& product, const LinePricingContext& ctx, double quantity,
                     const LineDiscounts& discounts)
{
    PricedLine line;
    const CustomerPrice price = CustomerPriceOf(product);
    const bool blocks = PromotionBlocksDiscounts(product, ctx);
    line.discounts.nf = StoredDiscounts(discounts.nf, blocks);
    line.discounts.os = StoredDiscounts(discounts.os, blocks);
    // A product whose flag is N gets 0 for that discount, and the 0 is what the line stores and
    // passes to the calculator.
    line.cashDiscount = TakesCashDiscount(product) ? ctx.cashDiscount : 0;
    line.stateDiscount = TakesStateDiscount(product) ? ctx.stateDiscount : 0;
    line.listPrice = price.list;
    line.productPromotion = price.promotion;

    ItemPriceInput& in = line.input;
    in.CodFat = IsValidCodFat(ctx.codFat) ? ctx.codFat : QStringLiteral("10000");
    // When 0 or less is given, the whole result, stored values included, follows the substituted
    // quantity of 1.
    in.Quantidade = quantity > 0 ? quantity : 1;
    in.ValorTabela = price.list;
    in.ValorTabelaOS = price.listOS;
    // Without applyPromotion the calculator sees no promotion, though productPromotion still keeps
    // it; the OS side takes the same promotional price.
    in.ValorPromocao = ctx.applyPromotion ? price.promotion : 0;
    in.ValorPromocaoOS = in.ValorPromocao;
    in.DescontoNF = cascade(line.discounts.nf, 0);
    in.DescontoOS = cascade(line.discounts.os, 1);
    in.DecimaisArred = ctx.roundingDecimals;
    in.DescontoPromocao = ctx.descontoPromocao;
    in.DescontoAvista = line.cashDiscount;
    in.Embalagem = product.number(QStringLiteral("EMBALAGEM"));
    // Quantities are worked with 2 decimals and prices with 4, whatever the context says.
    in.DecimaisQtde = 2;
    in.DecimaisPreco = 4;
    in.DescontoAdicionalUF = line.stateDiscount;
    line.result = CalculateItemPrice(in);
    const ItemPriceResult& r = line.result;

    // A promotional price counts only when it was passed to the calculator, so without
    // applyPromotion the unit price is the list price.
    line.unitNF = in.ValorPromocao > 0 ? in.ValorPromocao : in.ValorTabela;
    line.unitOS = in.ValorPromocaoOS > 0 ? in.ValorPromocaoOS : in.ValorTabelaOS;
    // The surcharge is a percent: VlrNF 100 with a surcharge of 2.5 gives despesaNF 2.5.
    line.despesaNF = RoundTo(r.VlrNF * ctx.surcharge / 100, 4);
    line.despesaOS = RoundTo(r.VlrOS * ctx.surcharge / 100, 4);
    line.netWithSurcharge = r.VlrLiq + RoundTo(r.VlrLiq * ctx.surcharge / 100, 4);

    // Taxes are computed only for a positive NF value; otherwise the per-unit and total ST and IPI
    // stay 0.
    if (r.VlrNF > 0) {
        // ST and IPI are both charged on the NF value plus its surcharge. For example, VlrNF 100,
        // surcharge 2 and IPI 10 give a base of 102 and an ipiPerUnit of 10.2.
        const double base = r.VlrNF + line.despesaNF;
        StArguments st;
        st.customerClass = ctx.tax.customerClass;
        st.personKind = ctx.tax.personKind;
        st.addIPI = ctx.tax.computeIPI;
        st.price = base;
        st.computeST = ctx.tax.computeST;
        st.companyRegime = ctx.companyRegime;
        st.companyState = ctx.companyState;
        st.customerState = ctx.tax.state;
        line.stPerUnit = CalculateST(product, st);
        line.ipiPerUnit = ctx.tax.computeIPI ? base * product.number(QStringLiteral("IPI")) / 100 : 0;
    }
    // Totals also need a positive NF quantity and are rounded to 2 decimals after multiplying: an
    // ipiPerUnit of 10.2 times 3 gives 30.6.
    if (r.VlrNF > 0 && r.QtdeNF > 0) {
        line.ipi = RoundTo(line.ipiPerUnit * r.QtdeNF, 2);
        line.st = RoundTo(line.stPerUnit * r.QtdeNF, 2);
    }
    // The per-unit taxes are added to the net value without rounding.
    line.netWithTaxes = r.VlrLiq > 0 ? r.VlrLiq + line.stPerUnit + line.ipiPerUnit : 0;
    return line;
}

} // namespace orders
