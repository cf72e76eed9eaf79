#pragma once

#include <QDialog>
#include <QString>
#include <chrono>
#include <memory>

class QAction;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QStackedWidget;
class QTimer;

// Preview and printing of a laid-out report (see reports/ReportBuilder.h). Typical use:
//
//   reports::ReportDocument document = BuildMyReport(rows);
//   reports::PreviewReport(document, this);   // modal; the user prints from it
//
// The printers are looked up on a thread of their own while the window shows "Procurando as
// impressoras..."; the pages are then shown as the default printer will print them (its paper,
// its margins, the report scaled down to fit where needed). Without a printer, or when the print
// system does not answer, "Imprimir" says so and offers to save the PDF in the PDF folder.

namespace reports {

class PrinterLookup;
class ReportDocument;

struct PreviewOptions
{
    QString pdfPath; // where the PDF is saved when there is no printer; blank: the title's name in PdfDir
    std::chrono::milliseconds lookupLimit{10000};
};

// Shows the pages in a modal preview (zoom, page navigation, printing).
void PreviewReport(const ReportDocument& document, QWidget* parent = nullptr,
                   const PreviewOptions& options = {});

class ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(const ReportDocument& document, const PreviewOptions& options,
                        QWidget* parent = nullptr);
    ~ReportPreviewDialog() override;

    // The page view once the printers are known (null before).
    QPrintPreviewWidget* preview() const { return m_preview; }
    // The printer the pages are shown and printed on (null before the printers are known).
    QPrinter* printer() const;
    // The status line: the printer, its paper and margins, or why there is nothing to print on.
    QString status() const;
    // True once the printers are known or the wait for them has been given up.
    bool settled() const { return m_settled; }

    // What "Imprimir" does: the print dialog, then the job; or the message when there is no printer.
    void print();

signals:
    void settledChanged();

private:
    void poll();
    void showPages();
    void offerPdf(const QString& reason);
    void updatePageLabel();

    const ReportDocument& m_document;
    PreviewOptions m_options;
    std::shared_ptr<PrinterLookup> m_lookup;
    std::shared_ptr<QPrinter> m_printer;
    QString m_noPrinterReason;
    bool m_settled = false;
    std::chrono::steady_clock::time_point m_started;
    QTimer* m_poll = nullptr;
    QStackedWidget* m_stack = nullptr;
    QLabel* m_waiting = nullptr;
    QPrintPreviewWidget* m_preview = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_pageLabel = nullptr;
    QAction* m_printAction = nullptr;
    QList<QAction*> m_viewActions;
};

} // namespace reports
