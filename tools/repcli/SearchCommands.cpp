/*
 * Implements the search command: it turns command-line options into a product filter, opens the
 * database under --app-dir, sets pricing from the stored settings, an optional customer and an
 * optional state, runs the product search and prints the rows as a tab-separated grid. readFilter
 * only copies option values, runSearch fixes the order of the checks, and printGrid reads the
 * filled result model. Usage problems, an unknown customer and a failed search end the command
 * early with a message, and a database error is caught and reported the same way.
 */
#include "Command.h"
#include "catalogue/ProductResultModel.h"
#include "catalogue/ProductSearch.h"
#include "common/AppContext.h"
#include "store/LocalDatabase.h"
#include "store/ProductSearchIndex.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kSearchUsage =
    "  repcli search --app-dir PASTA [--customer CODIGO] [--uf UF] [--code C] [--ref R] [--words W]\n"
    "                [--group G] [--maker M] [--supplier S] [--supplier-code C] [--competitor C]\n"
    "                [--competitor-code C] [--offer ID] [--from dd/mm/aaaa] [--to dd/mm/aaaa] [--promo]\n"
    "                [--launch] [--catalogue] [--available] [--ignore-out-of-line] [--negotiated] "
    "[--sem-st]\n"
    "                [--sort COLUNA] [--no-index]";

// Keeps a cell on one output line and inside its tab-separated field: each tab, carriage return
// and line feed becomes a space, so a value with a tab between a and b and a line break before c
// prints as "a b c".
QString oneLine(QString text)
{
    return text.replace('\t', ' ').replace('\r', ' ').replace('\n', ' ');
}

// Each text option is copied as given and each flag is true only when present; --offer,
// --customer, --uf, --sort and --sem-st are handled by runSearch instead.
catalogue::ProductFilter readFilter(const repcli::Options& o)
{
    catalogue::ProductFilter f;
    f.codigo = o.value("code");
    f.original = o.value("ref");
    f.descricao = o.value("words");
    f.grupo = o.value("group");
    f.montadora = o.value("maker");
    f.fornecedor = o.value("supplier");
    f.idFornecedor = o.value("supplier-code");
    f.conversao = o.value("competitor");
    f.codConversao = o.value("competitor-code");
    f.dataInicio = o.value("from");
    f.dataFim = o.value("to");
    f.promocao = o.has("promo");
    f.lancamento = o.has("launch");
    f.catalogo = o.has("catalogue");
    f.disponivel = o.has("available");
    f.ignorarForaDeLinha = o.has("ignore-out-of-line");
    f.negociado = o.has("negotiated");
    return f;
}

// The grid: a header of the column captions, one line per row, then the count.
void printGrid(const catalogue::ProductResultModel& model)
{
    QTextStream& out = repcli::out();
    const int columns = model.columnCount();
    QStringList header;
    for (int c = 0; c < columns; ++c)
        header << model.headerData(c, Qt::Horizontal).toString();
    out << header.join('\t') << '\n';
    // The column's format is looked up in ProductGridColumns by the same index c as the model
    // column, so that list and the model's columns must stay in the same order.
    for (int row = 0; row < model.count(); ++row) {
        QStringList cells;
        for (int c = 0; c < columns; ++c) {
            const QModelIndex index = model.index(row, c);
            // The negotiated column draws a marker instead of text.
            cells << (catalogue::ProductGridColumns()[c].format == catalogue::ProductColumn::Format::Nothing
                          ? (model.data(index, catalogue::ProductResultModel::NegotiatedRole).toBool() ? "*"
                                                                                                       : "")
                          : oneLine(model.cellText(row, c)));
        }
        out << cells.join('\t') << '\n';
    }
}

int runSearch(const QStringList& args)
{
    const repcli::Options o(args);
    const QString dir = o.value("app-dir");
    // A stray positional word is refused as well as a missing --app-dir.
    if (dir.isEmpty() || !o.positional().isEmpty())
        return repcli::usageError(QString("uso:\n%1").arg(kSearchUsage));
    AppContext app;
    app.SetAppDir(dir);
    // Checked before opening, so a wrong folder is reported with the database path it expected.
    if (!QFileInfo(app.DatabasePath()).isFile())
        return repcli::usageError(QString("banco de dados não encontrado: %1").arg(app.DatabasePath()));

    catalogue::SearchRequest request;
    request.filter = readFilter(o);
    // --offer must parse as a whole number: "12a" or "1.5" fails toLongLong and gives a usage
    // error.
    if (o.has("offer")) {
        bool ok = false;
        request.filter.oferta = o.value("offer").toLongLong(&ok);
        if (!ok)
            return repcli::usageError(QString("--offer: oferta inválida \"%1\"").arg(o.value("offer")));
    }
    try {
        store::Database db = store::OpenConnection(app.DatabasePath());
        catalogue::SearchPricing pricing = catalogue::ReadSearchPricing(db);
        // A customer, when given, is looked up and lets UseCustomer adjust both the request and
        // the pricing; an unknown code stops before any search.
        if (o.has("customer")) {
            const auto customer = catalogue::LookupCustomer(db, o.value("customer"));
            if (!customer) {
                repcli::err() << "repcli: Cliente não localizado." << Qt::endl;
                return 1;
            }
            catalogue::UseCustomer(db, *customer, request, pricing);
        }
        // With --customer and no --uf, the pricing left by UseCustomer is kept. Otherwise --uf,
        // trimmed and upper-cased (" sp " becomes "SP"), replaces the state, and the state
        // discount is recomputed for pricing.UF, which without --uf is the one ReadSearchPricing
        // returned.
        if (o.has("uf") || !o.has("customer")) {
            if (o.has("uf"))
                pricing.UF = o.value("uf").trimmed().toUpper();
            pricing.AdicionalEstado = catalogue::StateDiscount(db, pricing.UF);
        }

        // With --no-index, short-circuiting skips EnsureCurrent entirely; when EnsureCurrent
        // returns false the search runs without the index rather than failing.
        const bool useIndex = !o.has("no-index") && store::ProductSearchIndex::EnsureCurrent(db);
        catalogue::SearchOutcome outcome = catalogue::RunProductSearch(db, request, pricing, useIndex);
        // A failed outcome is reported only with the invalid-date message.
        if (!outcome.ok()) {
            repcli::err() << "repcli: Data inválida." << Qt::endl;
            return 1;
        }
        catalogue::ProductResultModel model;
        model.setRows(std::move(outcome.rows));
        model.setSemSt(o.has("sem-st"));
        if (o.has("sort")) {
            const QString wanted = o.value("sort");
            // Captions are compared ignoring case and the last matching column wins; with no match
            // column stays -1 and sortByColumn's result decides the usage error.
            int column = -1;
            for (int c = 0; c < model.columnCount(); ++c)
                if (model.headerData(c, Qt::Horizontal).toString().compare(wanted, Qt::CaseInsensitive) == 0)
                    column = c;
            if (!model.sortByColumn(column))
                return repcli::usageError(QString("--sort: coluna que não ordena \"%1\"").arg(wanted));
        }
        // An empty result prints only this message, with no grid header, and still exits 0.
        if (model.count() == 0) {
            repcli::out() << "Nenhum produto encontrado." << Qt::endl;
            return 0;
        }
        printGrid(model);
        repcli::out() << model.count() << " produtos encontrados." << Qt::endl;
    } catch (const store::DbError& e) {
        repcli::err() << "repcli: erro na pesquisa de produtos: " << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

// A namespace-scope object, built during static initialization, pairing the name "search" with its
// usage text and runSearch.
const repcli::Registration search{{"search", kSearchUsage, runSearch}};

} // namespace
