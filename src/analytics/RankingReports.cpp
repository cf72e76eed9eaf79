/*
 * Builds the printed ranking lists and chart pages. Every report starts a landscape ReportBuilder
 * with the title and adds the standard frame with that title put into the caller's options. A list
 * report then adds a ReportTable of the rows and a totals band. A chart report adds one chart band
 * that fills the page body. Places are counted here from 1 in the order the rows are given, and
 * the totals are summed while the rows are added, so the totals band goes after table.end().
 */
#include "analytics/RankingReports.h"

#include "common/Numbers.h"
#include "reports/ReportTable.h"

#include <memory>

namespace analytics {

namespace {

// A box holding only separators or blanks has no digit, so it counts as unfilled.
bool HasDate(const QString& text)
{
    for (QChar c : text)
        if (c.isDigit())
            return true;
    return false;
}

QString PeriodSuffix(const QString& start, const QString& end)
{
    // Both boxes need a digit. If the start is filled and the end is blank, the suffix is empty,
    // and the texts are used as typed.
    if (!HasDate(start) || !HasDate(end))
        return {};
    return QStringLiteral(" Período de ") + start + QStringLiteral(" a ") + end;
}

reports::TableStyle RankingStyle()
{
    reports::TableStyle style;
    // Cells and headings share the 8-point size.
    style.cell = reports::ValueStyle(8);
    style.head = reports::LabelStyle(8);
    return style;
}

QString Money(double value)
{
    // Two decimals, the same call the totals texts of SalesRanking use for R$ amounts.
    return FormatNumber(2, true, false, value);
}

// "Totais:" under the table: one value per column from `firstColumn` on.
void AddTotals(reports::ReportBuilder& builder, const reports::ReportTable& table, int firstColumn,
               const QStringList& values)
{
    // The values and the first column are copied into the closure. The table is referenced, and
    // its column positions place each text.
    builder.addBand(20, [&table, firstColumn, values](reports::Band& band) {
        band.line(QPointF(0, 2), QPointF(band.width(), 2), Qt::black, 0.8);
        const reports::TextStyle label =
            reports::LabelStyle(8.5).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        const reports::TextStyle value =
            reports::ValueStyle(8.5).withBold().withAlign(Qt::AlignRight | Qt::AlignVCenter);
        // "Totais:" is right-aligned in an 80-wide box that ends 6 points left of the first
        // totalled column. Each value spans its column less 3 points, so it lines up with the
        // right-aligned cells above it.
        const double labelRight = table.columnLeft(firstColumn) - 6;
        band.text(QRectF(labelRight - 80, 5, 80, 12), QStringLiteral("Totais:"), label);
        for (int i = 0; i < values.size(); ++i)
            band.text(
                QRectF(table.columnLeft(firstColumn + i), 5, table.columnWidth(firstColumn + i) - 3, 12),
                values[i], value);
    });
}

reports::PageSetup Landscape(const QString& title)
{
    return reports::PageSetup(QPageLayout::Landscape, title);
}

void AddFrame(reports::ReportBuilder& builder, const QString& title, const reports::FrameOptions& frame)
{
    // The caller's options are copied so that only the title is replaced.
    reports::FrameOptions options = frame;
    options.title = title;
    reports::AddStandardFrame(builder, options);
}

void AddChartBand(reports::ReportBuilder& builder, reports::ChartData chart)
{
    // The chart is moved into shared ownership, so the closure copies a pointer instead of the
    // points.
    auto shared = std::make_shared<reports::ChartData>(std::move(chart));
    // The band is 4 points shorter than the body, so the chart takes almost the whole page.
    builder.addBand(builder.bodyHeight() - 4, [shared](reports::Band& band) {
        band.chart(QRectF(0, 0, band.width(), band.height()), shared);
    });
}

} // namespace

QString CustomerRankingTitle(const QString& seller, const QString& start, const QString& end)
{
    QString title = QStringLiteral("Ranking de Clientes");
    // A seller that is only blanks adds nothing. Any other seller is appended untrimmed.
    if (!seller.trimmed().isEmpty())
        title += QStringLiteral(" Vendedor: ") + seller;
    return title + PeriodSuffix(start, end);
}

QString SellerRankingTitle(const QString& start, const QString& end)
{
    return QStringLiteral("Ranking de Vendedores") + PeriodSuffix(start, end);
}

reports::ReportDocument CustomerRankingReport(const std::vector<CustomerRankingRow>& rows,
                                              const QString& title, const reports::FrameOptions& frame)
{
    reports::ReportBuilder builder(Landscape(title));
    AddFrame(builder, title, frame);
    reports::ReportTable table(builder,
                               {{QStringLiteral("Posição"), 0.8, Qt::AlignRight},
                                {QStringLiteral("Cliente"), 6, Qt::AlignLeft, true},
                                {QStringLiteral("Pedidos"), 1, Qt::AlignRight},
                                {QStringLiteral("Valor"), 1.5, Qt::AlignRight}},
                               RankingStyle());
    double total = 0;
    qint64 orders = 0;
    // The place is counted here; the rows' Posicao field is not read.
    int place = 0;
    for (const CustomerRankingRow& row : rows) {
        ++place;
        total += row.TOTAL;
        orders += row.PEDIDOS;
        // Odd places are transparent and even places light grey, so the 1st row is plain, the 2nd
        // shaded, the 3rd plain.
        table.addRow({PositionText(place), row.CLIENTE, QString::number(row.PEDIDOS), Money(row.TOTAL)},
                     place % 2 ? QColor(Qt::transparent) : QColor(0xf2, 0xf2, 0xf2));
    }
    table.end();
    // The totals start at column 2, so "Pedidos" and "Valor" get sums, and "Totais:" sits beside
    // "Cliente".
    AddTotals(builder, table, 2, {QString::number(orders), Money(total)});
    return builder.finish();
}

reports::ReportDocument SellerRankingReport(const std::vector<SellerRankingRow>& rows, const QString& title,
                                            const reports::FrameOptions& frame)
{
    reports::ReportBuilder builder(Landscape(title));
    AddFrame(builder, title, frame);
    reports::ReportTable table(builder,
                               {{QStringLiteral("Posição"), 0.8, Qt::AlignRight},
                                {QStringLiteral("Vendedor"), 5, Qt::AlignLeft, true},
                                {QStringLiteral("Pedidos"), 1, Qt::AlignRight},
                                {QStringLiteral("Valor"), 1.5, Qt::AlignRight},
                                {QStringLiteral("Clientes"), 1, Qt::AlignRight}},
                               RankingStyle());
    double total = 0;
    qint64 orders = 0;
    qint64 customers = 0;
    int place = 0;
    for (const SellerRankingRow& row : rows) {
        ++place;
        total += row.TOTAL;
        orders += row.PEDIDOS;
        customers += row.CLIENTES;
        table.addRow({PositionText(place), row.VENDEDOR, QString::number(row.PEDIDOS), Money(row.TOTAL),
                      QString::number(row.CLIENTES)},
                     place % 2 ? QColor(Qt::transparent) : QColor(0xf2, 0xf2, 0xf2));
    }
    table.end();
    // The customer sum adds each seller's distinct count, so a customer who bought from two
    // sellers is counted twice.
    AddTotals(builder, table, 2, {QString::number(orders), Money(total), QString::number(customers)});
    return builder.finish();
}

reports::ChartData SellerMonthsChart(const std::vector<SellerMonth>& months)
{
    reports::ChartData chart;
    chart.kind = reports::ChartData::Kind::Bar;
    // The title is the first row's VENDEDOR, which suits rows from SalesBySellerMonth, where all
    // rows belong to one seller.
    chart.title = months.empty() ? QStringLiteral("Gráfico por Vendedor") : months.front().VENDEDOR;
    for (const SellerMonth& month : months)
        chart.points << reports::ChartPoint{month.MESNOME, month.TOTAL};
    return chart;
}

reports::ChartData SellerSharesChart(const SellerShares& shares)
{
    reports::ChartData chart;
    chart.kind = reports::ChartData::Kind::Pie;
    chart.title = QStringLiteral("Gráfico dos Vendedores");
    for (const SellerShare& slice : shares.slices)
        chart.points << reports::ChartPoint{slice.VENDEDOR, slice.TOTAL};
    // Without slices the pie has no points and no foot.
    if (!shares.slices.empty())
        chart.foot = shares.foot();
    return chart;
}

reports::ReportDocument SellerChartReport(const std::vector<SellerMonth>& months,
                                          const reports::FrameOptions& frame)
{
    const QString title = QStringLiteral("Gráfico de Vendedor");
    reports::ReportBuilder builder(Landscape(title));
    AddFrame(builder, title, frame);
    AddChartBand(builder, SellerMonthsChart(months));
    return builder.finish();
}

reports::ReportDocument SellerSharesReport(const SellerShares& shares, const reports::FrameOptions& frame)
{
    // This uses the same title as SellerChartReport; only the chart differs.
    const QString title = QStringLiteral("Gráfico de Vendedor");
    reports::ReportBuilder builder(Landscape(title));
    AddFrame(builder, title, frame);
    AddChartBand(builder, SellerSharesChart(shares));
    return builder.finish();
}

} // namespace analytics
