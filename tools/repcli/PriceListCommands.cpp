/*
 * Implements `pricelist`, which builds a product price list as a PDF from the app's database. It
 * opens the database read-only and loads the company context. It then runs the product search
 * filtered by --search, using customer pricing when --customer names a known customer. Each row's
 * LiquidoST is formatted with two decimals, and the rows become a report of the chosen model,
 * written by reports::WritePdf. It prints the product and page counts.
 */
#include "Command.h"
#include "catalogue/PriceListReports.h"
#include "catalogue/ProductSearch.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "store/CompanyContext.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kPriceListUsage =
    "  repcli pricelist --app-dir PASTA --model N --out ARQUIVO [--search PALAVRAS] [--customer CODIGO]\n"
    "                   [--title TITULO] [--no-price]\n"
    "    N: 0 lista resumida, 1 lista com descrição, 2 fotos 4 x 5, 3 fotos 5 x 7";

// The product search's rows, priced for the customer (list prices without one), as a PDF list.
int runPriceList(const QStringList& args)
{
    const repcli::Options o(args);
    const QString dir = o.value("app-dir");
    const QString out = o.value("out");
    bool ok = false;
    const int model = o.value("model").toInt(&ok);
    // The model must be 0 to 3, matching the four layouts listed in the usage text. Positional
    // words are rejected.
    if (dir.isEmpty() || out.isEmpty() || !ok || model < 0 || model > 3 || !o.positional().isEmpty())
        return repcli::usageError(QString("uso:\n%1").arg(kPriceListUsage));
    AppContext app;
    app.SetAppDir(dir);
    // The database path comes from the app directory, and its absence is reported before any
    // opening is attempted.
    if (!QFileInfo(app.DatabasePath()).isFile())
        return repcli::usageError(QString("banco de dados não encontrado: %1").arg(app.DatabasePath()));
    const QString title = o.value("title", QStringLiteral("Listagem de Produtos"));
    try {
        store::Database db = store::Database::open(app.DatabasePath(), store::Database::OpenMode::ReadOnly);
        // The company context must be loaded before ProductListDocument, which is given app.
        LoadCompanyContext(db, app);
        catalogue::SearchRequest request;
        request.filter.descricao = o.value("search");
        catalogue::SearchPricing pricing = catalogue::ReadSearchPricing(db);
        // An unknown customer code stops the command. A known one adjusts both the search request
        // and the pricing through UseCustomer.
        if (o.has("customer")) {
            const auto customer = catalogue::LookupCustomer(db, o.value("customer"));
            if (!customer) {
                repcli::err() << "repcli: Cliente não localizado." << Qt::endl;
                return 1;
            }
            catalogue::UseCustomer(db, *customer, request, pricing);
        }
        const catalogue::SearchOutcome outcome = catalogue::RunProductSearch(db, request, pricing, false);
        const catalogue::SearchRows& rows = outcome.rows;
        // The price column of each list row comes from that search row's LiquidoST, formatted with
        // two decimals.
        const QList<PriceListRow> list = PriceListRows(rows, [&](int row) {
            return FormatNumber(2, true, false, rows.value(row, QStringLiteral("LiquidoST")).toDouble());
        });
        const reports::ReportDocument document =
            ProductListDocument(db, app, list, ProductListKind(model), title, !o.has("no-price"));
        QString error;
        if (!reports::WritePdf(document, out, &error)) {
            repcli::err() << error << Qt::endl;
            return 1;
        }
        repcli::out() << list.size() << " produtos, " << document.pageCount() << " páginas: " << out
                      << Qt::endl;
    } catch (const store::DbError& e) {
        repcli::err() << "Erro na base de dados: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

const repcli::Registration priceList{{"pricelist", kPriceListUsage, runPriceList, {"*"}}};

} // namespace
