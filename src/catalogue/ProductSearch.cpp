#include "ProductSearch.h"

#include "common/Text.h"
#include "orders/CustomerPrice.h"
#include "orders/LinePricing.h"
#include "store/CustomerQueries.h"
#include "store/ProductQueries.h"
#include "store/ProductSearchIndex.h"

#include <algorithm>

namespace catalogue {

namespace {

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

SearchRows loadPriced(store::Database& db, const store::QueryParts& query, const SearchRequest& request,
                      const SearchPricing& pricing, const store::Params& extra)
{
    store::Statement statement = db.prepare(query.text());
    store::ProductQueryParams params = queryParams(request);
    params.estado = pricing.UF;
    store::BindProductParams(statement, params);
    statement.bindAll(extra);
    SearchRows rows;
    rows.values = store::ReadCompactRows(
        statement, [&](const ColumnValues& row) { rows.derived.push_back(PriceSearchRow(row, pricing)); });
    return rows;
}

// The tax columns of the protocol (PROT.X) and of the state (EST.X AS EST_X) that the substitution
// tax reads for one customer class; a result is discarded whenever the class changes.
void keepTaxColumnsOf(store::QueryParts& query, const QString& classeCliente)
{
    if (classeCliente.isEmpty())
        return;
    const QString suffix = u'_' + classeCliente;
    QStringList kept;
    for (const QString& column : std::as_const(query.trailingColumns)) {
        const bool protocol = column.startsWith(QLatin1String("PROT."));
        const bool state = column.startsWith(QLatin1String("EST."));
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
    return codes.join(u'\r').left(1000);
}

std::optional<orders::CustomerProfile> LookupCustomer(store::Database& db, const QString& typedCode)
{
    const QString digits = KeepDigits(typedCode);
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
    pricing.AdicionalEstado = StateDiscount(db, pricing.UF);
}

void OrderSearchPricing(store::Database& db, const orders::CustomerProfile& customer,
                        const orders::LinePricingContext& terms, bool descontoMaximo, SearchRequest& request,
                        SearchPricing& pricing)
{
    UseCustomer(db, customer, request, pricing);
    pricing.AdicionalEstado = terms.stateDiscount;
    pricing.DescontoAvista = terms.cashDiscount;
    pricing.DescontoManga = 0;
    pricing.DescontoMaximo = descontoMaximo;
}

double StateDiscount(store::Database& db, const QString& uf)
{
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
    for (const QVariantList& row : db.select("SELECT ID, TITULO FROM TB_OFERTAS ORDER BY TITULO").rows)
        offers.append({row.value(0).toLongLong(), row.value(1).toString()});
    return offers;
}

store::QueryParts SearchQuery(const ProductCondition& condition, int numeroTabela,
                              const QString& classeCliente)
{
    store::QueryParts query = store::ProdutosQuery();
    keepTaxColumnsOf(query, classeCliente);
    withoutOriginalTotal(query);
    orders::UseCustomerPrices(query, orders::PriceTableOf(numeroTabela));
    query.condition = condition.sql;
    return query;
}

SearchOutcome RunProductSearch(store::Database& db, const SearchRequest& request,
                               const SearchPricing& pricing, bool useIndex)
{
    SearchOutcome outcome;
    const bool indexed = useIndex && store::ProductSearchIndex::State(db) == store::SearchIndexState::Current;
    const ProductCondition condition =
        BuildProductCondition(request.filter, indexed ? WordsSource::Index : WordsSource::Columns);
    outcome.invalidDate = condition.invalidDate;
    outcome.usedIndex = indexed;
    if (!condition.ok())
        return outcome;
    outcome.dataInicio = condition.dataInicio;
    outcome.dataFim = condition.dataFim;
    outcome.rows = loadPriced(db, SearchQuery(condition, request.numeroTabela, pricing.ClasseCliente),
                              request, pricing, condition.params);
    return outcome;
}

SearchRows LoadSimilarProducts(store::Database& db, const QString& similar, const QString& codigo,
                               const SearchRequest& request, const SearchPricing& pricing)
{
    store::QueryParts query = store::SimilarQuery();
    keepTaxColumnsOf(query, pricing.ClasseCliente);
    withoutOriginalTotal(query);
    orders::UseCustomerPrices(query, orders::PriceTableOf(request.numeroTabela));
    return loadPriced(db, query, request, pricing, {{":SIMILAR", similar}, {":CODIGO", codigo}});
}

SearchRows LoadSimilarGroup(store::Database& db, const QString& similar, const SearchRequest& request,
                            const SearchPricing& pricing)
{
    store::QueryParts query = store::SimilarQuery();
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
    return db.select(
        "SELECT FORNECEDOR, CODIGOFORNECEDOR, PREFERENCIAL, CODIGOPRODUTO FROM TB_FORNECEDOR_PRODUTO "
        "WHERE CODIGOPRODUTO = :PRODUTO ORDER BY PREFERENCIAL DESC, FORNECEDOR",
        {{":PRODUTO", codigo.trimmed()}});
}

} // namespace catalogue
