/*
 * Builds and runs the priced product searches and the small lookups around them (customers, state
 * discounts, lists for the window, similar products, kits, suppliers). A search is prepared once
 * by beginSearch, which turns the filter into a condition and a query and copies its date outcome
 * into the result. StartProductSearch then counts the rows with a cheaper query and hands back a
 * SearchCursor that reads and prices rows in batches. RunProductSearch instead reads and prices
 * every row at once through loadPriced. Both bind the same product parameters through
 * preparePriced, so the count and the rows always see the same filter.
 */
#include "ProductSearch.h"

#include "common/Text.h"
#include "orders/CustomerPrice.h"
#include "orders/LinePricing.h"
#include "store/CustomerQueries.h"
#include "store/ProductQueries.h"
#include "store/ProductSearchIndex.h"

#include <QRegularExpression>
#include <algorithm>

namespace catalogue {

namespace {

// The branch is always set; the customer code, as text and as a number, is only set when the
// request has a customer, so a search without one binds the defaults of ProductQueryParams.
store::ProductQueryParams queryParams(const SearchRequest& request)
{
    store::ProductQueryParams params;
    params.idFilial = request.filial;
    if (request.customer) {
        params.cliente = store::CustomerCodeText(*request.customer);
        params.idCliente = double(*request.customer);
    }
    return params;
}

// An empty `sql` runs the query's own text; a non-empty one (the count) keeps the same bindings.
// Product parameters are bound before `extra`, the condition's own parameters.
store::Statement preparePriced(store::Database& db, const store::QueryParts& query,
                               const SearchRequest& request, const SearchPricing& pricing,
                               const store::Params& extra, const QString& sql = QString())
{
    store::Statement statement = db.prepare(sql.isEmpty() ? query.text() : sql);
    store::ProductQueryParams params = queryParams(request);
    params.estado = pricing.UF;
    store::BindProductParams(statement, params);
    statement.bindAll(extra);
    return statement;
}

// A limit of -1 reads every row; the cursor, and with it the statement, goes when this returns.
SearchRows loadPriced(store::Database& db, const store::QueryParts& query, const SearchRequest& request,
                      const SearchPricing& pricing, const store::Params& extra)
{
    SearchCursor cursor(preparePriced(db, query, request, pricing, extra), pricing);
    SearchRows rows = cursor.emptyRows();
    cursor.read(rows, -1);
    return rows;
}

// The tax columns of the protocol (PROT.X) and of the state (EST.X AS EST_X) that the substitution
// tax reads for one customer class; a result is discarded whenever the class changes.
void keepTaxColumnsOf(store::QueryParts& query, const QString& classeCliente)
{
    // An empty class keeps every tax column.
    if (classeCliente.isEmpty())
        return;
    const QString suffix = u'_' + classeCliente;
    QStringList kept;
    for (const QString& column : std::as_const(query.trailingColumns)) {
        const bool protocol = column.startsWith(QLatin1String("PROT."));
        const bool state = column.startsWith(QLatin1String("EST."));
        // For "EST.ST_X_A AS EST_ST_X_A" the first word is "EST.ST_X_A" and the name after the dot
        // is "ST_X_A", kept for class "A" because it ends in "_A". Columns that are neither PROT.
        // nor EST. are always kept, as are ST_ATACADO_SIMPLES and ST_SEMPRE whatever the class.
        const QString name = column.section(u' ', 0, 0).section(u'.', 1);
        if ((!protocol && !state) || name.endsWith(suffix) || name == QLatin1String("ST_ATACADO_SIMPLES") ||
            name == QLatin1String("ST_SEMPRE"))
            kept << column;
    }
    query.trailingColumns = kept;
}

// All reference numbers of a product are read for the current row only (OriginalCodes), not
// gathered for every row found.
void withoutOriginalTotal(store::QueryParts& query)
{
    // Every column ending in " AS ORIGINAL_TOTAL" is removed, not just the first.
    query.columns.erase(
        std::remove_if(query.columns.begin(), query.columns.end(),
                       [](const QString& c) { return c.endsWith(QLatin1String(" AS ORIGINAL_TOTAL")); }),
        query.columns.end());
}

} // namespace

QString OriginalCodes(store::Database& db, const QString& codigo)
{
    QStringList codes;
    for (const QVariantList& row :
         db.select("SELECT ORIGINAL FROM TB_CODIGO_ORIGINAL WHERE CODIGO = :CODIGO ORDER BY rowid",
                   {{":CODIGO", codigo}})
             .rows)
        codes << row.value(0).toString();
    // The codes keep their insertion order (rowid); the cut at 1000 characters can end in the
    // middle of a code.
    return codes.join(u'\r').left(1000);
}

std::optional<orders::CustomerProfile> LookupCustomer(store::Database& db, const QString& typedCode)
{
    const QString digits = KeepDigits(typedCode);
    // Only digits are kept, so "0", "000" or a text with no digits finds nothing; a digit string
    // too long for a 64-bit number also converts to 0.
    if (digits.isEmpty() || digits.toLongLong() == 0)
        return std::nullopt;
    orders::CustomerProfile profile = orders::LoadCustomerProfile(db, digits, {}, false, QString());
    if (!profile.found)
        return std::nullopt;
    return profile;
}

void UseCustomer(store::Database& db, const orders::CustomerProfile& customer, SearchRequest& request,
                 SearchPricing& pricing)
{
    request.customer = customer.code.toLongLong();
    request.numeroTabela = customer.priceTable;
    pricing.ClasseCliente = customer.tax.customerClass;
    pricing.TipoCliente = customer.tax.personKind;
    pricing.CalculaIPICliente = customer.tax.computeIPI;
    pricing.CalculaSTCliente = customer.tax.computeST;
    pricing.UF = customer.tax.state;
    // OrderSearchPricing replaces this discount with the one in the order's terms.
    pricing.AdicionalEstado = StateDiscount(db, pricing.UF);
}

void OrderSearchPricing(store::Database& db, const orders::CustomerProfile& customer,
                        const orders::LinePricingContext& terms, bool descontoMaximo, SearchRequest& request,
                        SearchPricing& pricing)
{
    UseCustomer(db, customer, request, pricing);
    // The terms decide the state discount, so the TB_ESTADO value set by UseCustomer is
    // overwritten; DescontoManga is always zeroed here.
    pricing.AdicionalEstado = terms.stateDiscount;
    pricing.DescontoAvista = terms.cashDiscount;
    pricing.DescontoManga = 0;
    pricing.DescontoMaximo = descontoMaximo;
}

double StateDiscount(store::Database& db, const QString& uf)
{
    // A blank state returns 0 without a query; otherwise the trimmed code is looked up and the
    // first row by rowid wins when a state repeats.
    if (uf.trimmed().isEmpty())
        return 0;
    return db
        .scalar("SELECT DESCONTO FROM TB_ESTADO WHERE SIGLA = :UF ORDER BY rowid LIMIT 1",
                {{":UF", uf.trimmed()}})
        .toDouble();
}

QStringList StateList(store::Database& db)
{
    QStringList states;
    // TRIM(COALESCE(...)) leaves out both NULL and blank codes; the same holds for the groups
    // below.
    for (const QVariantList& row :
         db.select("SELECT DISTINCT SIGLA FROM TB_ESTADO WHERE TRIM(COALESCE(SIGLA,'')) <> '' ORDER BY SIGLA")
             .rows)
        states << row.value(0).toString();
    return states;
}

QStringList GroupList(store::Database& db)
{
    QStringList groups;
    for (const QVariantList& row :
         db.select(
               "SELECT DISTINCT GRUPO FROM TB_PRODUTO WHERE TRIM(COALESCE(GRUPO,'')) <> '' ORDER BY GRUPO")
             .rows)
        groups << row.value(0).toString();
    return groups;
}

QList<Offer> OfferList(store::Database& db)
{
    QList<Offer> offers;
    // Offers are sorted by title, not by id.
    for (const QVariantList& row : db.select("SELECT ID, TITULO FROM TB_OFERTAS ORDER BY TITULO").rows)
        offers.append({row.value(0).toLongLong(), row.value(1).toString()});
    return offers;
}

store::QueryParts SearchQuery(const ProductCondition& condition, int numeroTabela,
                              const QString& classeCliente)
{
    // The tax columns are trimmed and ORIGINAL_TOTAL dropped before the customer's price columns
    // are added; the filter's condition then replaces whatever condition the base query had.
    store::QueryParts query = store::ProdutosQuery();
    keepTaxColumnsOf(query, classeCliente);
    withoutOriginalTotal(query);
    orders::UseCustomerPrices(query, orders::PriceTableOf(numeroTabela));
    query.condition = condition.sql;
    return query;
}

SearchCursor::SearchCursor(store::Statement statement, const SearchPricing& pricing)
    : m_statement(std::move(statement)), m_reader(m_statement), m_pricing(pricing)
{
}

SearchCursor::~SearchCursor() = default;

SearchRows SearchCursor::emptyRows() const
{
    SearchRows rows;
    rows.values = m_reader.emptyRows();
    return rows;
}

bool SearchCursor::read(SearchRows& rows, int limit)
{
    // The callback runs once per row the reader takes, so each row gets one entry in `derived`, in
    // the order the rows are read.
    return m_reader.read(rows.values, limit, [&](const ColumnValues& row) {
        SearchRowFields fields = PriceSearchRow(row, m_pricing);
        // Most rows share a few stock texts: one copy of each is kept.
        const auto known = m_stockTexts.constFind(fields.InfEstoque);
        if (known != m_stockTexts.cend())
            fields.InfEstoque = *known;
        else
            m_stockTexts.insert(fields.InfEstoque);
        rows.derived.push_back(std::move(fields));
    });
}

namespace {

// The condition of a search, or the refusal of its dates.
struct PreparedSearch
{
    ProductCondition condition;
    store::QueryParts query;
    bool usedIndex = false;
};

// The FROM of a count: the product table and only the joins the condition names. Each join of the
// query gives at most one row per product, so the others change no count (and cost a lookup of
// every product).
QString countingFrom(const store::QueryParts& query)
{
    // This relies on each join being written as "\nLEFT JOIN "; the first part is the product
    // table itself.
    const QStringList parts = query.from.split(QStringLiteral("\nLEFT JOIN "));
    QString from = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        // "TABLE ALIAS ON ..." or "TABLE ON ..."
        const QStringList words = parts[i].simplified().split(u' ');
        // "TB_ESTOQUE E ON ..." gives the alias "E"; "TB_ESTOQUE ON ..." gives "TB_ESTOQUE".
        const QString alias = words.value(1) == QLatin1String("ON") ? words.value(0) : words.value(1);
        // The alias must start the text or follow a character that is not a letter, digit or
        // underscore, and be followed by a dot, so "E." inside "PRE." does not count as a use of
        // "E".
        const QRegularExpression named("(^|[^A-Za-z0-9_])" + QRegularExpression::escape(alias) + "\\.",
                                       QRegularExpression::CaseInsensitiveOption);
        if (query.condition.contains(named))
            from += QStringLiteral("\nLEFT JOIN ") + parts[i];
    }
    return from;
}

PreparedSearch prepareSearch(store::Database& db, const SearchRequest& request, const SearchPricing& pricing,
                             bool useIndex)
{
    PreparedSearch p;
    // The index is used only when asked for and its state is Current; otherwise the words are
    // matched against the columns.
    p.usedIndex = useIndex && store::ProductSearchIndex::State(db) == store::SearchIndexState::Current;
    p.condition =
        BuildProductCondition(request.filter, p.usedIndex ? WordsSource::Index : WordsSource::Columns);
    // On a refused date the query stays default-built and is never run.
    if (p.condition.ok())
        p.query = SearchQuery(p.condition, request.numeroTabela, pricing.ClasseCliente);
    return p;
}

} // namespace

namespace {

// The head both searches share: the prepared condition and the query, or the refusal of a date,
// with the dates as they should now read copied into `into` (a SearchStart or a SearchOutcome).
template <typename Into>
std::optional<PreparedSearch> beginSearch(store::Database& db, const SearchRequest& request,
                                          const SearchPricing& pricing, bool useIndex, Into& into)
{
    PreparedSearch p = prepareSearch(db, request, pricing, useIndex);
    // The refusal and the index use are copied even when the search is refused; the dates are
    // copied only when it goes ahead.
    into.invalidDate = p.condition.invalidDate;
    into.usedIndex = p.usedIndex;
    if (!p.condition.ok())
        return std::nullopt;
    into.dataInicio = p.condition.dataInicio;
    into.dataFim = p.condition.dataFim;
    return p;
}

} // namespace

SearchStart StartProductSearch(store::Database& db, const SearchRequest& request,
                               const SearchPricing& pricing, bool useIndex)
{
    SearchStart start;
    const std::optional<PreparedSearch> p = beginSearch(db, request, pricing, useIndex, start);
    if (!p)
        return start;
    // The rows are counted without computing a column, then read as they are shown.
    QString counting = "SELECT COUNT(*) FROM " + countingFrom(p->query);
    if (!p->query.condition.isEmpty())
        counting += "\nWHERE " + p->query.condition;
    store::Statement count = preparePriced(db, p->query, request, pricing, p->condition.params, counting);
    // A count that returns no row gives a total of 0.
    start.total = count.step() ? int(count.value(0).toLongLong()) : 0;
    // The rows are read through a second statement with the full query and the same bindings as
    // the count.
    start.cursor = std::make_unique<SearchCursor>(
        preparePriced(db, p->query, request, pricing, p->condition.params), pricing);
    return start;
}

SearchOutcome RunProductSearch(store::Database& db, const SearchRequest& request,
                               const SearchPricing& pricing, bool useIndex)
{
    SearchOutcome outcome;
    const std::optional<PreparedSearch> p = beginSearch(db, request, pricing, useIndex, outcome);
    if (p)
        outcome.rows = loadPriced(db, p->query, request, pricing, p->condition.params);
    return outcome;
}

SearchRows LoadSimilarProducts(store::Database& db, const QString& similar, const QString& codigo,
                               const SearchRequest& request, const SearchPricing& pricing)
{
    store::QueryParts query = store::SimilarQuery();
    keepTaxColumnsOf(query, pricing.ClasseCliente);
    withoutOriginalTotal(query);
    orders::UseCustomerPrices(query, orders::PriceTableOf(request.numeroTabela));
    // :SIMILAR and :CODIGO are bound after the product parameters, like the condition parameters
    // of a search.
    return loadPriced(db, query, request, pricing, {{":SIMILAR", similar}, {":CODIGO", codigo}});
}

SearchRows LoadSimilarGroup(store::Database& db, const QString& similar, const SearchRequest& request,
                            const SearchPricing& pricing)
{
    store::QueryParts query = store::SimilarQuery();
    // NULL and empty groups are excluded, so a product with no SIMILAR group finds nothing rather
    // than every ungrouped product.
    query.condition =
        QStringLiteral("(TB_PRODUTO.SIMILAR = :SIMILAR ) AND (TB_PRODUTO.SIMILAR IS NOT NULL) AND "
                       "(TB_PRODUTO.SIMILAR <> '')");
    keepTaxColumnsOf(query, pricing.ClasseCliente);
    withoutOriginalTotal(query);
    orders::UseCustomerPrices(query, orders::PriceTableOf(request.numeroTabela));
    return loadPriced(db, query, request, pricing, {{":SIMILAR", similar}});
}

store::Rows LoadKitComponents(store::Database& db, const QString& kit)
{
    // The sub-select picks the lowest IDPRODUTO of each component code, so a code repeated in
    // TB_PRODUTO still gives one row; a component with no product keeps its row with NULL product
    // fields. The kit code is trimmed before it is bound.
    return db.select(
        "SELECT TB_COMPONENTES.CODIGO_COMPONENTE, TB_PRODUTO.ORIGINAL, TB_PRODUTO.DESCRICAO_RESUMIDA, "
        "TB_PRODUTO.UNIDADE, TB_COMPONENTES.QTDE FROM TB_COMPONENTES LEFT JOIN TB_PRODUTO ON "
        "TB_PRODUTO.IDPRODUTO = (SELECT P.IDPRODUTO FROM TB_PRODUTO P WHERE P.CODIGO = "
        "TB_COMPONENTES.CODIGO_COMPONENTE ORDER BY P.IDPRODUTO LIMIT 1) "
        "WHERE TB_COMPONENTES.CODIGO_KIT = :KIT ORDER BY TB_COMPONENTES.CODIGO_COMPONENTE",
        {{":KIT", kit.trimmed()}});
}

store::Rows LoadProductSuppliers(store::Database& db, const QString& codigo)
{
    // The product code is trimmed before it is bound.
    return db.select(
        "SELECT FORNECEDOR, CODIGOFORNECEDOR, PREFERENCIAL, CODIGOPRODUTO FROM TB_FORNECEDOR_PRODUTO "
        "WHERE CODIGOPRODUTO = :PRODUTO ORDER BY PREFERENCIAL DESC, FORNECEDOR",
        {{":PRODUTO", codigo.trimmed()}});
}

} // namespace catalogue
