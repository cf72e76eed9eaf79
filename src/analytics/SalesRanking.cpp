/*
 * Reads TB_VENDAS to build the sales rankings and the chart data. AvailablePeriod finds the span
 * of DATA_BUSCA, and CheckPeriod checks the typed boxes against it. When both boxes pass,
 * CheckPeriod yields yyyyMMdd limits, which AddPeriod turns into a bound BETWEEN for
 * RankCustomers, RankSellers and ShareBySeller. Ranked rows keep the query's order, and
 * NumberPositions stamps their Posicao once, so a later sort keeps the places from loading. The
 * month queries for the charts ignore the period.
 */
#include "analytics/SalesRanking.h"

#include "common/Numbers.h"
#include "store/SqlCondition.h"

namespace analytics {

namespace {

// kBoxDate is the form of the window's boxes; kSearchDate is the form compared with DATA_BUSCA.
const QString kBoxDate = QStringLiteral("dd/MM/yyyy");
const QString kSearchDate = QStringLiteral("yyyyMMdd");

// This is the inverse of a digit test: a box without any digit is blank.
bool IsBlankDate(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return false;
    return true;
}

// The period condition, when both boxes were filled.
void AddPeriod(store::SqlCondition& where, const CheckedPeriod& period)
{
    if (!period.filtered)
        return;
    // Both limits are bound as parameters, and BETWEEN includes both ends.
    const QString from = where.param(period.from);
    const QString to = where.param(period.to);
    where.add(QStringLiteral("(TB_VENDAS.DATA_BUSCA BETWEEN %1 AND %2)").arg(from, to));
}

template <typename Row> void NumberPositions(std::vector<Row>& rows)
{
    // Places are 1-based: index 0 becomes "1º" and index 4 becomes "5º".
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].Posicao = PositionText(int(i) + 1);
}

QString CountText(qint64 count)
{
    // Zero decimals, formatted the same way as the amounts.
    return FormatNumber(0, true, false, double(count));
}

} // namespace

SalesPeriod AvailablePeriod(store::Database& db)
{
    // On an empty table MIN and MAX give no value, so the blank check below returns the empty
    // period.
    const store::Rows rows = db.select(
        QStringLiteral("SELECT MIN(TB_VENDAS.DATA_BUSCA) DATA_INICIAL, MAX(TB_VENDAS.DATA_BUSCA) DATA_FINAL "
                       "FROM TB_VENDAS"));
    SalesPeriod period;
    const QString first = rows.text(0, QStringLiteral("DATA_INICIAL")).trimmed();
    const QString last = rows.text(0, QStringLiteral("DATA_FINAL")).trimmed();
    if (first.isEmpty() || last.isEmpty())
        return period;
    // Only the first 8 characters are read as yyyyMMdd. A text that does not parse gives a null
    // date.
    period.first = QDate::fromString(first.left(8), kSearchDate);
    period.last = QDate::fromString(last.left(8), kSearchDate);
    // If either date failed to parse, both are reset, so a period is never half set.
    if (period.isEmpty())
        period = {};
    return period;
}

QString PeriodCaption(const SalesPeriod& period)
{
    if (period.isEmpty())
        return QStringLiteral("Parâmetros para busca");
    // The dates are shown as dd/MM/yyyy, the same form the boxes use.
    return QStringLiteral("Parâmetro para busca: Período disponível: de ") + period.first.toString(kBoxDate) +
           QStringLiteral(" a ") + period.last.toString(kBoxDate);
}

CheckedPeriod CheckPeriod(const QString& startText, const QString& endText, const SalesPeriod& period)
{
    CheckedPeriod checked;
    // When either box is blank, the texts are returned untouched, invalid stays None and filtered
    // stays false, so no period condition is added.
    checked.start = startText;
    checked.end = endText;
    if (IsBlankDate(startText) || IsBlankDate(endText))
        return checked;
    // Without sales both limits are "day 0": no start is before it, every end is after it.
    checked.start = NormalizeDate(startText.trimmed());
    // The normalised text is stored before parsing, so the window gets it back even when the date
    // is rejected.
    const QDate start = QDate::fromString(checked.start, kBoxDate);
    // Without sales, a valid start is not compared with anything. The end check below then always
    // fails.
    if (!start.isValid() || (!period.isEmpty() && start < period.first)) {
        checked.invalid = queries::InvalidDate::Start;
        return checked;
    }
    checked.end = NormalizeDate(endText.trimmed());
    const QDate end = QDate::fromString(checked.end, kBoxDate);
    // A start later than the end is not checked; both pass, and BETWEEN then matches no row.
    if (!end.isValid() || period.isEmpty() || end > period.last) {
        checked.invalid = queries::InvalidDate::End;
        return checked;
    }
    checked.filtered = true;
    // Limits in yyyyMMdd sort as text in date order, which the BETWEEN on DATA_BUSCA relies on.
    checked.from = start.toString(kSearchDate);
    checked.to = end.toString(kSearchDate);
    return checked;
}

QStringList SalesSellers(store::Database& db)
{
    const store::Rows rows = db.select(QStringLiteral(
        "SELECT DISTINCT VENDEDOR FROM TB_VENDAS WHERE VENDEDOR IS NOT NULL AND VENDEDOR <> '' ORDER BY 1"));
    // The blank first entry stands for all sellers.
    QStringList sellers{QString()};
    for (int i = 0; i < rows.size(); ++i)
        sellers << rows.text(i, QStringLiteral("VENDEDOR"));
    return sellers;
}

QString PositionText(int place)
{
    return QString::number(place) + QStringLiteral("º");
}

std::vector<CustomerRankingRow> RankCustomers(store::Database& db, const QString& seller,
                                              const CheckedPeriod& period)
{
    store::SqlCondition where;
    // The seller is compared untrimmed here, while SalesBySellerMonth trims it.
    if (seller.trimmed().isEmpty())
        where.add(QStringLiteral("(TB_VENDAS.CLIENTE IS NOT NULL)"));
    else
        where.addEquals(QStringLiteral("TB_VENDAS.VENDEDOR"), seller);
    AddPeriod(where, period);
    store::Statement query = db.prepare(
        QStringLiteral("SELECT CLIENTE, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS FROM TB_VENDAS WHERE ") +
        where.sql() + QStringLiteral(" GROUP BY CLIENTE ORDER BY 2 DESC, 1"));
    query.bindAll(where.params());
    std::vector<CustomerRankingRow> rows;
    while (query.step())
        rows.push_back({query.text(QStringLiteral("CLIENTE")), query.number(QStringLiteral("TOTAL")),
                        int(query.integer(QStringLiteral("PEDIDOS"))), QString()});
    NumberPositions(rows);
    return rows;
}

QString CustomerTotalsText(const std::vector<CustomerRankingRow>& rows)
{
    // An empty text lets the caller clear its label.
    if (rows.empty())
        return {};
    double total = 0;
    qint64 orders = 0;
    for (const CustomerRankingRow& row : rows) {
        total += row.TOTAL;
        orders += row.PEDIDOS;
    }
    return QStringLiteral("Total: R$ ") + FormatNumber(2, true, false, total) + QStringLiteral(" - ") +
           CountText(orders) + (orders == 1 ? QStringLiteral(" pedido") : QStringLiteral(" pedidos"));
}

std::vector<SellerRankingRow> RankSellers(store::Database& db, const CheckedPeriod& period)
{
    store::SqlCondition where;
    where.add(QStringLiteral("(TB_VENDAS.VENDEDOR IS NOT NULL)"));
    AddPeriod(where, period);
    store::Statement query = db.prepare(
        QStringLiteral(
            "SELECT VENDEDOR, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS, COUNT(DISTINCT CLIENTE) CLIENTES "
            "FROM TB_VENDAS WHERE ") +
        where.sql() + QStringLiteral(" GROUP BY VENDEDOR ORDER BY SUM(VALOR) DESC, 1"));
    query.bindAll(where.params());
    std::vector<SellerRankingRow> rows;
    while (query.step())
        rows.push_back({query.text(QStringLiteral("VENDEDOR")), query.number(QStringLiteral("TOTAL")),
                        int(query.integer(QStringLiteral("PEDIDOS"))),
                        int(query.integer(QStringLiteral("CLIENTES"))), QString()});
    NumberPositions(rows);
    return rows;
}

QString SellerTotalsText(const std::vector<SellerRankingRow>& rows)
{
    if (rows.empty())
        return {};
    double total = 0;
    qint64 orders = 0;
    qint64 customers = 0;
    for (const SellerRankingRow& row : rows) {
        total += row.TOTAL;
        orders += row.PEDIDOS;
        customers += row.CLIENTES;
    }
    return QStringLiteral("Total: R$ ") + FormatNumber(2, true, false, total) + QStringLiteral(" - ") +
           CountText(orders) + QStringLiteral(" pedido(s) - ") + CountText(customers) +
           QStringLiteral(" cliente(s)");
}

std::vector<SellerMonth> SalesBySellerMonth(store::Database& db, const QString& seller)
{
    // Months in the order of their first sale (a group has no single DATA_BUSCA).
    const store::Rows rows = db.select(
        QStringLiteral("SELECT VENDEDOR, MESNOME, COALESCE(SUM(VALOR),0) TOTAL FROM TB_VENDAS "
                       "WHERE (VENDEDOR = :VENDEDOR) GROUP BY VENDEDOR, MESNOME ORDER BY MIN(DATA_BUSCA)"),
        {{QStringLiteral(":VENDEDOR"), seller.trimmed()}});
    std::vector<SellerMonth> months;
    for (int i = 0; i < rows.size(); ++i)
        months.push_back({rows.text(i, QStringLiteral("VENDEDOR")), rows.text(i, QStringLiteral("MESNOME")),
                          rows.number(i, QStringLiteral("TOTAL"))});
    return months;
}

QString SellerShares::foot() const
{
    // grandTotal includes the sellers folded into the "OUTROS" slice.
    return QStringLiteral("Total geral: R$ ") + FormatNumber(2, true, false, grandTotal);
}

SellerShares ShareBySeller(store::Database& db, const CheckedPeriod& period)
{
    store::SqlCondition where;
    where.add(QStringLiteral("(VENDEDOR IS NOT NULL)"));
    AddPeriod(where, period);
    store::Statement query = db.prepare(
        QStringLiteral("SELECT VENDEDOR, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS FROM TB_VENDAS WHERE ") +
        where.sql() + QStringLiteral(" GROUP BY VENDEDOR ORDER BY 2 DESC, 1"));
    query.bindAll(where.params());
    SellerShares shares;
    double rest = 0;
    int others = 0;
    // Sellers arrive highest total first, so the first 25 become slices. With 30 sellers that
    // gives 25 slices and one "OUTROS: 5 VENDEDORES" slice.
    while (query.step()) {
        const double total = query.number(QStringLiteral("TOTAL"));
        shares.grandTotal += total;
        // Every total counts toward grandTotal before the slice limit is checked.
        if (int(shares.slices.size()) < kSellerSlices) {
            shares.slices.push_back({query.text(QStringLiteral("VENDEDOR")).left(30), total,
                                     int(query.integer(QStringLiteral("PEDIDOS")))});
        } else {
            rest += total;
            ++others;
        }
    }
    // If the remaining sellers sum to 0 or less, no extra slice is added, although their totals
    // are already in grandTotal.
    if (rest > 0)
        shares.slices.push_back({QStringLiteral("99999-OUTROS: %1 VENDEDORES").arg(others), rest, 0});
    return shares;
}

std::vector<MonthSales> CustomerMonths(store::Database& db, const QString& cliente)
{
    // The customer text is trimmed and compared exactly; no period limits these months.
    const store::Rows rows = db.select(
        QStringLiteral("SELECT CLIENTE, MESNOME, COALESCE(SUM(VALOR),0) TOTAL FROM TB_VENDAS "
                       "WHERE (CLIENTE = :CLIENTE) GROUP BY CLIENTE, MESNOME ORDER BY MIN(DATA_BUSCA)"),
        {{QStringLiteral(":CLIENTE"), cliente.trimmed()}});
    std::vector<MonthSales> months;
    for (int i = 0; i < rows.size(); ++i)
        months.push_back({rows.text(i, QStringLiteral("CLIENTE")), rows.text(i, QStringLiteral("MESNOME")),
                          rows.number(i, QStringLiteral("TOTAL"))});
    return months;
}

qint64 CustomerCodeOf(const QString& cliente)
{
    try {
        // Only the first 6 characters are parsed, so "000012-AUTO PECAS" gives "000012", which is
        // 12. A ConversionError yields 0.
        return qint64(ParseNumber(cliente.left(6)));
    } catch (const ConversionError&) {
        return 0;
    }
}

} // namespace analytics
