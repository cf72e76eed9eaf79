/*
 * Builds the query for overdue open titles and lays out the "Títulos em aberto" report. The report
 * has the standard frame with the company in the header, a six-column table with one row per
 * title, and a closing band with the summed value and the row count. The rows passed in are
 * presumably fetched with OverdueTitlesQuery, but the report reads only the named columns and does
 * not depend on that query.
 */
#include "TitulosEmAbertoReport.h"

#include "common/Numbers.h"
#include "reports/ReportTable.h"
#include "store/CustomerQueries.h"
#include "store/Settings.h"

namespace reports {

store::QueryParts OverdueTitlesQuery(const QString& supervisor, double sellerCode)
{
    store::QueryParts query = store::DocumentosAbertoQuery();
    // Assigns the condition outright, so any condition set by DocumentosAbertoQuery is replaced.
    // Only overdue titles with a customer and a positive value remain.
    query.condition = QStringLiteral("(TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE  IS NOT NULL) AND "
                                     "(TB_DOCUMENTOS_ABERTOS.VALOR > 0) AND (ATRASADO = 'S')");
    // SeesOwnTitlesOnly(supervisor) decides whether the titles are limited to sellerCode. The text
    // is appended to the condition as it is returned.
    query.condition +=
        store::SellerRestriction{.restricted = store::SeesOwnTitlesOnly(supervisor), .userCode = sellerCode}
            .condition();
    return query;
}

ReportDocument TitulosEmAbertoReport(const store::OpenTitleRows& titles, const ReportCompany& company,
                                     const QDateTime& printedAt)
{
    ReportBuilder builder(PageSetup(QPageLayout::Portrait, QStringLiteral("Títulos em aberto")));
    FrameOptions frame;
    frame.title = QStringLiteral("Títulos em aberto");
    frame.company = company;
    frame.companyInHeader = true;
    frame.printedAt = printedAt;
    AddStandardFrame(builder, frame);

    TableStyle style;
    style.cell = ValueStyle(7.5);
    style.head = LabelStyle(7.5);
    ReportTable table(builder,
                      {{QStringLiteral("Cliente"), 5.2, Qt::AlignLeft, true},
                       {QStringLiteral("Documento"), 1.8},
                       {QStringLiteral("Emissão"), 1.3, Qt::AlignCenter},
                       {QStringLiteral("Vencimento"), 1.3, Qt::AlignCenter},
                       {QStringLiteral("Atraso"), 0.9, Qt::AlignRight},
                       {QStringLiteral("Valor"), 1.5, Qt::AlignRight}},
                      style);
    // Sums VALOR over every row. A value that does not convert counts as 0.
    double total = 0;
    for (int row = 0; row < titles.size(); ++row) {
        const double value = titles.value(row, QStringLiteral("VALOR")).toDouble();
        const QVariant atraso = titles.value(row, QStringLiteral("Atraso"));
        total += value;
        table.addRow({titles.value(row, QStringLiteral("RAZAO")).toString(),
                      titles.value(row, QStringLiteral("NUMERO")).toString(),
                      titles.value(row, QStringLiteral("EMISSAO")).toString(),
                      titles.value(row, QStringLiteral("VENCIMENTO")).toString(),
                      atraso.isNull() ? QString() : QString::number(atraso.toInt()),
                      FormatNumber(2, true, false, value)},
                     row % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::transparent));
    }
    table.end();
    builder.addBand(34, [&](Band& band) {
        const double w = band.width();
        band.line(QPointF(0, 2), QPointF(w, 2), Qt::black, 0.8);
        const TextStyle label = LabelStyle(8.5).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        const TextStyle value = ValueStyle(8.5).withBold().withAlign(Qt::AlignRight | Qt::AlignVCenter);
        // Labels sit in 150 points ending at w-100. Values fill the last 95 points, which leaves a
        // 5-point gap.
        band.text(QRectF(w - 250, 6, 150, 12), QStringLiteral("Valor Total:"), label);
        band.text(QRectF(w - 95, 6, 95, 12), FormatNumber(2, true, false, total), value);
        band.text(QRectF(w - 250, 19, 150, 12), QStringLiteral("Total de Documentos:"), label);
        // Counts rows, not distinct documents.
        band.text(QRectF(w - 95, 19, 95, 12), QString::number(titles.size()), value);
    });
    return builder.finish();
}

} // namespace reports
