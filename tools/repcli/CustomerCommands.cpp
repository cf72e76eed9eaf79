/*
 * Registers the customers command, which runs the customer list's search against the folder's
 * database, opened read-only, and prints the rows as tab-separated text. Options are checked
 * before any database work: the kind must be J or F, days must parse as an integer and today must
 * be an ISO date. Each check fails with a usage error. The filters, the seller restriction read
 * from the database and the reference date build a search whose query loads the rows. A search by
 * last purchase is then re-sorted. An empty result still exits 0, with a note on stderr.
 */
#include "Command.h"
#include "catalogue/CustomerSearch.h"
#include "common/AppContext.h"

#include <QDir>
#include <QFileInfo>
#include <charconv>

namespace {

const char* const kCustomersUsage =
    "  repcli customers --app-dir PASTA [--code C] [--words W] [--fantasia W] [--city W] [--seller V]\n"
    "                   [--kind J|F] [--doc D] [--days N] [--today AAAA-MM-DD]";

// The shortest text that reads back as the same double.
QString shortest(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}

// An absent value becomes an empty column, so every row keeps its thirteen tab-separated fields.
QString optionalNumber(const std::optional<double>& value)
{
    return value ? shortest(*value) : QString();
}

// Prints the search result as the list shows it: one tab-separated line per customer under a header
// of the columns, numbers with a decimal point.
int runCustomers(const QStringList& args)
{
    const repcli::Options options(args);
    const QString appDir = options.value(QStringLiteral("app-dir"));
    if (appDir.isEmpty() || !options.positional().isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + kCustomersUsage);
    AppContext context;
    context.SetAppDir(appDir);
    if (!QFileInfo::exists(context.DatabasePath())) {
        repcli::err() << "Arquivo de dados não encontrado: "
                      << QDir::toNativeSeparators(context.DatabasePath()) << Qt::endl;
        return 1;
    }
    // Upper-casing lets "j" and "f" pass the check below.
    const QString kind = options.value(QStringLiteral("kind")).toUpper();
    if (!kind.isEmpty() && kind != "J" && kind != "F")
        return repcli::usageError(QStringLiteral("--kind: use J (Jurídica) ou F (Física)"));
    const QString days = options.value(QStringLiteral("days"));
    // An empty --days is accepted as it is. Otherwise toInt only checks that the text parses, and
    // the text itself is what goes into the filters.
    bool daysOk = days.isEmpty();
    if (!daysOk)
        days.toInt(&daysOk);
    if (!daysOk)
        return repcli::usageError(QStringLiteral("--days: informe um número de dias"));
    // --today replaces the current date as the reference the search is built with, so a fixed date
    // gives repeatable output.
    QDate today = QDate::currentDate();
    if (options.has(QStringLiteral("today"))) {
        today = QDate::fromString(options.value(QStringLiteral("today")), Qt::ISODate);
        if (!today.isValid())
            return repcli::usageError(QStringLiteral("--today: use AAAA-MM-DD"));
    }

    CustomerFilters filters;
    filters.code = options.value(QStringLiteral("code"));
    filters.razao = options.value(QStringLiteral("words"));
    filters.fantasia = options.value(QStringLiteral("fantasia"));
    filters.cidade = options.value(QStringLiteral("city"));
    filters.vendedor = options.value(QStringLiteral("seller"));
    // J and F map to the full labels; any other value can only be empty here, because the kind was
    // validated above.
    filters.fisicaJuridica = kind == "J"   ? QStringLiteral("Jurídica")
                             : kind == "F" ? QStringLiteral("Física")
                                           : "";
    filters.documento = options.value(QStringLiteral("doc"));
    filters.days = days;
    try {
        store::Database db =
            store::Database::open(context.DatabasePath(), store::Database::OpenMode::ReadOnly);
        const CustomerSearch search = BuildCustomerSearch(filters, store::ReadSellerRestriction(db), today);
        std::vector<CustomerListRow> rows = LoadCustomerList(db, search.query);
        // Only the last-purchase search is re-sorted here; other searches keep the order the query
        // returned.
        if (search.byLastPurchase)
            SortCustomerList(rows, CustomerOrder::UltimaCompra);
        repcli::out()
            << "CODIGO\tRAZAO\tDOCUMENTOS\tATRASADOS\tTOTALABERTO\tLIMITE\tDISPONIVEL\tULTIMACOMPRA\tVALOR\t"
               "CIDADE\tTELEFONE1\tESTADO\tEMAIL"
            << Qt::endl;
        for (const CustomerListRow& r : rows)
            repcli::out() << QStringList{r.CODIGO,
                                         r.RAZAO,
                                         QString::number(r.DOCUMENTOS),
                                         QString::number(r.ATRASADOS),
                                         shortest(r.TOTALABERTO),
                                         optionalNumber(r.LIMITE),
                                         shortest(r.DISPONIVEL),
                                         r.ULTIMACOMPRA,
                                         optionalNumber(r.VALOR),
                                         r.CIDADE,
                                         r.TELEFONE1,
                                         r.ESTADO,
                                         r.EMAIL}
                                 .join(u'\t')
                          << Qt::endl;
        // The header line was printed before this check, so it appears on stdout even when no
        // customer matched.
        if (rows.empty())
            repcli::err() << "Nenhum cliente encontrado." << Qt::endl;
        return 0;
    } catch (const store::DbError& e) {
        repcli::err() << "Erro no banco de dados: " << e.message() << Qt::endl;
        return 1;
    }
}

const repcli::Registration customers{{"customers", kCustomersUsage, runCustomers}};

} // namespace
