// repcli order print: an order on a printer through the print path of the windows, so that a
// support engineer can try a representative's printer without them.
#include "Command.h"
#include "OrderPdfCommand.h"
#include "common/AppContext.h"
#include "orders/OrderDocument.h"
#include "reports/print/ReportPrinting.h"
#include "store/CompanyContext.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QPageRanges>
#include <QPrinter>
#include <cstdlib>

namespace {

const char* const kOrderPrintUsage = "  repcli order print ID [--printer NOME] [--pages 2-3] [--copies N] "
                                     "[--layout 0|1] [--timeout SEGUNDOS]\n"
                                     "                        --app-dir PASTA";

// Joins the printed page numbers for the report. For example, {2, 3} gives "2, 3", and an empty
// list gives an empty string.
QString PageList(const QList<int>& pages)
{
    QStringList list;
    for (int page : pages)
        list << QString::number(page);
    return list.join(QStringLiteral(", "));
}

int runOrderPrint(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& positional = options.positional();
    QString dir = options.value(QStringLiteral("app-dir"));
    if (dir.isEmpty())
        dir = qEnvironmentVariable("REP_APP_DIR");
    bool ok = false;
    const qint64 id = positional.value(1).toLongLong(&ok);
    if (positional.size() != 2 || !ok || dir.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromUtf8(kOrderPrintUsage));
    // The default is one copy. Text that is not a number, and values outside 1 to 999 such as "0"
    // or "1000", stop with a usage error.
    int copies = 1;
    if (options.has(QStringLiteral("copies"))) {
        copies = options.value(QStringLiteral("copies")).toInt(&ok);
        if (!ok || copies < 1 || copies > 999)
            return repcli::usageError(QStringLiteral("--copies: um número de 1 a 999"));
    }
    QPageRanges ranges;
    if (options.has(QStringLiteral("pages"))) {
        // QPageRanges::fromString returns an empty set for text it cannot parse, so an empty
        // result means the text was invalid.
        ranges = QPageRanges::fromString(options.value(QStringLiteral("pages")));
        if (ranges.isEmpty())
            return repcli::usageError(QStringLiteral("--pages: páginas como 2-3 ou 1,4"));
    }
    // The default wait for the printer lookup can be replaced by --timeout in seconds. For
    // example, 2.5 becomes 2500 ms.
    auto limit = reports::kPrinterLookupLimit;
    if (options.has(QStringLiteral("timeout"))) {
        const double seconds = options.value(QStringLiteral("timeout")).toDouble(&ok);
        if (!ok || seconds <= 0)
            return repcli::usageError(QStringLiteral("--timeout: segundos maiores que zero"));
        limit = std::chrono::milliseconds(qint64(seconds * 1000));
    }
    const QString database = QDir(dir).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFileInfo(database).isFile())
        return repcli::usageError(QStringLiteral("arquivo não encontrado: ") + database);

    // The document is declared outside the try, so it outlives the database connection, which
    // closes when the try block ends and before any printer work.
    reports::ReportDocument document;
    try {
        store::Database db = store::Database::open(database, store::Database::OpenMode::ReadOnly);
        AppContext context;
        LoadCompanyContext(db, context);
        const std::optional<int> chosen = OrderLayoutOption(options, context.OrderLayout);
        if (!chosen)
            return 2;
        const int layout = *chosen;
        const std::optional<OrderReportData> data = LoadOrderReportData(db, id);
        // No data means the id matched no order.
        if (!data) {
            repcli::err() << QStringLiteral("Pedido não foi localizado!") << Qt::endl;
            return 1;
        }
        document = BuildOrderDocument(*data, layout, reports::ReportCompany::FromApp(context));
    } catch (const store::DbError& e) {
        repcli::err() << QStringLiteral("Erro na base de dados: ") << e.message() << Qt::endl;
        return 1;
    }

    // The printer name is empty when --printer is absent. The document's orientation and title go
    // to the lookup along with it.
    const auto lookup = reports::PrinterLookup::Start(
        {options.value(QStringLiteral("printer")), document.orientation, document.title});
    // Both streams are flushed by hand because std::_Exit ends the process without running
    // destructors or flushing buffered output.
    if (!lookup->wait(limit)) {
        repcli::err() << reports::NoAnswerText(limit) << Qt::endl;
        repcli::err().flush();
        repcli::out().flush();
        // The lookup's thread is still inside the print system: leave without tearing Qt down
        // under it.
        std::_Exit(1);
    }
    const reports::PrinterList& list = lookup->result();
    // When no printer is found, the result carries a readable problem text instead of a printer.
    if (list.noPrinter) {
        repcli::err() << list.problem << Qt::endl;
        return 1;
    }
    QPrinter& printer = *list.printer;
    printer.setCopyCount(copies);
    // The page range is set only for --pages; otherwise the printer keeps its own range setting.
    if (!ranges.isEmpty()) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(ranges);
    }
    const reports::PrintOutcome outcome = reports::PrintReport(document, printer, reports::PrintScope::Job);
    // The printer and paper lines are written even when printing fails, so the output shows which
    // printer was tried. The stdout buffer is flushed before the error so the two streams appear
    // in order.
    repcli::out() << QStringLiteral("impressora: ") << outcome.printerName << '\n'
                  << QStringLiteral("papel: ") << reports::DescribePage(printer, outcome.placement) << '\n';
    if (!outcome.ok) {
        repcli::out().flush();
        repcli::err() << outcome.error << Qt::endl;
        return 1;
    }
    // Shows the pages actually sent against the document's total, for example "páginas: 2, 3 (de
    // 4)".
    repcli::out() << QStringLiteral("páginas: ") << PageList(outcome.pages) << QStringLiteral(" (de ")
                  << document.pageCount() << ")\n"
                  << QStringLiteral("cópias: ") << outcome.copies << Qt::endl;
    return 0;
}

const repcli::SubcommandRegistration print{
    {"order", "print", QString::fromUtf8(kOrderPrintUsage), runOrderPrint}};

} // namespace
