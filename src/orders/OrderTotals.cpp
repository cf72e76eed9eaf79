/*
 * Sums an order's stored lines into its totals, writes them into the header and picks the freight
 * rule that the customer's state and city give. TotalizaPedido only wraps
 * TotalizaPedidoInTransaction in a transaction. That function removes the lines without a unit
 * price, then sums the rest or reuses the caller's sums. It writes VALOR, DESPESAS and, when
 * prices are current, ATUALIZACAO, and then either recomputes and writes the freight or reads the
 * stored one. ReadOrderTotals gives the same sums without writing anything, and FormatTotalsLabels
 * turns a totals value into the window's label texts.
 */
#include "OrderTotals.h"

#include "RepricingFailures.h"
#include "common/Numbers.h"
#include "common/Rounding.h"

namespace orders {

namespace {

// The single named parameter that every query in this file binds to the order id.
const QString kId = QStringLiteral(":ID");

// The first rule of the customer's state for its own city or for every city (9999999); the
// city's own rule comes first.
const char* const kFreightRuleSql = R"SQL(
SELECT F.VALORFRETE, F.VALORMINIMO, F.TRANSPORTADORA, TRIM(F.CIDADE) = TRIM(C.CODCID) AS CIDADE_PROPRIA
FROM TB_PEDIDO P
JOIN TB_CLIENTE C ON C.rowid = (SELECT C2.rowid FROM TB_CLIENTE C2
    WHERE C2.CODIGO = P.CODIGOCLIENTE ORDER BY C2.rowid LIMIT 1)
JOIN TB_FRETES F ON UPPER(TRIM(F.UF)) = UPPER(TRIM(C.ESTADO))
    AND (TRIM(F.CIDADE) = TRIM(C.CODCID) OR TRIM(F.CIDADE) = '9999999')
WHERE P.IDPEDIDO = :ID
ORDER BY CIDADE_PROPRIA DESC, F.rowid
LIMIT 1)SQL";

// The sums of the stored lines; a line whose product left the catalogue weighs nothing but
// still counts.
const char* const kLineSumsSql = R"SQL(
SELECT COUNT(*) AS ITENS,
  COALESCE(SUM(COALESCE(I.QUANTIDADENF,0) * COALESCE(I.VALORNF,0)
             + COALESCE(I.QUANTIDADEOS,0) * COALESCE(I.VALOROS,0)), 0) AS TOTAL,
  COALESCE(SUM(COALESCE(I.QUANTIDADE,0)), 0) AS PECAS,
  COALESCE(SUM(COALESCE(I.QUANTIDADE,0) * COALESCE(%1, 0)), 0) AS PESO,
  COALESCE(SUM(COALESCE(I.QUANTIDADENF,0) * COALESCE(I.DESPESANF,0)
             + COALESCE(I.QUANTIDADEOS,0) * COALESCE(I.DESPESAOS,0)), 0) AS DESPESAS,
  COALESCE(SUM(COALESCE(I.IPI,0)), 0) AS IPITOTAL,
  COALESCE(SUM(COALESCE(I.ST,0)), 0) AS STTOTAL,
  COALESCE(SUM(COALESCE(I.QUANTIDADE,0) * COALESCE(I.VALORUNITARIO,0)), 0) AS BRUTO
FROM TB_ITENS_PEDIDO I
WHERE I.IDPEDIDO = :ID)SQL";

// The weight of the line's product: its code's first product.
const char* const kLineWeightSql =
    "(SELECT P.PESO FROM TB_PRODUTO P WHERE P.CODIGO = I.CODIGOPRODUTO ORDER BY P.IDPRODUTO LIMIT 1)";

// COUNT and the outer COALESCE(SUM, 0) always give one row, so row 0 exists even for an order
// without lines, and all its sums are then 0. A given weightFunction "PESO_FN" replaces the
// sub-select in %1 with "PESO_FN(I.CODIGOPRODUTO)".
OrderTotals SumLines(store::Database& db, qint64 orderId, const QString& weightFunction = {})
{
    const QString weight = weightFunction.isEmpty() ? QString::fromUtf8(kLineWeightSql)
                                                    : weightFunction + QStringLiteral("(I.CODIGOPRODUTO)");
    const store::Rows rows = db.select(QString::fromUtf8(kLineSumsSql).arg(weight), {{kId, orderId}});
    OrderTotals t;
    t.itens = int(rows.number(0, QStringLiteral("ITENS")));
    t.total = rows.number(0, QStringLiteral("TOTAL"));
    t.pecas = rows.number(0, QStringLiteral("PECAS"));
    t.peso = rows.number(0, QStringLiteral("PESO"));
    t.despesas = rows.number(0, QStringLiteral("DESPESAS"));
    t.ipi = rows.number(0, QStringLiteral("IPITOTAL"));
    t.st = rows.number(0, QStringLiteral("STTOTAL"));
    t.bruto = rows.number(0, QStringLiteral("BRUTO"));
    return t;
}

// A NULL VALORFRETE reads as 0.
double StoredFreight(store::Database& db, qint64 orderId)
{
    return db
        .scalar(QStringLiteral("SELECT COALESCE(VALORFRETE,0) FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                {{kId, orderId}})
        .toDouble();
}

} // namespace

// Uses the header's stored VALOR, with NULL read as 0, as the order value.
FreightDecision RecalcularFrete(store::Database& db, qint64 orderId)
{
    const double value =
        db.scalar(QStringLiteral("SELECT COALESCE(VALOR,0) FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                  {{kId, orderId}})
            .toDouble();
    return RecalcularFrete(db, orderId, value);
}

// With no rule row, for example when the customer code matches no TB_CLIENTE row or the state has
// no rule, d keeps its defaults: no rule, freight 0 and an empty tipoFrete.
FreightDecision RecalcularFrete(store::Database& db, qint64 orderId, double orderValue)
{
    FreightDecision d;
    const store::Rows rule = db.select(QString::fromUtf8(kFreightRuleSql), {{kId, orderId}});
    if (rule.isEmpty())
        return d;
    d.hasRule = true;
    d.ruleFreight = rule.number(0, QStringLiteral("VALORFRETE"));
    d.minimum = rule.number(0, QStringLiteral("VALORMINIMO"));
    d.carrier = qint64(rule.number(0, QStringLiteral("TRANSPORTADORA")));
    d.cityRule = rule.number(0, QStringLiteral("CIDADE_PROPRIA")) != 0;
    // Freight is charged only when the minimum is strictly above the order value. With minimum 500
    // and value 450, freight is the rule's VALORFRETE. With value 500 it is 0 and the type is
    // "CIF", and a rule whose VALORFRETE is 0 also gives "CIF".
    d.freight = d.minimum > orderValue ? d.ruleFreight : 0;
    d.tipoFrete = d.freight > 0 ? QStringLiteral("FOB") : QStringLiteral("CIF");
    return d;
}

double OrderTotals::descontos() const
{
    // Each side is rounded before subtracting: bruto 120.00 and total 108.50 give 11.50.
    return RoundTo(RoundTo(bruto, 2) - RoundTo(total, 2), 2);
}

double OrderTotals::totalPedido() const
{
    // The rounded despesas are added after the rounding of total plus freight, and the result is
    // not rounded again.
    return RoundTo(total + frete, 2) + RoundTo(despesas, 2);
}

double OrderTotals::totalComImpostos() const
{
    return totalPedido() + RoundTo(ipi, 2) + RoundTo(st, 2);
}

OrderTotals TotalizaPedido(store::Database& db, qint64 orderId, const TotalizaOptions& options)
{
    // commit is reached only when the totalisation returns normally, so an exception skips it.
    store::Transaction transaction(db);
    OrderTotals t = TotalizaPedidoInTransaction(db, orderId, options);
    transaction.commit();
    return t;
}

OrderTotals TotalizaPedidoInTransaction(store::Database& db, qint64 orderId, const TotalizaOptions& options)
{
    // The unpriced lines go first so that no sum counts them. The count of deleted rows then
    // decides whether the caller's cached sums can still be used.
    const int removed = db.run(
        QStringLiteral("DELETE FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND COALESCE(VALORUNITARIO,0) = 0"),
        {{kId, orderId}});
    // The caller's lineSums are taken only when nothing was deleted, because a deleted line would
    // still be inside them. Otherwise the lines are read again with the optional weight function.
    OrderTotals t =
        options.lineSums && removed == 0 ? *options.lineSums : SumLines(db, orderId, options.weightFunction);

    // A failed repricing left older prices: the order keeps the date of the prices it has.
    const bool pricesCurrent = !RepricingFailure(db, orderId).has_value();
    // The ATUALIZACAO clause and its parameter are added together, so the placeholders always
    // match the bound parameters.
    db.run(QStringLiteral("UPDATE TB_PEDIDO SET VALOR = :VALOR, DESPESAS = :DESPESAS%1 WHERE IDPEDIDO = :ID")
               .arg(pricesCurrent ? QStringLiteral(", ATUALIZACAO = :ATUALIZACAO") : QString()),
           pricesCurrent ? store::Params{{QStringLiteral(":VALOR"), t.total},
                                         {QStringLiteral(":DESPESAS"), t.despesas},
                                         {QStringLiteral(":ATUALIZACAO"), options.lastUpdate},
                                         {kId, orderId}}
                         : store::Params{{QStringLiteral(":VALOR"), t.total},
                                         {QStringLiteral(":DESPESAS"), t.despesas},
                                         {kId, orderId}});

    // The freight is decided against the new total just written. VALORFRETE is 0 unless usaFrete
    // is set and a rule exists. TIPOFRETE is written only when a rule exists, and then it follows
    // the rule's decision whether or not usaFrete is set.
    if (options.freightWriting == FreightWriting::Write) {
        t.freight = RecalcularFrete(db, orderId, t.total);
        t.frete = options.usaFrete && t.freight.hasRule ? t.freight.freight : 0;
        store::Params params{{QStringLiteral(":FRETE"), t.frete}, {kId, orderId}};
        QString sql = QStringLiteral("UPDATE TB_PEDIDO SET VALORFRETE = :FRETE");
        if (t.freight.hasRule) {
            sql += QStringLiteral(", TIPOFRETE = :TIPO");
            params.append({QStringLiteral(":TIPO"), t.freight.tipoFrete});
        }
        db.run(sql + QStringLiteral(" WHERE IDPEDIDO = :ID"), params);
    } else {
        // The stored freight is kept and reported, and t.freight stays at its defaults with no
        // rule.
        t.frete = StoredFreight(db, orderId);
    }
    return t;
}

OrderTotals ReadOrderTotals(store::Database& db, qint64 orderId)
{
    // Always reads the lines again with the default weight sub-select: no line is deleted and no
    // cached sums are used.
    OrderTotals t = SumLines(db, orderId);
    t.frete = StoredFreight(db, orderId);
    return t;
}

QString TotalCaption()
{
    return QStringLiteral("Total do Pedido: R$");
}

QString TotalWithTaxesCaption()
{
    return QStringLiteral("Total do Pedido C/ Imposto: R$");
}

TotalsLabels FormatTotalsLabels(const OrderTotals& totals)
{
    TotalsLabels labels;
    // An order without lines shows only the two captions, and the item and weight labels stay
    // empty.
    if (totals.itens == 0) {
        labels.total = TotalCaption();
        labels.comImposto = TotalWithTaxesCaption();
        return labels;
    }
    labels.total = TotalCaption() + u' ' + FormatNumber(2, true, false, totals.totalPedido());
    labels.comImposto =
        TotalWithTaxesCaption() + u' ' + FormatNumber(2, true, false, totals.totalComImpostos());
    // The singular is used for fewer than 2 lines and for up to 1 piece. So 1 line with 0.5 pieces
    // reads "Item / ... Peça", and 2 lines with 3 pieces read "Itens / ... Peças".
    labels.itens = FormatNumber(0, true, false, totals.itens) +
                   (totals.itens < 2 ? QStringLiteral(" Item") : QStringLiteral(" Itens")) +
                   QStringLiteral(" / ") + FormatNumber(0, false, false, totals.pecas) +
                   (totals.pecas <= 1 ? QStringLiteral(" Peça") : QStringLiteral(" Peças"));
    labels.peso =
        QStringLiteral("Peso Total: ") + FormatNumber(3, false, false, totals.peso) + QStringLiteral(" KG");
    return labels;
}

} // namespace orders
