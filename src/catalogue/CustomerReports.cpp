/*
 * Builds the two customer reports on landscape pages with the standard frame: a table of a search
 * result, one row per customer, and a bar chart of one customer's sales by month. Each report
 * copies the caller's frame options, sets its own title and company header, adds its body to a
 * ReportBuilder and returns what finish() produces.
 */
#include "catalogue/CustomerReports.h"

#include "common/Numbers.h"
#include "reports/ChartPainter.h"
#include "reports/ReportTable.h"

reports::ReportDocument CustomerListReport(const std::vector<CustomerListRow>& rows,
                                           const reports::FrameOptions& frame)
{
    // A copy, so the caller's options keep their own title. The title set here is also passed to
    // the page setup.
    reports::FrameOptions options = frame;
    options.title = QStringLiteral("Relatório de Cliente Resumido");
    options.companyInHeader = true;
    reports::ReportBuilder builder(reports::PageSetup(QPageLayout::Landscape, options.title));
    reports::AddStandardFrame(builder, options);
    reports::ReportTable table(builder, {{QStringLiteral("Código"), 0.9},
                                         {QStringLiteral("Razão"), 3.6},
                                         {QStringLiteral("Fone 1"), 1.5},
                                         {QStringLiteral("Fone 2"), 1.5},
                                         {QStringLiteral("Email"), 3},
                                         {QStringLiteral("Últ Compra"), 1.1},
                                         {QStringLiteral("Valor"), 1.2, Qt::AlignRight},
                                         {QStringLiteral("Cidade"), 1.8},
                                         {QStringLiteral("Bairro"), 1.6}});
    // Cells follow the header's column order. A customer without VALOR gets a blank cell rather
    // than a formatted zero.
    for (const CustomerListRow& r : rows)
        table.addRow({r.CODIGO, r.RAZAO, r.TELEFONE1, r.TELEFONE2, r.EMAIL, r.ULTIMACOMPRA,
                      r.VALOR ? FormatNumber(2, true, false, *r.VALOR) : QString(), r.CIDADE, r.BAIRRO});
    table.end();
    return builder.finish();
}

reports::ReportDocument CustomerChartReport(const std::vector<MonthSales>& sales,
                                            const reports::FrameOptions& frame)
{
    reports::FrameOptions options = frame;
    options.title = QStringLiteral("Gráfico de cliente");
    options.companyInHeader = true;
    reports::ReportBuilder builder(reports::PageSetup(QPageLayout::Landscape, options.title));
    reports::AddStandardFrame(builder, options);
    auto chart = std::make_shared<reports::ChartData>();
    chart->kind = reports::ChartData::Kind::Bar;
    // With no sales the chart has no title and no points, but the page is still produced.
    chart->title = sales.empty() ? QString() : sales.front().CLIENTE;
    for (const MonthSales& month : sales)
        chart->points << reports::ChartPoint{month.MESNOME, month.TOTAL};
    // The band takes the body's height less 4. The lambda holds the shared chart data, so the data
    // stays alive for as long as the band keeps the lambda.
    const double height = builder.bodyHeight() - 4;
    builder.addBand(height, [chart](reports::Band& band) {
        band.chart(QRectF(0, 0, band.width(), band.height()), chart);
    });
    return builder.finish();
}
