/*
 * Computes the ICMS substitution tax (ST) of an item from a row of named column values, rounds
 * quantities to whole packages, and combines chained discounts. CalculateST picks the column names
 * of the customer class and reads the rates from either a protocol row or a state row. It derives
 * the ST base from price, IPI, reductions and margin, then zeroes the result for restricted
 * in-state distribution or when ST is not asked for. Null or non-numeric values read as 0, and
 * null text as empty.
 */
#include "PriceHelpers.h"

#include "Rounding.h"

#include <array>
#include <cmath>
#include <optional>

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
    // A value that does not convert reads as 0, just like a null one.
    return ok ? d : 0;
}

bool ColumnValues::flag(const QString& column) const
{
    // Only the text "S" counts as true after trimming; a lower-case "s" does not.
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

// The tax column names of one customer class, built once per class: a row that resolves names
// finds the same text again where it left it.
struct ClassColumns
{
    explicit ClassColumns(const QString& cls)
        : st("ST_" + cls), stGeral("ST_GERAL_" + cls), icms("ICMS_" + cls),
          icmsInterno("ICMS_INTERNO_" + cls), iva("IVA_" + cls), reducaoIcms("REDUCAO_ICMS_" + cls),
          reducaoSt("REDUCAO_ST_" + cls), estSt("EST_ST_" + cls), estStGeral("EST_ST_GERAL_" + cls),
          estIcms("EST_ICMS_" + cls), estIcmsImp("EST_ICMS_IMP_" + cls), estIva("EST_IVA_" + cls),
          estIvaImp("EST_IVA_IMP_" + cls), estIcmsInterno("EST_ICMS_INTERNO_" + cls),
          estReducaoSt("EST_REDUCAO_ST_" + cls)
    {
    }
    QString st, stGeral, icms, icmsInterno, iva, reducaoIcms, reducaoSt;
    QString estSt, estStGeral, estIcms, estIcmsImp, estIva, estIvaImp, estIcmsInterno, estReducaoSt;
};

// The names of the five classes, or nullptr for any other text.
const ClassColumns* KnownClassColumns(const QString& cls)
{
    // Built once on first use. The loop compares cls with each st name minus its "ST_" prefix,
    // checking the sizes first.
    static const std::array<ClassColumns, 5> known{
        ClassColumns(QStringLiteral("ATACADO_SIMPLES")), ClassColumns(QStringLiteral("ATACADO")),
        ClassColumns(QStringLiteral("FISICA")), ClassColumns(QStringLiteral("VAREJO_SIMPLES")),
        ClassColumns(QStringLiteral("VAREJO"))};
    for (const ClassColumns& columns : known)
        if (columns.st.size() == cls.size() + 3 && QStringView(columns.st).mid(3) == cls)
            return &columns;
    return nullptr;
}

StRule protocolRule(const ColumnValues& row, const ClassColumns& names)
{
    StRule r;
    // Either the class flag or the general class flag turns ST on. ST_SEMPRE is a single column
    // shared by every class.
    r.applies = row.flag(names.st) || row.flag(names.stGeral);
    r.icms = row.number(names.icms);
    r.internal = row.number(names.icmsInterno);
    r.margin = row.number(names.iva);
    r.baseReduction = row.number(names.reducaoIcms);
    r.stReduction = row.number(names.reducaoSt);
    r.always = row.flag(QStringLiteral("ST_SEMPRE"));
    return r;
}

StRule stateRule(const ColumnValues& row, const ClassColumns& names, const QString& personKind)
{
    StRule r;
    r.applies =
        (row.flag(names.estSt) && row.flag(QStringLiteral("CALCULA_ST"))) || row.flag(names.estStGeral);
    const QString origin = row.text(QStringLiteral("ORIGEM")).trimmed();
    // ORIGEM "1" or "2" selects the imported-goods ICMS and margin columns.
    const bool imported = origin == QLatin1String("1") || origin == QLatin1String("2");
    r.icms = row.number(imported ? names.estIcmsImp : names.estIcms);
    r.margin = row.number(imported ? names.estIvaImp : names.estIva);
    r.internal = row.number(names.estIcmsInterno);
    // The state row gives the share of the base that is kept, so the reduction is 100 minus it:
    // BASEICMS 80 gives a reduction of 20. personKind "J" reads BASEICMS, and any other value
    // reads BASEICMSFIS.
    r.baseReduction = 100 - row.number(personKind == QLatin1String("J") ? QStringLiteral("BASEICMS")
                                                                        : QStringLiteral("BASEICMSFIS"));
    r.stReduction = row.number(names.estReducaoSt);
    r.always = false;
    return r;
}

} // namespace

double CalculateST(const ColumnValues& row, const StArguments& args)
{
    std::optional<ClassColumns> built;
    const ClassColumns* known = KnownClassColumns(args.customerClass);
    // For a class outside the five, the names are built into built, which lives until the function
    // returns. names refers to one or the other.
    const ClassColumns& names = known ? *known : built.emplace(args.customerClass);
    // A protocol row matched when its first class flag holds a value.
    const bool fromProtocol = !row.text(QStringLiteral("ST_ATACADO_SIMPLES")).trimmed().isEmpty();
    const StRule rule = fromProtocol ? protocolRule(row, names) : stateRule(row, names, args.personKind);

    // A price of zero or less in args falls back to the row's Liquido column.
    const double price = args.price > 0 ? args.price : row.number(QStringLiteral("Liquido"));
    // ST needs the flags, a positive margin and a positive internal rate.
    if (!rule.applies || rule.margin <= 0 || rule.internal <= 0)
        return 0;

    const double ipiRate = row.number(QStringLiteral("IPI"));
    double base = price;
    double ipi = 0;
    if (args.addIPI) {
        if (args.priceIncludesIPI && ipiRate > 0) {
            // When the price already includes IPI, the IPI is taken back out: price 110 with IPI
            // 10 gives base 100 and ipi 10.
            base = price * 100 / (ipiRate + 100);
            ipi = price - base;
        } else {
            // Otherwise IPI is added on top of the price. Without addIPI, ipi stays 0 and base is
            // the price.
            ipi = base * ipiRate / 100;
        }
    }

    // Example: base 100, no reductions, icms 12, ipi 10, margin 40 and internal 18 give own 12.
    // stBase goes from 110 to 154, and the result is 154 × 0.18 − 12 = 15.72.
    const double net = base - base * rule.baseReduction / 100;
    const double own = net * rule.icms / 100;
    double stBase = net + ipi;
    stBase = stBase + stBase * rule.margin / 100;
    stBase = stBase - stBase * rule.stReduction / 100;
    const double result = stBase * rule.internal / 100 - own;

    const bool inState = args.customerState.trimmed() == args.companyState.trimmed();
    // In-state sales under a regime beginning with DISTRIBUICAO give ST only when allowed. Without
    // IPI they also need ST_SEMPRE, which state rows never set.
    if (inState && args.companyRegime.left(12) == QLatin1String("DISTRIBUICAO")) {
        if (!args.allowInStateDistribution)
            return 0;
        if (ipiRate == 0 && !rule.always)
            return 0;
    }
    // The whole computation runs even when computeST is false, and its result is then dropped.
    return args.computeST ? result : 0;
}

double RoundToPackage(int decimals, double package, double quantity)
{
    // No package keeps the quantity. Less than one package becomes one package. An exact multiple,
    // judged on the ratio rounded to four decimals, is kept.
    if (package <= 0)
        return quantity;
    if (quantity < package)
        return package;
    const double ratio = RoundTo(quantity / package, 4);
    if (ratio == std::trunc(ratio))
        return quantity;

    // The remainder is taken in thousandths. Quantity 7 with package 3 gives whole 2, 7000 % 3000
    // = 1000 and fraction 1/3, so the result is 6. Quantity 8 gives fraction 2/3 and 9.
    const double whole = std::trunc(quantity / package);
    const auto packageMilli = static_cast<long long>(RoundTo(package * 1000, 0));
    // A package below half a thousandth has no remainder to measure: keep the quantity.
    if (packageMilli == 0)
        return quantity;
    const auto quantityMilli = static_cast<long long>(RoundTo(quantity * 1000, 0));
    const double fraction = double(quantityMilli % packageMilli) / package / 1000;
    if (fraction < 0.5)
        return RoundTo(package * whole, decimals);
    // Rounding up to the next package is not passed through RoundTo, unlike rounding down.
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
