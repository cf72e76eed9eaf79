/*
 * A modal preview that waits for a background printer lookup, then shows the report's pages as
 * that printer would print them. The constructor starts PrinterLookup and a 20 ms timer. poll
 * either takes the lookup's printer and calls showPages, or, past lookupLimit, gives up and offers
 * a PDF. View actions stay disabled until showPages, while Imprimir is enabled once the dialog is
 * settled. print opens the print dialog on the same printer and sends the job, or offers the PDF
 * when there is nothing to print on.
 */
#include "ReportPreview.h"

#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportDocument.h"
#include "reports/print/ReportPrinting.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace reports {

namespace {

QIcon PreviewIcon(const char* name)
{
    // The pictures of Qt's own print preview, built into its print support library.
    const QString prefix =
        QStringLiteral(":/qt-project.org/dialogs/qprintpreviewdialog/images/") + QLatin1String(name);
    // The theme icon, with Qt's built-in preview pictures added at 24 and 32 pixels.
    QIcon icon = QIcon::fromTheme(QLatin1String(name));
    icon.addFile(prefix + QStringLiteral("-24.png"), QSize(24, 24));
    icon.addFile(prefix + QStringLiteral("-32.png"), QSize(32, 32));
    return icon;
}

} // namespace

ReportPreviewDialog::ReportPreviewDialog(const ReportDocument& document, const PreviewOptions& options,
                                         QWidget* parent)
    : QDialog(parent), m_document(document), m_options(options)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(document.title.isEmpty() ? QStringLiteral("Visualização") : document.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(980, 760);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbVisualizacao"));
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Every view action goes into m_viewActions so all can be enabled together once pages are
    // shown.
    auto add = [&](const char* icon, const QString& text, auto slot) {
        QAction* action = toolbar->addAction(PreviewIcon(icon), text);
        action->setToolTip(text);
        connect(action, &QAction::triggered, this, slot);
        // Some builds of Qt leave pictures out: the button then shows its text.
        if (action->icon().availableSizes().isEmpty())
            qobject_cast<QToolButton*>(toolbar->widgetForAction(action))
                ->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_viewActions << action;
        return action;
    };
    // These slots use m_preview, which exists only after showPages; the actions stay disabled
    // until then.
    add("fit-width", QStringLiteral("Ajustar à largura"), [this] { m_preview->fitToWidth(); });
    add("fit-page", QStringLiteral("Página inteira"), [this] { m_preview->fitInView(); });
    add("zoom-in", QStringLiteral("Ampliar"), [this] { m_preview->zoomIn(); });
    add("zoom-out", QStringLiteral("Reduzir"), [this] { m_preview->zoomOut(); });
    toolbar->addSeparator();
    add("go-first", QStringLiteral("Primeira página"), [this] { m_preview->setCurrentPage(1); });
    add("go-previous", QStringLiteral("Página anterior"),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPagina"));
    m_pageLabel->setContentsMargins(8, 0, 8, 0);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    // Wide enough for four-digit page counts, so the toolbar does not shift while paging.
    m_pageLabel->setMinimumWidth(
        m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("9999 de 9999")) + 16);
    toolbar->addWidget(m_pageLabel);
    add("go-next", QStringLiteral("Próxima página"),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    add("go-last", QStringLiteral("Última página"),
        [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    toolbar->addSeparator();
    // Imprimir is kept out of m_viewActions: it is also enabled when the lookup is given up, to
    // offer the PDF.
    m_printAction = toolbar->addAction(PreviewIcon("print"), QStringLiteral("Imprimir"));
    m_printAction->setObjectName(QStringLiteral("actImprimir"));
    m_printAction->setToolTip(QStringLiteral("Imprimir"));
    connect(m_printAction, &QAction::triggered, this, &ReportPreviewDialog::print);
    qobject_cast<QToolButton*>(toolbar->widgetForAction(m_printAction))
        ->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Nothing can be used before the printer is known.
    for (QAction* action : std::as_const(m_viewActions))
        action->setEnabled(false);
    m_printAction->setEnabled(false);

    m_stack = new QStackedWidget(this);
    m_waiting = new QLabel(QStringLiteral("Procurando as impressoras..."), this);
    m_waiting->setObjectName(QStringLiteral("lblProcurando"));
    m_waiting->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_waiting);

    // Starts with the waiting text; later shows the printer and page, or why there is none.
    m_status = new QLabel(m_waiting->text(), this);
    m_status->setObjectName(QStringLiteral("lblImpressora"));
    m_status->setContentsMargins(6, 2, 6, 2);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_status);

    m_started = std::chrono::steady_clock::now();
    // A blank name asks for the default printer, with the report's orientation and title.
    m_lookup = PrinterLookup::Start({{}, document.orientation, document.title});
    m_poll = new QTimer(this);
    // Checked every 20 ms so the window stays responsive while the lookup thread may block.
    m_poll->setInterval(20);
    connect(m_poll, &QTimer::timeout, this, &ReportPreviewDialog::poll);
    m_poll->start();
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

QPrinter* ReportPreviewDialog::printer() const
{
    return m_printer.get();
}

QString ReportPreviewDialog::status() const
{
    return m_status->text();
}

void ReportPreviewDialog::poll()
{
    // Once ready, the printer (a PDF design printer when none is usable) and the reason for having
    // none are taken before the pages are shown.
    if (m_lookup->ready()) {
        m_poll->stop();
        const PrinterList& list = m_lookup->result();
        m_printer = list.printer;
        m_noPrinterReason = list.noPrinter ? list.problem : QString();
        showPages();
        return;
    }
    // Still within the limit: wait for the next tick.
    if (std::chrono::steady_clock::now() - m_started < m_options.lookupLimit)
        return;
    // Given up: the lookup's thread finishes (or not) on its own.
    m_poll->stop();
    // The reason makes print offer the PDF instead of a print dialog; m_printer stays null here.
    m_noPrinterReason = NoAnswerText(m_options.lookupLimit);
    m_waiting->setText(m_noPrinterReason);
    m_status->setText(m_noPrinterReason);
    m_printAction->setEnabled(true);
    m_settled = true;
    emit settledChanged();
    // Nothing can be shown without the printer: say so now rather than leave an empty window.
    QTimer::singleShot(0, this, [this] { offerPdf(m_noPrinterReason); });
}

void ReportPreviewDialog::showPages()
{
    // Each repaint of the preview goes through PrintReport in Preview scope, so the pages match
    // the printed placement; the status line gets the page description each time unless there is a
    // no-printer reason.
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("pvPaginas"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* target) {
        const PrintOutcome outcome = PrintReport(m_document, *target, PrintScope::Preview);
        if (m_noPrinterReason.isEmpty())
            m_status->setText(QStringLiteral("Impressora: %1 - %2")
                                  .arg(m_printer->printerName(), DescribePage(*target, outcome.placement)));
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::updatePageLabel);
    m_stack->addWidget(m_preview);
    m_stack->setCurrentWidget(m_preview);
    // updatePreview paints the pages now; fitToWidth then sets the first zoom.
    m_preview->updatePreview();
    m_preview->fitToWidth();
    // Written after the paint, so the no-printer reason replaces any page description.
    if (!m_noPrinterReason.isEmpty())
        m_status->setText(m_noPrinterReason);
    for (QAction* action : std::as_const(m_viewActions))
        action->setEnabled(true);
    m_printAction->setEnabled(true);
    updatePageLabel();
    // Settled only after the preview exists, so print finds m_printer set.
    m_settled = true;
    emit settledChanged();
}

void ReportPreviewDialog::updatePageLabel()
{
    if (m_preview)
        m_pageLabel->setText(
            QStringLiteral("%1 de %2").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void ReportPreviewDialog::print()
{
    // Ignored until settled, since m_printer may not be set yet.
    if (!m_settled)
        return;
    // Covers both no usable printer and a lookup given up, when m_printer is null.
    if (!m_noPrinterReason.isEmpty()) {
        offerPdf(m_noPrinterReason);
        return;
    }
    QPrinter& printer = *m_printer;
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    // What a report can honour: a page range, copies and their order; its orientation is its own.
    dialog.setOptions(QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCollateCopies |
                      QAbstractPrintDialog::PrintShowPageSize);
    // Keeps the range inside the document's pages.
    dialog.setMinMax(1, m_document.pageCount());
    // Each dialog opens on all pages, not on the range left on this printer by the last job.
    printer.setPrintRange(QPrinter::AllPages);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Job scope honours the range, copies and order the dialog set on the printer.
    const PrintOutcome outcome = PrintReport(m_document, printer, PrintScope::Job);
    if (!outcome.ok) {
        ShowMessage(MessageKind::Error, outcome.error, DialogButton::Ok, this);
        return;
    }
    // The preview closes only after a successful job; on error it stays open for another try.
    accept();
}

void ReportPreviewDialog::offerPdf(const QString& reason)
{
    // A blank pdfPath gives the title's file name in the app's PDF folder.
    const QString path = m_options.pdfPath.isEmpty()
                             ? QDir(App().PdfDir).absoluteFilePath(PdfFileNameForTitle(m_document.title))
                             : m_options.pdfPath;
    const DialogButton answer = ShowMessage(MessageKind::Confirmation,
                                            QStringLiteral("%1\n\nDeseja gravar o documento em PDF?\n%2")
                                                .arg(reason, QDir::toNativeSeparators(path)),
                                            DialogButton::Yes | DialogButton::No, this);
    if (answer != DialogButton::Yes)
        return;
    // Creates the folder when missing; WritePdf reports its own failures in error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QString error;
    if (!WritePdf(m_document, path, &error)) {
        ShowMessage(MessageKind::Error, error, DialogButton::Ok, this);
        return;
    }
    ShowMessage(MessageKind::Information,
                QStringLiteral("Documento gravado em:\n%1").arg(QDir::toNativeSeparators(path)),
                DialogButton::Ok, this);
}

void PreviewReport(const ReportDocument& document, QWidget* parent, const PreviewOptions& options)
{
    // The dialog keeps a reference to document, which lives for this whole call.
    ReportPreviewDialog dialog(document, options, parent);
    dialog.exec();
}

} // namespace reports
