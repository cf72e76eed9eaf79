/*
 * Builds and reads the customer-specific prices of the product query. UseCustomerPrices rewrites
 * the query's price expressions so that a negotiated TB_NEGOCIADO value replaces the table's list
 * price. CustomerPriceOf reads the resulting PRECO, PRECO_OS and PROMOCAO columns back. The
 * customer's table number picks which PRECOn and PROMOCAOn columns are used.
 */
#include "CustomerPrice.h"

#include "common/PriceHelpers.h"

namespace orders {

int PriceTableOf(const QVariant& numeroTabela)
{
    bool ok = false;
    const double value = numeroTabela.toDouble(&ok);
    // Values that are not numbers, fractions and values outside 1..7 fall back to table 1: 2.5 and
    // 8 both give 1, while 3.0 gives 3.
    if (!ok || value != int(value) || value < 1 || value > 7)
        return 1;
    return int(value);
}

QString TablePriceColumn(int priceTable)
{
    // Table 1 and anything out of range map to the unsuffixed column; table 4 gives PRECO4.
    return priceTable <= 1 || priceTable > 7 ? QStringLiteral("PRECO")
                                             : QStringLiteral("PRECO%1").arg(priceTable);
}

QString TablePromotionColumn(int priceTable)
{
    return priceTable <= 1 || priceTable > 7 ? QStringLiteral("PROMOCAO")
                                             : QStringLiteral("PROMOCAO%1").arg(priceTable);
}

void UseCustomerPrices(store::QueryParts& query, int priceTable)
{
    const QString list = "TB_PRODUTO." + TablePriceColumn(priceTable);
    // NULLIF turns a negotiated 0 into NULL, so COALESCE falls through to the table's list price.
    query.priceExpression = QStringLiteral("COALESCE(NULLIF(TB_NEGOCIADO.VALOR,0),%1)").arg(list);
    query.promotionExpression = "TB_PRODUTO." + TablePromotionColumn(priceTable);
    const QString os =
        QStringLiteral(
            "COALESCE(NULLIF(TB_NEGOCIADO.VALOR_OS,0),NULLIF(TB_NEGOCIADO.VALOR,0),%1) AS PRECO_OS")
            .arg(list);
    // Any earlier PRECO_OS column is removed first, so calling this twice on one query leaves a
    // single PRECO_OS.
    query.trailingColumns.removeIf(
        [](const QString& c) { return c.endsWith(QLatin1String(" AS PRECO_OS")); });
    query.trailingColumns << os;
}

CustomerPrice CustomerPriceOf(const ColumnValues& row)
{
    CustomerPrice price;
    price.list = row.number(QStringLiteral("PRECO"));
    const QVariant os = row.value(QStringLiteral("PRECO_OS"));
    // When PRECO_OS reads as invalid, the NF list price also serves as the OS price.
    price.listOS = os.isValid() ? row.number(QStringLiteral("PRECO_OS")) : price.list;
    price.promotion = row.number(QStringLiteral("PROMOCAO"));
    price.negotiated = row.number(QStringLiteral("PRECO_NEGOCIADO")) > 0;
    return price;
}

} // namespace orders
