#include "PriceHelpers.h"

#include "Rounding.h"

#include <cmath>

QString ColumnValues::text(const QString& column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

double ColumnValues::number(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0;
}

bool ColumnValues::flag(const QString& column) const
{
    return text(column).trimmed() == QLatin1String("S");
}

namespace {

// The rates and switches of one customer class, from the protocol row or the state row.
struct StRule
{
    bool applies = false;
    double icms = 0;
    double internal = 0;
    double margin = 0;
    double baseReduction = 0;
    double stReduction = 0;
    bool always = false;
};

StRule protocolRule(const ColumnValues& row, const QString& cls)
{
    StRule r;
    r.applies = row.flag("ST_" + cls) || row.flag("ST_GERAL_" + cls);
    r.icms = row.number("ICMS_" + cls);
    r.internal = row.number("ICMS_INTERNO_" + cls);
    r.margin = row.number("IVA_" + cls);
    r.baseReduction = row.number("REDUCAO_ICMS_" + cls);
    r.stReduction = row.number("REDUCAO_ST_" + cls);
    r.always = row.flag("ST_SEMPRE");
    return r;
}

StRule stateRule(const ColumnValues& row, const QString& cls, const QString& personKind)
{
    StRule r;
    r.applies = (row.flag("EST_ST_" + cls) && row.flag("CALCULA_ST")) || row.flag("EST_ST_GERAL_" + cls);
    const QString origin = row.text("ORIGEM").trimmed();
    const bool imported = origin == QLatin1String("1") || origin == QLatin1String("2");
    r.icms = row.number((imported ? "EST_ICMS_IMP_" : "EST_ICMS_") + cls);
    r.margin = row.number((imported ? "EST_IVA_IMP_" : "EST_IVA_") + cls);
    r.internal = row.number("EST_ICMS_INTERNO_" + cls);
    r.baseReduction = 100 - row.number(personKind == QLatin1String("J") ? "BASEICMS" : "BASEICMSFIS");
    r.stReduction = row.number("EST_REDUCAO_ST_" + cls);
    r.always = false;
    return r;
}

} // namespace

double CalculateST(const ColumnValues& row, const StArguments& args)
{
    const QString& cls = args.customerClass;
    // A protocol row matched when its first class flag holds a value.
    const bool fromProtocol = !row.text("ST_ATACADO_SIMPLES").trimmed().isEmpty();
    const StRule rule = fromProtocol ? protocolRule(row, cls) : stateRule(row, cls, args.personKind);

    const double price = args.price > 0 ? args.price : row.number("Liquido");
    if (!rule.applies || rule.margin <= 0 || rule.internal <= 0)
        return 0;

    const double ipiRate = row.number("IPI");
    double base = price;
    double ipi = 0;
    if (args.addIPI) {
        if (args.priceIncludesIPI && ipiRate > 0) {
            base = price * 100 / (ipiRate + 100);
            ipi = price - base;
        } else {
            ipi = base * ipiRate / 100;
        }
    }

    const double net = base - base * rule.baseReduction / 100;
    const double own = net * rule.icms / 100;
    double stBase = net + ipi;
    stBase = stBase + stBase * rule.margin / 100;
    stBase = stBase - stBase * rule.stReduction / 100;
    const double result = stBase * rule.internal / 100 - own;

    const bool inState = args.customerState.trimmed() == args.companyState.trimmed();
    if (inState && args.companyRegime.left(12) == QLatin1String("DISTRIBUICAO")) {
        if (!args.allowInStateDistribution)
            return 0;
        if (ipiRate == 0 && !rule.always)
            return 0;
    }
    return args.computeST ? result : 0;
}

double RoundToPackage(int decimals, double package, double quantity)
{
    if (package <= 0)
        return quantity;
    if (quantity < package)
        return package;
    const double ratio = RoundTo(quantity / package, 4);
    if (ratio == std::trunc(ratio))
        return quantity;

    const double whole = std::trunc(quantity / package);
    const auto packageMilli = static_cast<long long>(RoundTo(package * 1000, 0));
    // A package below half a thousandth has no remainder to measure: keep the quantity.
    if (packageMilli == 0)
        return quantity;
    const auto quantityMilli = static_cast<long long>(RoundTo(quantity * 1000, 0));
    const double fraction = double(quantityMilli % packageMilli) / package / 1000;
    if (fraction < 0.5)
        return RoundTo(package * whole, decimals);
    return package + package * whole;
}

double CompoundDiscountFactor(std::span<const double> discounts)
{
    double factor = 1;
    for (const double d : discounts)
        if (d > 0)
            factor *= (100 - d) / 100;
    return factor;
}
