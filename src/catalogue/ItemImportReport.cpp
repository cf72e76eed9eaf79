/*
 * Builds the printable list of an import's refused lines. It adds the standard frame with its
 * title, company and print time, then a band showing the file's path, then a two-column table of
 * line number and reason. Rows alternate between transparent and light grey, starting transparent.
 */
#include "ItemImportReport.h"

#include "reports/ReportTable.h"

namespace catalogue {

reports::ReportDocument ImportErrorsReport(const QList<RejectedLine>& rejected, const QString& path,
                                           const reports::ReportCompany& company, const QDateTime& printedAt)
{
    using namespace reports;
    ReportBuilder builder(
        PageSetup(QPageLayout::Portrait, QStringLiteral("Relatório de Erros na Importação ")));
    FrameOptions frame;
    frame.title = QStringLiteral("Lista de Erros da Importação");
    frame.company = company;
    frame.printedAt = printedAt;
    AddStandardFrame(builder, frame);
    builder.addBand(18, [path](Band& band) {
        band.text(QRectF(0, 2, 110, 12), QStringLiteral("Caminho do Arquivo : "), LabelStyle(8.5));
        band.text(QRectF(110, 2, band.width() - 110, 12), path, ValueStyle(8.5));
    });
    TableStyle style;
    style.cell = ValueStyle(8);
    style.head = LabelStyle(8);
    ReportTable table(
        builder,
        {{QStringLiteral("Linha"), 0.8, Qt::AlignRight}, {QStringLiteral("Erro"), 9, Qt::AlignLeft, true}},
        style);
    // Rows print in the order given, and each odd index gets the grey shade.
    for (int i = 0; i < rejected.size(); ++i)
        table.addRow({QString::number(rejected[i].linha), rejected[i].erro},
                     i % 2 ? QColor(0xf2, 0xf2, 0xf2) : QColor(Qt::transparent));
    table.end();
    return builder.finish();
}

} // namespace catalogue
