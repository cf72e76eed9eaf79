/*
 * Prices one row of the product search. ReadSearchPricing reads the company settings, the
 * company's regime and state, and the representative's state once, into a SearchPricing.
 * PriceSearchRow then runs the row's price, and its promotional price when there is one, through a
 * ten-step discount chain. It adds the substitution tax and IPI, and derives the raised price and
 * the stock text. SearchRowFields holds the results, and field() returns them by name; for any
 * other name it returns nothing, so a caller can tell these computed fields from query columns.
 */
#include "ProductPricer.h"

#include "common/Numbers.h"
#include "common/Rounding.h"
#include "orders/LinePricing.h"
#include "orders/TDadosItemPedido.h"
#include "store/Settings.h"

#include <array>

namespace catalogue {

namespace {

// Seven column names per set, in step order; the first seven steps of the chain read these columns
// from the row.
const std::array<QString, 7>& discountColumns(bool maximum)
{
    static const std::array<QString, 7> normal = {"DESCONTO01", "DESCONTO02", "DESCONTO03", "DESCONTO04",
                                                  "DESCONTO05", "DESCONTO06", "DESCONTO07"};
    static const std::array<QString, 7> maxima = {"DESCONTOMX01", "DESCONTOMX02", "DESCONTOMX03",
                                                  "DESCONTOMX04", "DESCONTOMX05", "DESCONTOMX06",
                                                  "DESCONTOMX07"};
    return maximum ? maxima : normal;
}

// Every step rounds, a zero step included, and a final step of 0 rounds once more. A value
// already rounded to the decimals stays the same when rounded again, so after the first step
// the zero steps change nothing and are not computed.
double applyChain(double value, const std::array<double, 10>& steps, size_t count, int decimals)
{
    // The first step runs even when count is 0 or the step is 0 (a step of 0 is used then), so the
    // result is always rounded to the decimals at least once.
    value = ApplyDiscountStep(value, count > 0 ? steps[0] : 0, decimals);
    for (size_t i = 1; i < count; ++i)
        if (steps[i] != 0)
            value = ApplyDiscountStep(value, steps[i], decimals);
    return value;
}

} // namespace

SearchPricing ReadSearchPricing(store::Database& db)
{
    SearchPricing pricing;
    pricing.company = store::ReadProductFieldSettings(db);
    // Without TB_EMPRESA, or when no company settings are read, CompanyRegime and CompanyState
    // stay empty.
    if (db.tableExists("TB_EMPRESA"))
        if (const std::optional<store::CompanySettings> company = store::ReadCompanySettings(db)) {
            pricing.CompanyRegime = company->Regime;
            pricing.CompanyState = company->State;
        }
    // Without TB_USUARIO, UF stays empty.
    if (db.tableExists("TB_USUARIO"))
        pricing.UF = store::ReadUserRow(db).state.trimmed();
    return pricing;
}

QString SearchRowFields::PrecoMostrar() const
{
    return FormatNumber(4, true, false, Liquido);
}

std::optional<QVariant> SearchRowFields::field(const QString& name) const
{
    if (name == QLatin1String("Liquido"))
        return Liquido;
    if (name == QLatin1String("LiquidoPromocao"))
        return LiquidoPromocao;
    if (name == QLatin1String("PrecoLiqTabela"))
        return PrecoLiqTabela;
    if (name == QLatin1String("ValorST"))
        return ValorST;
    if (name == QLatin1String("LiquidoST"))
        return LiquidoST;
    // An absent PercPreco gives a null QVariant, which is a known field with no value, unlike
    // std::nullopt for an unknown name.
    if (name == QLatin1String("PercPreco"))
        return PercPreco ? QVariant(*PercPreco) : QVariant();
    if (name == QLatin1String("PrecoMostrar"))
        return PrecoMostrar();
    if (name == QLatin1String("InfEstoque"))
        return InfEstoque;
    // Names that are none of these fields give nothing; the result model uses this to tell
    // computed fields from query columns.
    return std::nullopt;
}

SearchRowFields PriceSearchRow(const ColumnValues& row, const SearchPricing& p)
{
    const int decimals = p.company.roundingDecimals;
    const double preco = row.number(QStringLiteral("PRECO"));
    const double promocao = row.number(QStringLiteral("PROMOCAO"));
    // A negative promotional price is no promotion, here as in the order.
    const bool promoted = promocao > 0;

    // Steps 0..6 are the column discounts, 7 the state's, 8 the sleeve's and 9 the cash discount.
    // Zero-initialised, so a promoted product whose company does not discount promotions keeps 0
    // in the first seven.
    std::array<double, 10> d{};
    if (!promoted || p.company.descontoPromocao) {
        const auto& columns = discountColumns(p.DescontoMaximo);
        for (size_t i = 0; i < columns.size(); ++i)
            d[i] = row.number(columns[i]);
    }
    d[7] = orders::TakesStateDiscount(row) ? p.AdicionalEstado : 0;
    d[8] = p.DescontoManga;
    d[9] = orders::TakesCashDiscount(row) ? p.DescontoAvista : 0;

    SearchRowFields f;
    if (promoted) {
        f.Liquido = applyChain(promocao, d, 10, decimals);
        // The promotional price starts from the promotion rounded to four decimals and uses nine
        // steps, so it leaves out the cash discount. When there is no promotion it stays 0.
        f.LiquidoPromocao = applyChain(RoundTo(promocao, 4), d, 9, decimals);
        f.PrecoLiqTabela = applyChain(preco, d, 10, decimals);
    } else {
        f.Liquido = applyChain(preco, d, 10, decimals);
        f.PrecoLiqTabela = f.Liquido;
    }
    // Only Liquido and LiquidoPromocao get this final four-decimal rounding; PrecoLiqTabela keeps
    // the chain's result.
    f.Liquido = RoundTo(f.Liquido, 4);
    f.LiquidoPromocao = RoundTo(f.LiquidoPromocao, 4);

    StArguments st;
    st.customerClass = p.ClasseCliente;
    st.personKind = p.TipoCliente;
    st.addIPI = p.CalculaIPICliente;
    // The price argument stays 0; the row handed to CalculateST carries the computed Liquido
    // instead.
    st.price = 0;
    st.computeST = p.CalculaSTCliente;
    st.companyRegime = p.CompanyRegime;
    st.companyState = p.CompanyState;
    st.customerState = p.UF;
    f.ValorST = CalculateST(RowWithLiquido(row, f.Liquido), st);
    f.LiquidoST = f.Liquido + f.ValorST;
    // IPI is a percentage of Liquido: Liquido 100 and IPI 10 add 10, so LiquidoST is 110 plus the
    // ST value.
    if (p.CalculaIPICliente)
        f.LiquidoST += f.Liquido * row.number(QStringLiteral("IPI")) / 100;

    f.PercPreco = store::RaisedPrice(f.Liquido, p.company.pricePercentage);
    f.InfEstoque =
        store::StockText(p.company.mostraEstoqueReal, row.text(QStringLiteral("LIBERADO")),
                         row.number(QStringLiteral("ESTOQUE")), row.number(QStringLiteral("EMBALAGEM")),
                         row.text(QStringLiteral("UNIDADE")));
    return f;
}

} // namespace catalogue
