#pragma once

#include "catalogue/ProductFilter.h"
#include "catalogue/ProductPricer.h"
#include "orders/CustomerProfile.h"
#include "store/ProductFields.h"

#include <QSet>
#include <QString>
#include <memory>
#include <optional>

namespace orders {
struct LinePricingContext;
}

namespace catalogue {

using SearchRows = store::TypedRows<SearchRowFields>;

struct SearchRequest;

// The registered customer of a typed code (blank, "0" or unknown: nothing), with the tax profile
// and price table the order uses for it.
std::optional<orders::CustomerProfile> LookupCustomer(store::Database& db, const QString& typedCode);

// The customer's prices and taxes for a search: the customer's code and price table in the
// request; class, person kind, IPI and ST and the customer's state in the pricing, with the
// state's discount.
void UseCustomer(store::Database& db, const orders::CustomerProfile& customer, SearchRequest& request,
                 SearchPricing& pricing);

// The search request and prices of an order's customer and terms: its price table and tax profile,
// the state discount when "Adicional UF" is on, the chosen cash discount and the maximum-discount
// mode.
void OrderSearchPricing(store::Database& db, const orders::CustomerProfile& customer,
                        const orders::LinePricingContext& terms, bool descontoMaximo, SearchRequest& request,
                        SearchPricing& pricing);

// TB_ESTADO.DESCONTO of a state (0 for a blank or unknown state).
double StateDiscount(store::Database& db, const QString& uf);

// The distinct states, groups and offers for the window's lists, sorted.
QStringList StateList(store::Database& db);
QStringList GroupList(store::Database& db);
struct Offer
{
    qint64 id = 0;
    QString titulo;
};
QList<Offer> OfferList(store::Database& db);

// One search: the filter, the customer and the price table whose prices are shown.
struct SearchRequest
{
    ProductFilter filter;
    std::optional<qint64> customer; // none: list prices, no customer codes
    int numeroTabela = 1;           // 1..7; any other value is table 1
    int filial = 0;
};

struct SearchOutcome
{
    SearchRows rows;
    InvalidDate invalidDate = InvalidDate::None;
    QString dataInicio; // the dates as they should now read in their boxes
    QString dataFim;
    bool usedIndex = false;

    bool ok() const { return invalidDate == InvalidDate::None; }
};

// The product query of the search: the customer's price table (the negotiated price first),
// the tax columns of the customer's class (all of them for an empty class), the filter's
// condition, ordered by code.
store::QueryParts SearchQuery(const ProductCondition& condition, int numeroTabela,
                              const QString& classeCliente = QString());

// A search being read a batch at a time: its statement, the reader of its rows and the pricing
// each row gets as it is read. It holds the statement open until every row was read or it goes.
class SearchCursor
{
public:
    SearchCursor(store::Statement statement, const SearchPricing& pricing);
    ~SearchCursor();
    SearchCursor(const SearchCursor&) = delete;
    SearchCursor& operator=(const SearchCursor&) = delete;

    // Empty rows with the query's columns, for read() to fill.
    SearchRows emptyRows() const;
    // Reads and prices up to `limit` more rows into `rows` (negative: every row left); false once
    // every row was read. `rows` is the same object on every call.
    bool read(SearchRows& rows, int limit);
    bool atEnd() const { return m_reader.atEnd(); }

private:
    store::Statement m_statement;
    store::CompactRowsReader m_reader;
    SearchPricing m_pricing;
    QSet<QString> m_stockTexts;
};

// A search started but not read: the rows it finds are counted, the cursor reads them.
struct SearchStart
{
    InvalidDate invalidDate = InvalidDate::None;
    QString dataInicio; // the dates as they should now read in their boxes
    QString dataFim;
    bool usedIndex = false;
    int total = 0; // the rows the search finds
    std::unique_ptr<SearchCursor> cursor;

    bool ok() const { return invalidDate == InvalidDate::None; }
};

// Starts the search of RunProductSearch: counts its rows and leaves them to be read.
SearchStart StartProductSearch(store::Database& db, const SearchRequest& request,
                               const SearchPricing& pricing, bool useIndex = true);

// Runs the search and prices every row. The description words go through the substring index
// when it is current (see ProductSearchIndex); the caller decides whether to refresh it first.
SearchOutcome RunProductSearch(store::Database& db, const SearchRequest& request,
                               const SearchPricing& pricing, bool useIndex = true);

// The similar products of a product (same SIMILAR group, not the product itself), released
// first, then by stock, then by code, priced like the search.
SearchRows LoadSimilarProducts(store::Database& db, const QString& similar, const QString& codigo,
                               const SearchRequest& request, const SearchPricing& pricing);

// The whole similar group of a product (the product among them), ordered and priced the same way.
SearchRows LoadSimilarGroup(store::Database& db, const QString& similar, const SearchRequest& request,
                            const SearchPricing& pricing);

// All reference numbers of a product (TB_CODIGO_ORIGINAL), one per line (carriage returns), at
// most 1000 characters: the hint of the detail's reference.
QString OriginalCodes(store::Database& db, const QString& codigo);

// The kit components of a product: CODIGO_COMPONENTE, ORIGINAL, DESCRICAO_RESUMIDA, UNIDADE, QTDE.
store::Rows LoadKitComponents(store::Database& db, const QString& kit);

// The suppliers of a product, preferred first, then by name.
store::Rows LoadProductSuppliers(store::Database& db, const QString& codigo);

} // namespace catalogue
