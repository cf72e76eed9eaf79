#include "TDadosItemPedido.h"

#include "common/Rounding.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcOrders, "rep.orders")

namespace {

// Intermediate products are evaluated in the 80-bit type and stored to double after each step.
using Extended = long double;

double stored(Extended x)
{
    return static_cast<double>(x);
}

// Two digits of the billing code at `pos` (0-based) as an integer, or -1 when they are not digits.
int codePart(const QString& code, int pos)
{
    if (code.size() < pos + 2 || !code.at(pos).isDigit() || !code.at(pos + 1).isDigit())
        return -1;
    return code.at(pos).digitValue() * 10 + code.at(pos + 1).digitValue();
}

// PP / 100 * x, stored to double.
double percentOf(int pp, double x)
{
    return stored(Extended(pp) / 100 * Extended(x));
}

// Applies a cascade; a promotional price takes only surcharges unless the company allows discounts.
double applyCascade(double value, const TDesconto& cascade, double promotionalPrice, bool descontoPromocao,
                    int decimals)
{
    // A negative promotional price is not a promotion (the price used is the list price).
    const bool promotional = promotionalPrice > 0;
    for (const double d : cascade)
        if (!promotional || descontoPromocao || d < 0)
            value = ApplyDiscountStep(value, d, decimals);
    return value;
}

} // namespace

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

double ApplyDiscountStep(double value, double percent, int decimals)
{
    const Extended v = value;
    return RoundTo(stored(v - v * Extended(percent) / 100), decimals);
}

ItemPriceResult CalculateItemPrice(const ItemPriceInput& in)
{
    ItemPriceResult r;
    if (in.Quantidade == 0)
        return r;

    const double pn = in.ValorPromocao > 0 ? in.ValorPromocao : in.ValorTabela;
    const double po = in.ValorPromocaoOS > 0 ? in.ValorPromocaoOS : in.ValorTabelaOS;
    const QString code = in.CodFat.trimmed();
    int pp = codePart(code, 1);
    int qq = codePart(code, 3);
    if (code != QLatin1String("10000") && code != QLatin1String("00000") && (pp < 0 || qq < 0)) {
        qCWarning(lcOrders) << "Código de faturamento inválido:" << in.CodFat;
        pp = std::max(pp, 0);
        qq = std::max(qq, 0);
    }

    if (code == QLatin1String("10000")) {
        r.QtdeNF = in.Quantidade;
        r.VlrNF = pn;
    } else if (code == QLatin1String("00000")) {
        r.QtdeOS = in.Quantidade;
        r.VlrOS = po;
    } else if (code.startsWith('0')) {
        const double package = RoundTo(in.Embalagem, 4);
        const int decimals = package == std::trunc(package) ? 0 : in.DecimaisQtde;
        r.QtdeNF = RoundTo(percentOf(pp, in.Quantidade), decimals);
        r.QtdeOS = stored(Extended(in.Quantidade) - r.QtdeNF);
        r.VlrNF = pn;
        r.VlrOS = po;
    } else {
        r.QtdeNF = in.Quantidade;
        r.QtdeOS = in.Quantidade;
        r.VlrNF = RoundTo(percentOf(pp, pn), in.DecimaisArred);
        r.VlrOS = po == pn ? stored(Extended(pn) - r.VlrNF) : RoundTo(percentOf(qq, po), in.DecimaisArred);
    }

    r.VlrNF = applyCascade(r.VlrNF, in.DescontoNF, in.ValorPromocao, in.DescontoPromocao, in.DecimaisArred);
    r.VlrNF = ApplyDiscountStep(r.VlrNF, in.DescontoAdicionalUF, in.DecimaisArred);
    r.VlrOS = applyCascade(r.VlrOS, in.DescontoOS, in.ValorPromocaoOS, in.DescontoPromocao, in.DecimaisArred);
    r.VlrOS = ApplyDiscountStep(r.VlrOS, in.DescontoAdicionalUF, in.DecimaisArred);
    r.VlrNF = ApplyDiscountStep(r.VlrNF, in.DescontoAvista, in.DecimaisArred);
    r.VlrOS = ApplyDiscountStep(r.VlrOS, in.DescontoAvista, in.DecimaisArred);
    r.VlrNF = RoundTo(r.VlrNF, in.DecimaisPreco);
    r.VlrOS = RoundTo(r.VlrOS, in.DecimaisPreco);

    const Extended total = Extended(r.QtdeNF) * r.VlrNF + Extended(r.QtdeOS) * r.VlrOS;
    r.VlrLiq = stored(total / in.Quantidade);
    return r;
}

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
    SetValores(ItemPriceInput{codFat, quantidade, valorTabela, valorPromocao, valorTabelaOS, valorPromocaoOS,
                              descontoNF, descontoOS, decimaisArred, descontoPromocao, descontoAvista,
                              embalagem, decimaisQtde, decimaisPreco, descontoAdicionalUF});
}

void TDadosItemPedido::SetValores(const ItemPriceInput& input)
{
    m_in = input;
    recalculate();
}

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
    m_in.DescontoAdicionalUF = v;
}
