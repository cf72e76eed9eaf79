/*
 * Prices one order line. CalculateItemPrice splits the quantity or the unit value between the NF
 * and OS parts according to the billing code. It then passes each part's value through its own
 * discount cascade, the state addition and the cash discount, rounds it, and blends both parts
 * into a net unit value. UnitValue carries one part's value through those steps and skips a step
 * that cannot change it. TDadosItemPedido holds an ItemPriceInput and stores CalculateItemPrice's
 * result after construction and after every setter except SetDescontoAdicionalUF.
 */
#include "TDadosItemPedido.h"

#include "common/Rounding.h"

#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcOrders, "rep.orders")

namespace {

// Intermediate products are evaluated in the 80-bit type and stored to double after each step.
using Extended = long double;

// Each step's result is narrowed here, so the next step starts from a double and not from the
// wider intermediate.
double stored(Extended x)
{
    return static_cast<double>(x);
}

// Two digits of the billing code at `pos` (0-based) as an integer, or -1 when they are not digits.
int codePart(QStringView code, int pos)
{
    // Checking the size first keeps at() in bounds. For "03070", pos 1 gives 30 and pos 3 gives
    // 70. For "0A070", pos 1 gives -1.
    if (code.size() < pos + 2 || !code.at(pos).isDigit() || !code.at(pos + 1).isDigit())
        return -1;
    return code.at(pos).digitValue() * 10 + code.at(pos + 1).digitValue();
}

// PP / 100 * x, stored to double.
double percentOf(int pp, double x)
{
    // The division and the multiplication both happen in Extended. For example, percentOf(30, 7)
    // is 30 / 100 * 7 = 2.1 in long double, then narrowed once.
    return stored(Extended(pp) / 100 * Extended(x));
}

// A unit value through its discount steps. It remembers the decimals it was last rounded to, so
// that a zero step or a final rounding that cannot change it is skipped (RoundingKeeps).
class UnitValue
{
public:
    // A roundedAt of -1 means never rounded, so keeps() is false and the first discount or round
    // always applies.
    explicit UnitValue(double value, int roundedAt = -1) : m_value(value), m_roundedAt(roundedAt) {}

    double value() const { return m_value; }

    // v - v * d / 100, rounded to `decimals`.
    void discount(double percent, int decimals)
    {
        // A zero percent is skipped only when the value is already rounded at no more than these
        // decimals. Otherwise the step still runs, for its rounding.
        if (percent == 0 && keeps(decimals))
            return;
        m_value = ApplyDiscountStep(m_value, percent, decimals);
        // Clamped to the same 0..20 range that keeps() compares against.
        m_roundedAt = std::clamp(decimals, 0, 20);
    }

    void round(int decimals)
    {
        if (keeps(decimals))
            return;
        m_value = RoundTo(m_value, decimals);
        m_roundedAt = std::clamp(decimals, 0, 20);
    }

    // A cascade; a promotional price takes only surcharges unless the company allows discounts.
    void cascade(const TDesconto& discounts, double promotionalPrice, bool descontoPromocao, int decimals)
    {
        // A negative promotional price is not a promotion (the price used is the list price).
        const bool promotional = promotionalPrice > 0;
        // Example: promotional price 10, descontoPromocao false and cascade {5, -2}. The 5 is
        // skipped and only the -2 surcharge applies.
        for (const double d : discounts)
            if (!promotional || descontoPromocao || d < 0)
                discount(d, decimals);
    }

private:
    bool keeps(int decimals) const
    {
        const int n = std::clamp(decimals, 0, 20);
        // Two tests must both pass: the value was rounded at n decimals or fewer, and
        // RoundingKeeps confirms that rounding at n leaves it as it is. A value rounded at 4 and
        // asked for 2 fails the first test.
        return m_roundedAt >= 0 && m_roundedAt <= n && RoundingKeeps(m_value, n);
    }

    double m_value;
    int m_roundedAt;
};

} // namespace

// Examples: "03070" and "13070" are valid (30 + 70). "23070" fails on its first character, "03060"
// sums to 90, and "0307" has the wrong size.
bool IsValidCodFat(const QString& codFat)
{
    if (codFat == QLatin1String("10000") || codFat == QLatin1String("00000"))
        return true;
    if (codFat.size() != 5 || (codFat.at(0) != '0' && codFat.at(0) != '1'))
        return false;
    const int pp = codePart(codFat, 1);
    const int qq = codePart(codFat, 3);
    return pp >= 0 && qq >= 0 && pp + qq == 100;
}

ItemPriceResult CalculateItemPrice(const ItemPriceInput& in)
{
    ItemPriceResult r;
    // Returns before VlrLiq is computed, which divides by the quantity.
    if (in.Quantidade == 0)
        return r;

    // A zero or negative promotional price falls back to the list price. NF and OS decide this
    // independently.
    const double pn = in.ValorPromocao > 0 ? in.ValorPromocao : in.ValorTabela;
    const double po = in.ValorPromocaoOS > 0 ? in.ValorPromocaoOS : in.ValorTabelaOS;
    // The code is trimmed here but not in IsValidCodFat, so " 10000 " still sends the whole line
    // to NF.
    const QStringView code = QStringView(in.CodFat).trimmed();
    int pp = codePart(code, 1);
    int qq = codePart(code, 3);
    // An unreadable code is logged, not rejected. Halves that cannot be read count as 0, and the
    // branches below still choose by the first character: any code not starting with '0' takes the
    // value split.
    if (code != QLatin1String("10000") && code != QLatin1String("00000") && (pp < 0 || qq < 0)) {
        qCWarning(lcOrders) << "Código de faturamento inválido:" << in.CodFat;
        pp = std::max(pp, 0);
        qq = std::max(qq, 0);
    }

    // The unit values start unrounded, except the parts of a value split.
    UnitValue nf(0, 0);
    // A part that the code leaves out keeps value 0 and quantity 0, as OS does under "10000".
    UnitValue os(0, 0);
    if (code == QLatin1String("10000")) {
        r.QtdeNF = in.Quantidade;
        nf = UnitValue(pn);
    } else if (code == QLatin1String("00000")) {
        r.QtdeOS = in.Quantidade;
        os = UnitValue(po);
    } else if (code.startsWith('0')) {
        // Quantity split (0PPQQ): NF takes PP% of the quantity, and OS takes the rest. That share
        // is rounded to whole units when the package size is whole at 4 decimals, and to
        // DecimaisQtde otherwise. Example: quantity 10, "03070" and package 12 give NF 3 and OS 7.
        const double package = RoundTo(in.Embalagem, 4);
        const int decimals = package == std::trunc(package) ? 0 : in.DecimaisQtde;
        r.QtdeNF = RoundTo(percentOf(pp, in.Quantidade), decimals);
        r.QtdeOS = stored(Extended(in.Quantidade) - r.QtdeNF);
        nf = UnitValue(pn);
        os = UnitValue(po);
    } else {
        // Value split (1PPQQ): both parts carry the whole quantity and the unit price is divided.
        // Each percentage part is marked as rounded at DecimaisArred, so a zero step does not
        // round it again.
        r.QtdeNF = in.Quantidade;
        r.QtdeOS = in.Quantidade;
        const double nfPart = RoundTo(percentOf(pp, pn), in.DecimaisArred);
        nf = UnitValue(nfPart, std::clamp(in.DecimaisArred, 0, 20));
        // With equal prices the OS part is the exact remainder, so NF plus OS equals pn. For
        // example, pn 10 with "13070" gives 3,00 and 7,00. This remainder is unmarked, so its
        // first step rounds it.
        if (po == pn)
            os = UnitValue(stored(Extended(pn) - nfPart));
        else
            os = UnitValue(RoundTo(percentOf(qq, po), in.DecimaisArred), std::clamp(in.DecimaisArred, 0, 20));
    }

    // The order of steps is fixed. Each part runs its own cascade, then the state addition, then
    // the cash discount, each rounded to DecimaisArred, and finally the rounding to DecimaisPreco.
    nf.cascade(in.DescontoNF, in.ValorPromocao, in.DescontoPromocao, in.DecimaisArred);
    nf.discount(in.DescontoAdicionalUF, in.DecimaisArred);
    os.cascade(in.DescontoOS, in.ValorPromocaoOS, in.DescontoPromocao, in.DecimaisArred);
    os.discount(in.DescontoAdicionalUF, in.DecimaisArred);
    nf.discount(in.DescontoAvista, in.DecimaisArred);
    os.discount(in.DescontoAvista, in.DecimaisArred);
    nf.round(in.DecimaisPreco);
    os.round(in.DecimaisPreco);
    r.VlrNF = nf.value();
    r.VlrOS = os.value();

    // The net value is the quantity-weighted mean. Example: NF 3 × 10 plus OS 7 × 8, over quantity
    // 10, gives 8,6. Under a value split both quantities equal the quantity, so VlrLiq is VlrNF +
    // VlrOS.
    const Extended total = Extended(r.QtdeNF) * r.VlrNF + Extended(r.QtdeOS) * r.VlrOS;
    r.VlrLiq = stored(total / in.Quantidade);
    return r;
}

// The other inputs keep ItemPriceInput's defaults, and recalculate() fills Resultado from the
// start.
TDadosItemPedido::TDadosItemPedido(int decimaisArred, bool descontoPromocao)
{
    m_in.DecimaisArred = decimaisArred;
    m_in.DescontoPromocao = descontoPromocao;
    recalculate();
}

TDadosItemPedido::TDadosItemPedido(const QString& codFat, double quantidade, double valorTabela,
                                   double valorPromocao, double valorTabelaOS, double valorPromocaoOS,
                                   const TDesconto& descontoNF, const TDesconto& descontoOS,
                                   int decimaisArred, bool descontoPromocao, double descontoAvista,
                                   double embalagem, int decimaisQtde, int decimaisPreco,
                                   double descontoAdicionalUF)
{
    SetValores(codFat, quantidade, valorTabela, valorPromocao, valorTabelaOS, valorPromocaoOS, descontoNF,
               descontoOS, decimaisArred, descontoPromocao, descontoAvista, embalagem, decimaisQtde,
               decimaisPreco, descontoAdicionalUF);
}

TDadosItemPedido::TDadosItemPedido(const ItemPriceInput& input)
{
    SetValores(input);
}

void TDadosItemPedido::SetValores(const QString& codFat, double quantidade, double valorTabela,
                                  double valorPromocao, double valorTabelaOS, double valorPromocaoOS,
                                  const TDesconto& descontoNF, const TDesconto& descontoOS, int decimaisArred,
                                  bool descontoPromocao, double descontoAvista, double embalagem,
                                  int decimaisQtde, int decimaisPreco, double descontoAdicionalUF)
{
    // Field by field, so that the cascades keep their storage: no allocation per pricing.
    m_in.CodFat = codFat;
    m_in.Quantidade = quantidade;
    m_in.ValorTabela = valorTabela;
    m_in.ValorPromocao = valorPromocao;
    m_in.ValorTabelaOS = valorTabelaOS;
    m_in.ValorPromocaoOS = valorPromocaoOS;
    m_in.DescontoNF.assign(descontoNF.begin(), descontoNF.end());
    m_in.DescontoOS.assign(descontoOS.begin(), descontoOS.end());
    m_in.DecimaisArred = decimaisArred;
    m_in.DescontoPromocao = descontoPromocao;
    m_in.DescontoAvista = descontoAvista;
    m_in.Embalagem = embalagem;
    m_in.DecimaisQtde = decimaisQtde;
    m_in.DecimaisPreco = decimaisPreco;
    m_in.DescontoAdicionalUF = descontoAdicionalUF;
    recalculate();
}

void TDadosItemPedido::SetValores(const ItemPriceInput& input)
{
    m_in = input;
    recalculate();
}

// Each generated setter stores its one input and recalculates. SetDescontoAdicionalUF is written
// out below because it does not recalculate.
#define REP_RECALCULATING_SETTER(Name, Type)                                                                 \
    void TDadosItemPedido::Set##Name(Type v)                                                                 \
    {                                                                                                        \
        m_in.Name = v;                                                                                       \
        recalculate();                                                                                       \
    }

REP_RECALCULATING_SETTER(CodFat, const QString&)
REP_RECALCULATING_SETTER(Quantidade, double)
REP_RECALCULATING_SETTER(ValorTabela, double)
REP_RECALCULATING_SETTER(ValorPromocao, double)
REP_RECALCULATING_SETTER(ValorTabelaOS, double)
REP_RECALCULATING_SETTER(ValorPromocaoOS, double)
REP_RECALCULATING_SETTER(DescontoNF, const TDesconto&)
REP_RECALCULATING_SETTER(DescontoOS, const TDesconto&)
REP_RECALCULATING_SETTER(DecimaisArred, int)
REP_RECALCULATING_SETTER(DescontoPromocao, bool)
REP_RECALCULATING_SETTER(DescontoAvista, double)
REP_RECALCULATING_SETTER(Embalagem, double)
REP_RECALCULATING_SETTER(DecimaisQtde, int)
REP_RECALCULATING_SETTER(DecimaisPreco, int)

#undef REP_RECALCULATING_SETTER

void TDadosItemPedido::SetDescontoAdicionalUF(double v)
{
    // Without recalculate(), VlrNF, VlrOS and VlrLiq keep the previous addition until another
    // setter or SetValores runs.
    m_in.DescontoAdicionalUF = v;
}
