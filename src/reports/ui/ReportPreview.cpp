#include "ReportPreview.h"

#include "reports/ReportDocument.h"

#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace reports {

void SetUpPrinter(const ReportDocument& document, QPrinter& printer)
{
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), document.orientation, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(document.title);
}

void PrintReport(const ReportDocument& document, QPrinter& printer)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return;
    const double k = printer.resolution() / 72.0;
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        PaintPage(document, page, painter, k);
    }
    painter.end();
}

void PreviewReport(const ReportDocument& document, QWidget* parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(document, printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    dialog.setWindowTitle(document.title.isEmpty() ? QStringLiteral("Visualização") : document.title);
    dialog.setWindowFlag(Qt::WindowMaximizeButtonHint);
    dialog.resize(980, 760);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&document](QPrinter* target) { PrintReport(document, *target); });
    dialog.exec();
}

} // namespace reports
