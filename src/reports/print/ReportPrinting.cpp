/*
 * Prepares printers for a laid-out report and paints its pages onto them. PrinterLookup::Start
 * runs LookUp on a detached thread that shares a State with the returned handle. The caller polls
 * ready() or wait() and reads result() once done. Dropping the handle sets the abandoned flag,
 * which the thread checks before it makes a printer. LookUp goes through PrepareForDocument and
 * PrintReport through SetOrientation, so each printer is asked for the report's orientation and a
 * refusal is reported. Print system failures are read back through LastPrintSystemAnswer, which
 * asks the loaded CUPS library for its last status on the calling thread.
 */
#include "ReportPrinting.h"

#include "reports/ReportDocument.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#include <dlfcn.h>
#endif

// Print problems are logged as warnings and finished jobs as info lines under this category.
Q_LOGGING_CATEGORY(lcPrint, "rep.reports.print")

namespace reports {

namespace {

// Asks for the orientation and checks that the printer took it. A printer may refuse a layout
// whose margins do not suit the turned page: then the margins go to half an inch, which any
// printer takes.
bool SetOrientation(QPrinter& printer, QPageLayout::Orientation orientation)
{
    // Both the return value and the resulting layout must show the new orientation before the
    // current margins are kept.
    if (printer.setPageOrientation(orientation) && printer.pageLayout().orientation() == orientation)
        return true;
    // The paper comes from the current layout; only the orientation and the margins, given in
    // points, change.
    const QPageLayout current = printer.pageLayout();
    printer.setPageLayout(
        QPageLayout(current.pageSize(), orientation, QMarginsF(36, 36, 36, 36), QPageLayout::Point));
    // False means the printer took neither layout; PrintReport then turns the pages when painting.
    return printer.pageLayout().orientation() == orientation;
}

QString PrinterLabel(const QPrinter& printer)
{
    // For PDF output the file name identifies the target in messages and logs; otherwise the queue
    // name does.
    return printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
}

QString Millimetres(double value)
{
    // One decimal with the Brazilian decimal comma, e.g. 4.233 gives "4,2".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(value, 'f', 1);
}

// Runs on the lookup thread, where each QPrinterInfo call may block on the print system. The
// answer is read right after availablePrinterNames, so it belongs to that call; an empty list is
// only explained as a broken print system when that answer says so.
PrinterList LookUp(const PrinterRequest& request, const std::function<bool()>& abandoned)
{
    PrinterList list;
    list.printers = QPrinterInfo::availablePrinterNames();
    const PrintSystemAnswer answer = LastPrintSystemAnswer();
    // Nobody waits any more (the window gave up and may be gone, with the application): stop
    // before making printers.
    if (abandoned())
        return list;
    list.defaultPrinter = QPrinterInfo::defaultPrinterName();
    if (abandoned())
        return list;
    // Choice of printer: the named one, else the default, else the first installed. E.g. no name,
    // no default and printers "A" and "B" gives "A".
    QString name = request.printerName.isEmpty() ? list.defaultPrinter : request.printerName;
    if (name.isEmpty() && !list.printers.isEmpty())
        name = list.printers.first();
    if (list.printers.isEmpty()) {
        list.noPrinter = true;
        // An empty list from a print system that answered means no printer; one that could not be
        // reached is another matter.
        list.problem =
            answer.unavailable()
                ? QStringLiteral("O sistema de impressão não está funcionando (%1).").arg(answer.reason)
                : QStringLiteral("Não há impressora instalada neste computador.");
    } else if (!list.printers.contains(name)) {
        // A named printer that is not installed is handled like having none: the PDF design page
        // is used and the message lists the installed printers.
        list.noPrinter = true;
        list.problem = QStringLiteral("A impressora \"%1\" não está instalada neste computador. Impressoras "
                                      "instaladas: %2.")
                           .arg(name, list.printers.join(QStringLiteral(", ")));
    }
    if (list.noPrinter) {
        // The design page, so that the preview shows the report as its PDF.
        list.printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
        list.printer->setOutputFormat(QPrinter::PdfFormat);
        list.printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), request.orientation, QMarginsF()));
    } else {
        // HighResolution works at the device resolution, which PrintReport turns into dots per
        // point.
        list.printer = std::make_shared<QPrinter>(QPrinterInfo::printerInfo(name), QPrinter::HighResolution);
    }
    // The PDF printer also passes here; only native printers get tray paper and minimum margins,
    // but both get the title and orientation.
    PrepareForDocument(*list.printer, request.orientation, request.title);
    return list;
}

} // namespace

bool PrepareForDocument(QPrinter& printer, QPageLayout::Orientation orientation, const QString& title)
{
    // With full-page mode off, painting coordinates start at the printable area that PrintReport
    // measures with pageRect.
    printer.setFullPage(false);
    printer.setDocName(title);
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        // A new QPrinter starts on A4 whatever the queue holds; the queue's own paper is what is
        // in its tray.
        const QPageSize paper = QPrinterInfo(printer).defaultPageSize();
        if (paper.isValid())
            printer.setPageSize(paper);
        // The layout is read after the paper is set, so the minimum margins are those of that
        // paper; the orientation comes last on top of both.
        const QPageLayout layout = printer.pageLayout();
        printer.setPageMargins(layout.minimumMargins(), layout.units());
    }
    return SetOrientation(printer, orientation);
}

// Builds the list of pages to paint, repeating them for copies when the printer cannot make them
// itself, then paints each into one placement computed from the document's page size and the
// printable area.
PrintOutcome PrintReport(const ReportDocument& document, QPrinter& printer, PrintScope scope)
{
    PrintOutcome outcome;
    outcome.printerName = PrinterLabel(printer);
    printer.setFullPage(false);
    outcome.orientationOk = SetOrientation(printer, document.orientation);
    if (!outcome.orientationOk)
        qCWarning(lcPrint) << "printer" << outcome.printerName << "kept" << printer.pageLayout().orientation()
                           << "for a report of orientation" << document.orientation << ": pages turned";

    // A preview ignores range, order and copies left on the printer by an earlier print dialog.
    const bool job = scope == PrintScope::Job;
    const int count = document.pageCount();
    QList<int> pages;
    // Ranges count only when the dialog chose PageRange; an empty range list means all pages.
    const bool range = job && printer.printRange() == QPrinter::PageRange && !printer.pageRanges().isEmpty();
    for (int page = 1; page <= count; ++page)
        if (!range || printer.pageRanges().contains(page))
            pages << page;
    // E.g. a range of 5-6 for a 3-page document leaves nothing; the error gives both, and the
    // printer is never begun.
    if (pages.isEmpty()) {
        outcome.error =
            QStringLiteral("As páginas escolhidas (%1) não estão no documento, que tem %2 página(s).")
                .arg(printer.pageRanges().toString())
                .arg(count);
        return outcome;
    }
    if (job && printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());
    // A copy count below 1 is treated as one copy.
    outcome.copies = job ? std::max(1, printer.copyCount()) : 1;
    // Printers that make their copies themselves get each page once.
    const int painted = job && !printer.supportsMultipleCopies() ? outcome.copies : 1;
    const QList<int> once = pages;
    pages.clear();
    // Pages 1-3 painted twice: collated gives 1 2 3 1 2 3, uncollated 1 1 2 2 3 3.
    if (printer.collateCopies()) {
        for (int copy = 0; copy < painted; ++copy)
            pages << once;
    } else {
        for (int page : once)
            for (int copy = 0; copy < painted; ++copy)
                pages << page;
    }

    QPainter painter;
    // The job could not be opened; the print system's reason, when it gave one, is added for the
    // user.
    if (!painter.begin(&printer)) {
        const QString reason = PrintSystemError();
        outcome.error =
            QStringLiteral("Não foi possível começar a impressão em %1.").arg(outcome.printerName);
        if (!reason.isEmpty())
            outcome.error += QStringLiteral("\n\nMotivo informado pelo sistema de impressão: %1").arg(reason);
        qCWarning(lcPrint).noquote() << "print on" << outcome.printerName << "not started:" << reason;
        return outcome;
    }
    // Printer dots per point (1/72 inch): 600 dpi gives 8.33.
    const double dotsPerPoint = printer.resolution() / 72.0;
    // The printable area moved to the origin, matching the painter's origin with full-page mode
    // off.
    const QRectF printable(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    // One placement for every page, kept in the outcome so DescribePage can report it.
    outcome.placement = PagePlacement::Fit(document.pageSize(), printable, dotsPerPoint);
    bool ok = true;
    // Stops at the first page the printer refuses to start; no newPage comes before the first
    // page.
    for (qsizetype i = 0; i < pages.size() && ok; ++i) {
        if (i > 0)
            ok = printer.newPage();
        if (ok)
            PaintPlacedPage(document, pages[i] - 1, painter, dotsPerPoint, outcome.placement);
    }
    // end() is called even after a failed page, releasing the painter; its result joins ok.
    ok = painter.end() && ok;
    // Qt's CUPS engine hands the job over inside end() and drops the answer; the print system keeps
    // it for this thread.
    const QString reason =
        job && printer.outputFormat() == QPrinter::NativeFormat ? PrintSystemError() : QString();
    // Failure when a page or end() failed, the print system gave a failing answer, or the printer
    // reports error or aborted.
    if (!ok || !reason.isEmpty() || printer.printerState() == QPrinter::Error ||
        printer.printerState() == QPrinter::Aborted) {
        outcome.error = QStringLiteral("A impressão em %1 não foi concluída.").arg(outcome.printerName);
        if (!reason.isEmpty())
            outcome.error += QStringLiteral("\n\nMotivo informado pelo sistema de impressão: %1").arg(reason);
        qCWarning(lcPrint).noquote() << "print job of" << document.title << "on" << outcome.printerName
                                     << "refused:"
                                     << (reason.isEmpty() ? QStringLiteral("no reason given") : reason);
        return outcome;
    }
    // pages is recorded only on success; a failed outcome keeps an empty list.
    outcome.pages = pages;
    outcome.ok = true;
    if (job)
        qCInfo(lcPrint).noquote() << "printed" << document.title << "on" << outcome.printerName << "pages"
                                  << pages.size() << "copies" << outcome.copies;
    return outcome;
}

// E.g. A4 with 4.233 mm on every side at scale 0.97: "A4 (210,0 x 297,0 mm), margens de 4,2 mm,
// página reduzida a 97 %".
QString DescribePage(const QPrinter& printer, const PagePlacement& placement)
{
    const QPageLayout layout = printer.pageLayout();
    const QSizeF paper = layout.pageSize().size(QPageSize::Millimeter);
    const QMarginsF m = layout.marginsPoints();
    // Millimetres per point: 25.4 mm per inch over 72 points.
    const double mm = 25.4 / 72;
    QString margins;
    // One figure when all four sides are equal, "sem margens" when it is zero; otherwise the four
    // in left, top, right, bottom order.
    if (qFuzzyCompare(m.left(), m.right()) && qFuzzyCompare(m.top(), m.bottom()) &&
        qFuzzyCompare(m.left(), m.top()))
        margins = m.left() == 0 ? QStringLiteral("sem margens")
                                : QStringLiteral("margens de %1 mm").arg(Millimetres(m.left() * mm));
    else
        margins = QStringLiteral("margens de %1, %2, %3 e %4 mm (esq., sup., dir., inf.)")
                      .arg(Millimetres(m.left() * mm), Millimetres(m.top() * mm), Millimetres(m.right() * mm),
                           Millimetres(m.bottom() * mm));
    // Below 0.9995 the page counts as reduced; the percentage is rounded to a whole number.
    QString scale = placement.scale < 0.9995
                        ? QStringLiteral("página reduzida a %1 %").arg(qRound(placement.scale * 100))
                        : QStringLiteral("tamanho real");
    // turned marks pages rotated because the printer kept another orientation.
    if (placement.turned)
        scale += QStringLiteral(", girada");
    return QStringLiteral("%1 (%2 x %3 mm), %4, %5")
        .arg(layout.pageSize().name(), Millimetres(paper.width()), Millimetres(paper.height()), margins,
             scale);
}

PrintSystemAnswer LastPrintSystemAnswer()
{
    // On other systems nothing is read and status stays 0, which neither failed() nor
    // unavailable() counts.
    PrintSystemAnswer answer;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // Only when Qt's CUPS support has loaded the library: then its last answer is the one asked for.
    void* library = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return answer;
    using StatusFunction = int (*)();
    using TextFunction = const char* (*)();
    const auto status = reinterpret_cast<StatusFunction>(dlsym(library, "cupsLastError"));
    const auto text = reinterpret_cast<TextFunction>(dlsym(library, "cupsLastErrorString"));
    // Both symbols are needed; without them status stays 0.
    if (status && text) {
        answer.status = status();
        const char* reason = text();
        // An empty text falls back to the hex code, e.g. status 1030 gives "código 0x0406".
        answer.reason = reason && *reason
                            ? QString::fromLocal8Bit(reason)
                            : QStringLiteral("código 0x%1").arg(answer.status, 4, 16, QChar(u'0'));
    }
    dlclose(library);
#endif
    return answer;
}

QString PrintSystemError()
{
    const PrintSystemAnswer answer = LastPrintSystemAnswer();
    // Empty both when there was no answer and when the last answer was not a failure.
    return answer.failed() ? answer.reason : QString();
}

// Shared by the handle and the lookup thread: the mutex guards done and list, changed wakes
// waiters once done is set, and abandoned is atomic because the thread reads it without the mutex.
struct PrinterLookup::State
{
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool done = false;
    std::atomic<bool> abandoned = false;
    PrinterList list;
};

std::shared_ptr<PrinterLookup> PrinterLookup::Start(PrinterRequest request)
{
    auto state = std::make_shared<State>();
    // The lambda holds its own shared_ptr, so State lives until the thread finishes even after the
    // handle is gone; the thread is detached and never joined.
    std::thread([state, request = std::move(request)] {
        PrinterList list = LookUp(request, [&state] { return state->abandoned.load(); });
        {
            const std::lock_guard lock(state->mutex);
            state->list = std::move(list);
            // list and done are set together under the mutex, so a waiter that sees done also sees
            // the whole list.
            state->done = true;
        }
        state->changed.notify_all();
    }).detach();
    return std::make_shared<PrinterLookup>(state);
}

PrinterLookup::~PrinterLookup()
{
    // Only sets the flag; the thread keeps running and checks it between print system calls in
    // LookUp.
    m_state->abandoned = true;
}

bool PrinterLookup::ready() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

bool PrinterLookup::wait(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_state->mutex);
    // The predicate returns at once when done is already set and guards against spurious wakeups;
    // false after the limit.
    return m_state->changed.wait_for(lock, limit, [this] { return m_state->done; });
}

const PrinterList& PrinterLookup::result() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->list;
}

QString NoAnswerText(std::chrono::milliseconds limit)
{
    // Whole seconds, at least 1, plural only above one: 10000 ms gives "10 segundos", 500 ms "1
    // segundo".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit).count();
    return QStringLiteral("O sistema de impressão não respondeu em %1 segundo%2.")
        .arg(std::max<qint64>(seconds, 1))
        .arg(seconds > 1 ? QStringLiteral("s") : QString());
}

QString PdfFileNameForTitle(const QString& title)
{
    QString name;
    for (const QChar c : title) {
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            name += u'-';
        else
            name += c;
    }
    name = name.simplified();
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    if (name.isEmpty())
        name = QStringLiteral("Relatório");
    return name + QStringLiteral(".pdf");
}

} // namespace reports
