#pragma once

#include "store/Database.h"

#include <QString>

namespace orders {

// The freight rule of an order: the TB_FRETES row of the customer's city, else of the whole
// state (CIDADE 9999999). An order without a registered customer has none.
struct FreightDecision
{
    bool hasRule = false;
    double freight = 0;     // VALORFRETE when the rule's minimum exceeds the order value, else 0
    double minimum = 0;     // VALORMINIMO of the rule
    double ruleFreight = 0; // VALORFRETE of the rule
    qint64 carrier = 0;     // TRANSPORTADORA of the rule
    bool cityRule = false;  // the rule is the customer's own city's
    QString tipoFrete;      // "FOB" when freight is charged, "CIF" when not; empty without a rule
};

// RecalcularFrete on the stored order: its customer's rule against `orderValue` (the header's
// VALOR when not given).
FreightDecision RecalcularFrete(store::Database& db, qint64 orderId);
FreightDecision RecalcularFrete(store::Database& db, qint64 orderId, double orderValue);

// Sums of an order's stored lines and what the header carries.
struct OrderTotals
{
    int itens = 0;       // lines
    double pecas = 0;    // sum of QUANTIDADE
    double peso = 0;     // sum of QUANTIDADE x product PESO
    double total = 0;    // sum of the NF and OS values: the header's VALOR
    double bruto = 0;    // sum of QUANTIDADE x VALORUNITARIO (gross, before any discount)
    double despesas = 0; // sum of the term surcharges: the header's DESPESAS
    double ipi = 0;
    double st = 0;
    double frete = 0;        // the freight the order carries (the header's VALORFRETE after the call)
    FreightDecision freight; // the rule, when the call recomputed it

    // Gross minus net products, two decimals (a state surcharge may make it negative).
    double descontos() const;
    // round(total + frete, 2) + round(despesas, 2): what the customer pays before taxes.
    double totalPedido() const;
    // totalPedido + round(ipi, 2) + round(st, 2).
    double totalComImpostos() const;
};

enum class FreightWriting
{
    Keep,  // VALORFRETE and TIPOFRETE stay as stored (transmission, synchronisation)
    Write, // the freight is recomputed from the new VALOR and written (order entry)
};

struct TotalizaOptions
{
    QString lastUpdate; // written into ATUALIZACAO (the date of the prices)
    FreightWriting freightWriting = FreightWriting::Keep;
    bool usaFrete = false; // "Usar Frete:" ticked (with FreightWriting::Write)
    // The sums of the lines as the caller keeps them (OrderLineBook), instead of reading them
    // again; not used when the totalisation deleted lines.
    const OrderTotals* lineSums = nullptr;
    // An SQL function of a product code that gives the weight of the code's first product, as the
    // sub-select of the sums reads it (a repricing run registers one over the products it read).
    QString weightFunction{};
};

// TotalizaPedido: in one transaction, deletes the lines without a unit price, sums the lines,
// writes VALOR, DESPESAS and ATUALIZACAO and, when asked, recomputes the freight from the new
// VALOR and writes VALORFRETE (0 unless "Usar Frete:" and a rule) and TIPOFRETE. An order whose
// last repricing failed keeps its ATUALIZACAO: its prices are not those of lastUpdate.
// Throws store::DbError; nothing is changed then.
OrderTotals TotalizaPedido(store::Database& db, qint64 orderId, const TotalizaOptions& options);
// The same inside the caller's transaction (the repricing totals the order it reprices).
OrderTotals TotalizaPedidoInTransaction(store::Database& db, qint64 orderId, const TotalizaOptions& options);

// The sums only, read without writing anything.
OrderTotals ReadOrderTotals(store::Database& db, qint64 orderId);

// The texts of the order window's total labels.
struct TotalsLabels
{
    QString total;      // "Total do Pedido: R$ 1.234,56"
    QString comImposto; // "Total do Pedido C/ Imposto: R$ 1.300,00"
    QString itens;      // "2 Itens / 3 Peças"
    QString peso;       // "Peso Total: 1,500 KG"
};
TotalsLabels FormatTotalsLabels(const OrderTotals& totals);

// "Total do Pedido: R$" and "Total do Pedido C/ Imposto: R$", the captions without values.
QString TotalCaption();
QString TotalWithTaxesCaption();

} // namespace orders
