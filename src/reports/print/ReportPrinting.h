#pragma once

#include "reports/PagePlacement.h"

#include <QList>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>

class QPrinter;

// Printing of a laid-out report on a real printer, shared by the preview window and the support
// command line. Typical use:
//
//   auto lookup = reports::PrinterLookup::Start({name, document.orientation, document.title});
//   if (lookup->wait(reports::kPrinterLookupLimit) && lookup->result().printer) {
//       reports::PrintOutcome outcome = reports::PrintReport(document, *lookup->result().printer);
//       if (!outcome.ok) show(outcome.error);
//   }

namespace reports {

class ReportDocument;

// How long the windows and the command line wait for the print system to answer.
inline constexpr std::chrono::milliseconds kPrinterLookupLimit{10000};

// Makes a printer ready for a report: the paper the printer holds by default, the printer's
// minimum margins, the printable area used as is (no full-page mode) and the report's
// orientation. False when the printer refused the orientation (the page is then turned when
// painted, see PagePlacement).
bool PrepareForDocument(QPrinter& printer, QPageLayout::Orientation orientation, const QString& title);

enum class PrintScope
{
    Job,     // a real job: the page range, copies and page order chosen for the printer are honoured
    Preview, // every page once
};

struct PrintOutcome
{
    bool ok = false;
    QString printerName;       // the queue, or the output file of a PDF printer
    QList<int> pages;          // the document's pages sent, in order (1-based), once per copy painted here
    int copies = 1;            // copies asked for
    bool orientationOk = true; // false: the printer kept another orientation and the pages were turned
    PagePlacement placement;   // where the pages landed (all pages share it)
    QString error;             // Portuguese; carries the print system's reason when it gave one
};

// Paints the document on the printer, each page placed into the printable area of the printer's
// page (never clipped, never enlarged). A job the print system refuses comes back with ok false,
// its reason and a log line.
PrintOutcome PrintReport(const ReportDocument& document, QPrinter& printer,
                         PrintScope scope = PrintScope::Job);

// Paper, margins and placement of a printer, for a status line: "A4 (210 x 297 mm), margens 4,2 mm,
// página a 97 %".
QString DescribePage(const QPrinter& printer, const PagePlacement& placement);

// The last answer of the print system to this thread (its IPP status), with its reason in its
// own words; status 0 when there was none.
struct PrintSystemAnswer
{
    int status = 0;
    QString reason;
    bool failed() const { return status >= 0x0400; }      // a refusal or an error
    bool unavailable() const { return status >= 0x0500; } // the print system itself is not working
};
PrintSystemAnswer LastPrintSystemAnswer();

// The reason of the last answer when it was a failure, else empty.
QString PrintSystemError();

// What the print system said about its printers.
struct PrinterList
{
    QStringList printers;
    QString defaultPrinter;
    // The printer asked for (the default when none was named) prepared for the document; with no
    // printer installed, a PDF printer of the design page so that the preview still shows it.
    std::shared_ptr<QPrinter> printer;
    bool noPrinter = false; // nothing to print on: printers empty or the one named missing
    QString problem;        // Portuguese, when noPrinter: why
};

struct PrinterRequest
{
    QString printerName; // blank: the default printer
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QString title;
};

// Looks the printers up on a thread of its own: each call to the print system may wait a long
// time when it does not answer, and the caller must stay responsive and give up after a limit.
// The thread keeps its own reference to the lookup, so giving up never waits for it.
class PrinterLookup
{
public:
    static std::shared_ptr<PrinterLookup> Start(PrinterRequest request);

    bool ready() const;
    // Waits for the lookup up to `limit`; true when it is done.
    bool wait(std::chrono::milliseconds limit) const;
    // The result; only once ready().
    const PrinterList& result() const;

    struct State;
    explicit PrinterLookup(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    ~PrinterLookup(); // marks the lookup abandoned: its thread makes no printer after that
    PrinterLookup(const PrinterLookup&) = delete;
    PrinterLookup& operator=(const PrinterLookup&) = delete;

private:
    std::shared_ptr<State> m_state;
};

// "O sistema de impressão não respondeu em 10 segundos." for a lookup given up after `limit`.
QString NoAnswerText(std::chrono::milliseconds limit);

// A file name for a report's PDF made of its title, without the characters file systems refuse:
// "Pedido de Venda nº- 000001.pdf".
QString PdfFileNameForTitle(const QString& title);

} // namespace reports
