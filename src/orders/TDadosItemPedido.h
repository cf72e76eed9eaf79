#pragma once

#include "common/Rounding.h" // ApplyDiscountStep, the step of every cascade

#include <QString>
#include <vector>

// A cascade of discount percentages, applied in order; a negative element is a surcharge.
using TDesconto = std::vector<double>;

// Every input of the order item calculator.
struct ItemPriceInput
{
    QString CodFat = QStringLiteral("10000");
    double Quantidade = 1;
    double ValorTabela = 0;
    double ValorPromocao = 0;
    double ValorTabelaOS = 0;
    double ValorPromocaoOS = 0;
    TDesconto DescontoNF;
    TDesconto DescontoOS;
    int DecimaisArred = 2;
    bool DescontoPromocao = false;
    double DescontoAvista = 0;
    double Embalagem = 0;
    int DecimaisQtde = 2;
    int DecimaisPreco = 4;
    double DescontoAdicionalUF = 0;
};

// The NF and OS parts of a line and its blended net unit value.
struct ItemPriceResult
{
    double QtdeNF = 0;
    double VlrNF = 0;
    double QtdeOS = 0;
    double VlrOS = 0;
    double VlrLiq = 0;
};

// True for "10000", "00000" and the forms 0PPQQ / 1PPQQ with PP + QQ = 100.
bool IsValidCodFat(const QString& codFat);

// The calculator itself: no state, no database, no messages. A zero quantity gives all zeros.
ItemPriceResult CalculateItemPrice(const ItemPriceInput& in);

// The order item calculator object used by the windows: it keeps the inputs and recalculates
// on every setter, except SetDescontoAdicionalUF, which takes effect at the next recalculation.
class TDadosItemPedido
{
public:
    // The state every window starts from: "10000", quantity 1, no prices nor discounts.
    TDadosItemPedido(int decimaisArred, bool descontoPromocao);
    TDadosItemPedido(const QString& codFat, double quantidade, double valorTabela, double valorPromocao,
                     double valorTabelaOS, double valorPromocaoOS, const TDesconto& descontoNF,
                     const TDesconto& descontoOS, int decimaisArred, bool descontoPromocao,
                     double descontoAvista, double embalagem, int decimaisQtde, int decimaisPreco,
                     double descontoAdicionalUF);
    explicit TDadosItemPedido(const ItemPriceInput& input);
    virtual ~TDadosItemPedido() = default;

    // Replaces every input and recalculates once.
    void SetValores(const QString& codFat, double quantidade, double valorTabela, double valorPromocao,
                    double valorTabelaOS, double valorPromocaoOS, const TDesconto& descontoNF,
                    const TDesconto& descontoOS, int decimaisArred, bool descontoPromocao,
                    double descontoAvista, double embalagem, int decimaisQtde, int decimaisPreco,
                    double descontoAdicionalUF);
    void SetValores(const ItemPriceInput& input);

    void SetCodFat(const QString& v);
    void SetQuantidade(double v);
    void SetValorTabela(double v);
    void SetValorPromocao(double v);
    void SetValorTabelaOS(double v);
    void SetValorPromocaoOS(double v);
    void SetDescontoNF(const TDesconto& v);
    void SetDescontoOS(const TDesconto& v);
    void SetDecimaisArred(int v);
    void SetDescontoPromocao(bool v);
    void SetDescontoAvista(double v);
    void SetEmbalagem(double v);
    void SetDecimaisQtde(int v);
    void SetDecimaisPreco(int v);
    // Stores the value only; it takes effect at the next recalculation.
    void SetDescontoAdicionalUF(double v);

    const ItemPriceInput& Entrada() const { return m_in; }
    const ItemPriceResult& Resultado() const { return m_out; }
    double QtdeNF() const { return m_out.QtdeNF; }
    double VlrNF() const { return m_out.VlrNF; }
    double QtdeOS() const { return m_out.QtdeOS; }
    double VlrOS() const { return m_out.VlrOS; }
    double VlrLiq() const { return m_out.VlrLiq; }

private:
    void recalculate() { m_out = CalculateItemPrice(m_in); }

    ItemPriceInput m_in;
    ItemPriceResult m_out;
};
