#include "RepricingCatalogue.h"

#include "CustomerPrice.h"
#include "LineUpdate.h"
#include "OrderLines.h"
#include "common/PriceHelpers.h"
#include "store/StoredValues.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <bit>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace orders {

namespace {

// The product columns the repricing reads: the line's calculation and taxes, the values a line
// stores and what the derived net price is made of.
const char* const kProductColumns[] = {
    "CODIGO",       "DESCONTO01",     "DESCONTO02",   "DESCONTO03",   "DESCONTO04",       "DESCONTO05",
    "DESCONTO06",   "DESCONTO07",     "DESCONTOMX01", "DESCONTOMX02", "DESCONTOMX03",     "DESCONTOMX04",
    "DESCONTOMX05", "DESCONTOMX06",   "DESCONTOMX07", "DESCONTOAV",   "ADICIONAL_ESTADO", "EMBALAGEM",
    "IPI",          "CALCULA_ST",     "ORIGEM",       "BASEICMS",     "BASEICMSFIS",      "IDTABELA",
    "IDPROMOCAO",   "DESCONTOAVULSO", "LIBERADO",     "ESTOQUE",      "UNIDADE"};

// The product columns that, with the customer's state, choose the product's tax protocol row.
const char* const kProtocolKeyColumns[] = {"TB_PRODUTO.TIPO", "TB_PRODUTO.CLASFISCAL", "TB_PRODUTO.ORIGEM",
                                           "TB_PRODUTO.EXTIPI"};

// The derived fields of a product row besides the net price; the repricing reads none of them.
const char* const kOtherDerivedFields[] = {"LiquidoPromocao", "PercPreco", "InfEstoque"};

const char* const kOrderLinesCondition =
    "TB_PRODUTO.CODIGO IN (SELECT I.CODIGOPRODUTO FROM TB_ITENS_PEDIDO I "
    "WHERE I.IDPEDIDO = :PEDIDO_LINHAS)";

// Two comparisons in one, for equal_range.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// Order ids bound per statement of the run's product load.
constexpr int kOrdersPerLoad = 500;
// Products whose tax columns one statement reads.
constexpr int kTaxProductsPerRead = 64;

// The select list of a query as QueryParts::text() writes it.
QStringList SelectList(const store::QueryParts& query)
{
    QStringList select = query.columns;
    if (!query.priceExpression.isEmpty())
        select << query.priceExpression + QStringLiteral(" AS PRECO")
               << query.promotionExpression + QStringLiteral(" AS PROMOCAO");
    select << query.trailingColumns;
    return select;
}

// Where a column of the order query comes from in this load.
enum class Source : quint8
{
    Product,  // the run's product row
    Customer, // the order's query: the customer's table and negotiated prices
    Tax,      // the state's and the fiscal class's tax columns
    NetPrice, // the derived Liquido
    Absent,   // a column this load does not read
};

struct Slot
{
    Source source = Source::Absent;
    int index = 0;
};

// A customer column of the order query: what it is made of the customer's negotiated row (VALOR,
// VALOR_OS) and the product's price and promotion of the customer's table.
enum class CustomerColumn : quint8
{
    Price,      // COALESCE(NULLIF(VALOR,0),PRECOn)
    Promotion,  // PROMOCAOn
    Negotiated, // COALESCE(VALOR,0)
    PriceOS,    // COALESCE(NULLIF(VALOR_OS,0),NULLIF(VALOR,0),PRECOn)
};

// The customer columns of a price table's order query in their order, when every one is an
// expression known here; nullopt otherwise (the order then reads them with its own query).
std::optional<std::vector<CustomerColumn>> KnownCustomerColumns(const QStringList& expressions,
                                                                int priceTable)
{
    const QString price = QStringLiteral("TB_PRODUTO.") + TablePriceColumn(priceTable);
    const std::pair<QString, CustomerColumn> known[] = {
        {QStringLiteral("COALESCE(NULLIF(TB_NEGOCIADO.VALOR,0),%1) AS PRECO").arg(price),
         CustomerColumn::Price},
        {QStringLiteral("TB_PRODUTO.%1 AS PROMOCAO").arg(TablePromotionColumn(priceTable)),
         CustomerColumn::Promotion},
        {QStringLiteral("COALESCE(TB_NEGOCIADO.VALOR,0) AS PRECO_NEGOCIADO"), CustomerColumn::Negotiated},
        {QStringLiteral(
             "COALESCE(NULLIF(TB_NEGOCIADO.VALOR_OS,0),NULLIF(TB_NEGOCIADO.VALOR,0),%1) AS PRECO_OS")
             .arg(price),
         CustomerColumn::PriceOS}};
    std::vector<CustomerColumn> columns;
    for (const QString& expression : expressions) {
        const auto it = std::find_if(std::begin(known), std::end(known),
                                     [&](const auto& entry) { return entry.first == expression; });
        if (it == std::end(known))
            return std::nullopt;
        columns.push_back(it->second);
    }
    return columns;
}

bool NullOrNumber(const QVariant& value)
{
    const int type = value.typeId();
    return type == QMetaType::UnknownType || type == QMetaType::LongLong || type == QMetaType::Double;
}

// NULLIF(value, 0) for NULL or a number as the engine gives it: NULL for any zero (0, 0.0, -0.0).
QVariant NullIfZero(const QVariant& value)
{
    return value.isValid() && value.toDouble() == 0 ? QVariant() : value;
}

// COALESCE of two values: the first that is not NULL, as it is.
QVariant Coalesce(const QVariant& value, const QVariant& otherwise)
{
    return value.isValid() ? value : otherwise;
}

// The join of the customer's negotiated row in the order query's FROM, or empty. It joins by
// rowid on a sub-select, one row or none to each product, as all the query's joins do: without
// the others the products are the same, in the same order.
QString NegotiatedJoin(const QString& from)
{
    const qsizetype start = from.indexOf(QLatin1String("\nLEFT JOIN TB_NEGOCIADO ON TB_NEGOCIADO.rowid = "));
    if (!from.startsWith(QLatin1String("TB_PRODUTO\n")) || start < 0)
        return {};
    const qsizetype end = from.indexOf(QLatin1String("\nLEFT JOIN "), start + 1);
    return from.mid(start, end < 0 ? -1 : end - start);
}

// The join of the customer's negotiated row that negotiatedByCode works out without the engine.
const char* const kNegotiatedJoin =
    "\nLEFT JOIN TB_NEGOCIADO ON TB_NEGOCIADO.rowid = (SELECT N.rowid FROM TB_NEGOCIADO N\n"
    "    WHERE N.PRODUTO = TB_PRODUTO.CODIGO AND N.CLIENTE = :CLIENTE ORDER BY N.rowid LIMIT 1)";

// The place marks of `count` values bound by position.
QString Marks(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The price tables of the orders' customers, with table 1 (a new or unknown customer's).
std::set<int> OrdersPriceTables(store::Database& db, const QList<qint64>& orderIds)
{
    std::set<int> tables{1};
    for (qsizetype first = 0; first < orderIds.size(); first += kOrdersPerLoad) {
        const int count = int(std::min<qsizetype>(kOrdersPerLoad, orderIds.size() - first));
        store::Statement statement =
            db.prepare(QStringLiteral("SELECT DISTINCT C.NUMERO_TABELA FROM TB_CLIENTE C WHERE C.CODIGO IN "
                                      "(SELECT P.CODIGOCLIENTE FROM TB_PEDIDO P WHERE P.IDPEDIDO IN (%1))")
                           .arg(Marks(count)));
        for (int i = 0; i < count; ++i)
            statement.bindInteger(i + 1, orderIds[first + i]);
        while (statement.step())
            tables.insert(PriceTableOf(statement.value(0)));
    }
    return tables;
}

store::DbError LoadError(const QString& what)
{
    return store::DbError(QStringLiteral("recálculo dos pedidos: ") + what, 0);
}

// Rows of the run's products (or tax columns), a fixed number of cells per row: a kind and
// eight bytes each (a number, or the place of a text in a pool that holds each distinct text
// once). A run over thousands of products would otherwise hold a QVariant and a string per cell.
class ProductCells
{
public:
    explicit ProductCells(int columns) : m_columns(columns) {}

    void append(const QVariant& value)
    {
        Kind kind = Kind::Null;
        Payload payload = 0;
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            break;
        case QMetaType::LongLong:
            kind = Kind::Integer;
            payload = value.toLongLong();
            break;
        case QMetaType::Double:
            kind = Kind::Real;
            payload = std::bit_cast<qint64>(value.toDouble());
            break;
        case QMetaType::QString:
            kind = Kind::Text;
            payload = pooled(value.toString());
            break;
        default: // anything else is kept as read
            kind = Kind::Other;
            payload = qint64(m_others.size());
            m_others.push_back(value);
            break;
        }
        m_kinds.push_back(kind);
        m_payloads.push_back(payload);
    }

    // A column of the row a statement stands on, as Statement::value gives it, with no QVariant
    // made for a number or a NULL.
    void append(const store::Statement& row, int column)
    {
        switch (store::ColumnType(row, column)) {
        case store::StoredType::Null:
            push(Kind::Null, 0);
            break;
        case store::StoredType::Integer:
            push(Kind::Integer, store::ColumnInteger(row, column));
            break;
        case store::StoredType::Real:
            push(Kind::Real, std::bit_cast<qint64>(store::ColumnReal(row, column)));
            break;
        case store::StoredType::Text: {
            const QByteArrayView text = store::ColumnUtf8(row, column);
            // The bytes of a text the column gave lately are the same text, decoded once.
            ColumnPool& pool = poolOfNextCell();
            const auto seen = std::find(pool.recentBytes.begin(), pool.recentBytes.end(), text);
            if (seen != pool.recentBytes.end() &&
                pool.recentPlaces[size_t(seen - pool.recentBytes.begin())] >= 0) {
                ++pool.texts;
                push(Kind::Text, pool.recentPlaces[size_t(seen - pool.recentBytes.begin())]);
                break;
            }
            const Payload place = pooled(QString::fromUtf8(text));
            if (!pool.unique()) {
                pool.recentBytes[pool.nextBytes] = text.toByteArray();
                pool.recentPlaces[pool.nextBytes] = int(place);
                pool.nextBytes = (pool.nextBytes + 1) % pool.recentBytes.size();
            }
            push(Kind::Text, place);
            break;
        }
        case store::StoredType::Blob:
            append(QVariant(store::ColumnBlob(row, column).toByteArray()));
            break;
        }
    }

    // Once every row is in: the pool's index is needed no more.
    void squeeze()
    {
        m_textIndex = {};
        m_pools = {};
    }

    int rows() const { return int(m_kinds.size() / size_t(std::max(1, m_columns))); }

    // Drops the last row when an earlier row holds the same cells (texts are pooled, so equal
    // texts are equal cells while the pool's index lives, but for a column of nearly unique
    // texts, where an equal row may be kept twice); returns the row that holds them.
    int keepDistinctLastRow()
    {
        const int last = rows() - 1;
        const size_t first = size_t(last) * size_t(m_columns);
        size_t hash = 0;
        for (size_t c = first; c < m_kinds.size(); ++c)
            hash = qHashMulti(hash, quint8(m_kinds[c]), m_payloads[c]);
        for (auto it = m_distinct.constFind(hash); it != m_distinct.cend() && it.key() == hash; ++it) {
            const size_t other = size_t(it.value()) * size_t(m_columns);
            bool same = true;
            for (size_t c = 0; same && c < size_t(m_columns); ++c)
                same = m_kinds[other + c] == m_kinds[first + c] &&
                       m_payloads[other + c] == m_payloads[first + c] && m_kinds[first + c] != Kind::Other;
            if (same) {
                m_kinds.resize(first);
                m_payloads.resize(first);
                return it.value();
            }
        }
        m_distinct.insert(hash, last);
        return last;
    }

    // A cell as stored: its kind and its number, double's bits or place.
    enum class Kind : quint8
    {
        Null,
        Integer,
        Real,
        Text,
        Other,
    };
    Kind kind(int product, int column) const { return m_kinds[cell(product, column)]; }
    qint64 payload(int product, int column) const { return m_payloads[cell(product, column)]; }
    // The text of a Text cell.
    const QString& text(int product, int column) const
    {
        return m_texts[size_t(m_payloads[cell(product, column)])];
    }

    QVariant value(int product, int column) const
    {
        const size_t place = cell(product, column);
        const Payload payload = m_payloads[place];
        switch (m_kinds[place]) {
        case Kind::Null:
            return {};
        case Kind::Integer:
            return QVariant(qlonglong(payload));
        case Kind::Real:
            return QVariant(std::bit_cast<double>(payload));
        case Kind::Text:
            return QVariant(m_texts[size_t(payload)]);
        case Kind::Other:
            return m_others[size_t(payload)];
        }
        return {};
    }

private:
    void push(Kind kind, qint64 payload)
    {
        m_kinds.push_back(kind);
        m_payloads.push_back(payload);
    }

    size_t cell(int product, int column) const
    {
        return size_t(product) * size_t(m_columns) + size_t(column);
    }

    // A number, a double's bits or the place of a text or another value.
    using Payload = qint64;

    // The texts a column gave last, and how often its texts were new: most columns repeat a
    // handful of values, found again without hashing; a column of texts that are nearly all new
    // (the product code) gains nothing from the pool's index and skips it.
    struct ColumnPool
    {
        std::array<int, 4> recent{-1, -1, -1, -1};
        size_t next = 0;
        // The bytes of the texts read from the engine lately, with their places.
        std::array<QByteArray, 4> recentBytes;
        std::array<int, 4> recentPlaces{-1, -1, -1, -1};
        size_t nextBytes = 0;
        int texts = 0;
        int added = 0;
        bool unique() const { return texts >= 64 && added * 10 >= texts * 9; }
    };

    // The pool of the column of the cell appended next.
    ColumnPool& poolOfNextCell()
    {
        if (m_pools.empty())
            m_pools.resize(size_t(std::max(1, m_columns)));
        return m_pools[m_kinds.size() % m_pools.size()];
    }

    Payload pooled(const QString& text)
    {
        ColumnPool& pool = poolOfNextCell();
        ++pool.texts;
        for (const int place : pool.recent)
            if (place >= 0 && m_texts[size_t(place)] == text)
                return place;
        int place = -1;
        if (!pool.unique()) {
            const auto it = m_textIndex.constFind(text);
            if (it != m_textIndex.cend())
                place = it.value();
        }
        if (place < 0) {
            place = int(m_texts.size());
            m_texts.push_back(text);
            ++pool.added;
            if (!pool.unique())
                m_textIndex.insert(text, place);
        }
        pool.recent[pool.next] = place;
        pool.next = (pool.next + 1) % pool.recent.size();
        return place;
    }

    int m_columns;
    std::vector<ColumnPool> m_pools;
    // In blocks: growing never copies the cells nor holds them twice.
    std::deque<Kind> m_kinds;
    std::deque<Payload> m_payloads;
    std::deque<QString> m_texts;
    QHash<QString, int> m_textIndex;
    std::vector<QVariant> m_others;
    QMultiHash<size_t, int> m_distinct; // rows by the hash of their cells
};

// The column names a run's rows are read by, each resolved to its slot once. Callers name their
// columns with literals, so the text of a name is found again by where it lies; a name built on
// the spot takes the hash.
class ColumnSlots
{
public:
    void insert(const QString& name, Slot slot)
    {
        if (!m_byName.contains(name))
            m_byName.insert(name, slot);
    }
    bool contains(const QString& name) const { return m_byName.contains(name); }

    // The slot of a name, or nullopt when no column has it (nor its upper case).
    std::optional<Slot> find(const QString& column) const
    {
        Seen& seen = m_seen[(quintptr(column.constData()) >> 3) % kSeen];
        if (seen.data == column.constData() && seen.name.size() == column.size() && !seen.name.isNull() &&
            seen.name == column)
            return seen.slot;
        auto it = m_byName.constFind(column);
        if (it == m_byName.cend())
            it = m_byName.constFind(column.toUpper());
        std::optional<Slot> slot;
        if (it != m_byName.cend())
            slot = it.value();
        // The copy keeps the name's text alive, so its place means this name while it is held.
        seen = {column.constData(), column, slot};
        return slot;
    }

private:
    struct Seen
    {
        const QChar* data = nullptr;
        QString name;
        std::optional<Slot> slot;
    };
    static constexpr size_t kSeen = 256;

    QHash<QString, Slot> m_byName;
    mutable std::array<Seen, kSeen> m_seen;
};

// One product of one order as a row of the order query.
class CatalogueRow final : public ColumnValues
{
public:
    CatalogueRow(const ColumnSlots& columnSlots, const ProductCells& products, int product,
                 const QVariantList& customer, const ProductCells& taxes, int tax,
                 const store::ProductFieldSettings& settings)
        : m_slots(columnSlots), m_products(products), m_product(product), m_customer(customer),
          m_taxes(taxes), m_tax(tax), m_settings(settings)
    {
    }

    QVariant value(const QString& column) const override
    {
        const std::optional<Slot> slot = m_slots.find(column);
        if (!slot)
            return {};
        switch (slot->source) {
        case Source::Product:
            return m_products.value(m_product, slot->index);
        case Source::Customer:
            return m_customer.at(slot->index);
        case Source::Tax:
            return m_taxes.value(m_tax, slot->index);
        case Source::NetPrice:
            return store::DeriveProductFields(*this, m_settings).Liquido;
        case Source::Absent:
            break;
        }
        throw LoadError(QStringLiteral("coluna %1 do produto não lida").arg(column));
    }

private:
    const ColumnSlots& m_slots;
    const ProductCells& m_products;
    int m_product;
    const QVariantList& m_customer;
    const ProductCells& m_taxes;
    int m_tax;
    const store::ProductFieldSettings& m_settings;
};

class CatalogueProducts final : public OrderProductSet
{
public:
    const ColumnValues* find(const QString& code) const override
    {
        const auto it = byCode.constFind(code);
        return it == byCode.cend() ? nullptr : &rows[size_t(it.value())];
    }

    store::ProductFieldSettings settings;
    std::vector<QVariantList> customer; // per row
    std::vector<CatalogueRow> rows;
    QHash<QString, int> byCode;
};

// The weight of each product code of a run as the totals' weight sub-select reads it: the PESO of
// the code's product with the lowest IDPRODUTO, NULL for a code without a product. The codes are
// compared by their bytes, as the engine compares two texts. SQLite owns it once it is
// registered; it shares the run's product cells, so no removal can leave it dangling.
class RunWeights
{
public:
    using Kind = ProductCells::Kind;

    // `codes` holds the bytes of each product's code as the load read them. Null when a read
    // value is not one the lookup answers exactly for: a code that is no text, an id that is no
    // integer, two products of a code with one id (the engine would choose), a weight that is
    // neither NULL nor a number; a code that is no UTF-8 (a replacement character in its text)
    // also leaves the totals on the sub-select.
    static std::unique_ptr<RunWeights> Make(std::shared_ptr<const ProductCells> products,
                                            std::vector<QByteArray> codes, int codeColumn, int idColumn,
                                            int weightColumn)
    {
        const ProductCells& cells = *products;
        if (codes.size() != size_t(cells.rows()))
            return nullptr;
        std::vector<int> first(size_t(cells.rows()));
        for (int product = 0; product < cells.rows(); ++product) {
            const Kind weight = cells.kind(product, weightColumn);
            if (cells.kind(product, codeColumn) != Kind::Text ||
                cells.kind(product, idColumn) != Kind::Integer ||
                (weight != Kind::Null && weight != Kind::Integer && weight != Kind::Real) ||
                cells.text(product, codeColumn).contains(QChar::ReplacementCharacter))
                return nullptr;
            first[size_t(product)] = product;
        }
        const auto code = [&](int product) { return Bytes(codes[size_t(product)]); };
        const auto id = [&](int product) { return cells.payload(product, idColumn); };
        const auto before = [&](int a, int b) {
            const int order = code(a).compare(code(b));
            return order != 0 ? order < 0 : id(a) < id(b);
        };
        // The load walks the code index: its rows mostly come in this order already.
        if (!std::is_sorted(first.begin(), first.end(), before))
            std::sort(first.begin(), first.end(), before);
        for (size_t i = 1; i < first.size(); ++i)
            if (id(first[i]) == id(first[i - 1]) && code(first[i]) == code(first[i - 1]))
                return nullptr;
        first.erase(std::unique(first.begin(), first.end(), [&](int a, int b) { return code(a) == code(b); }),
                    first.end());
        auto weights = std::make_unique<RunWeights>();
        weights->m_codes.reserve(first.size());
        weights->m_weights.reserve(first.size());
        for (const int product : first) {
            weights->m_codes.push_back(std::move(codes[size_t(product)]));
            weights->m_weights.push_back(product);
        }
        weights->m_products = std::move(products);
        weights->m_weight = weightColumn;
        return weights;
    }

    // The weight of a code, as the registered function answers it: NULL for no text or no product.
    QVariant weightOf(std::optional<QByteArrayView> code) const
    {
        if (!code)
            return {};
        const std::string_view key(code->data(), size_t(code->size()));
        const auto it =
            std::lower_bound(m_codes.begin(), m_codes.end(), key,
                             [](const QByteArray& c, std::string_view k) { return Bytes(c) < k; });
        if (it == m_codes.end() || Bytes(*it) != key)
            return {};
        const int product = m_weights[size_t(it - m_codes.begin())];
        const ProductCells& cells = *m_products;
        switch (cells.kind(product, m_weight)) {
        case Kind::Integer:
            return QVariant(qlonglong(cells.payload(product, m_weight)));
        case Kind::Real:
            return QVariant(std::bit_cast<double>(cells.payload(product, m_weight)));
        default:
            return {};
        }
    }

private:
    // Compared as unsigned bytes, as memcmp and the engine's binary collation compare them.
    static std::string_view Bytes(const QByteArray& bytes)
    {
        return std::string_view(bytes.constData(), size_t(bytes.size()));
    }

    std::shared_ptr<const ProductCells> m_products;
    std::vector<QByteArray> m_codes; // each code once, in byte order
    std::vector<int> m_weights;      // the product whose weight each code takes
    int m_weight = 0;
};

} // namespace

struct RepricingCatalogue::Impl
{
    OrderSettings settings;
    // The order query's column names (and their upper case) with where each comes from.
    ColumnSlots columnSlots;
    QStringList productExpressions;
    QList<int> customerPositions; // in the order query's select list
    QStringList taxExpressions;
    QString from;

    // The run's products: their product columns, shared with the weight function.
    std::shared_ptr<ProductCells> products;
    std::vector<qint64> rowIds;
    // The protocol key of each product, as a place in the few distinct keys of the run.
    std::vector<int> protocolKeys;
    QHash<qint64, int> byRowId;

    // Tax columns by state and protocol key; a deque keeps the rows in place as it grows.
    std::optional<ProductCells> taxRows;
    QHash<QString, int> states;
    QHash<qint64, int> taxRowIndex;  // by state and protocol key
    QString taxQuery;                // the tax columns of some products, by their rowid
    QStringList taxMarks;            // its parameters
    std::vector<int> taxMarkIndexes; // and their places in it

    // The price tables whose price and promotion are read with the products, and what their
    // customer columns are; an order of a customer of another table reads them with its query.
    struct TablePrices
    {
        int price = 0; // product columns
        int promotion = 0;
        std::vector<CustomerColumn> columns;
    };
    QHash<int, TablePrices> tablePrices;

    QHash<int, QString> customerQueries;   // by price table
    QHash<int, QString> negotiatedQueries; // by price table
    std::unique_ptr<LineUpdate> lineUpdate;
    store::Database* database = nullptr; // where the weight function is defined
    QString weightFunction;

    std::vector<int> taxRowsOf(store::Database& db, const store::ProductQueryParams& params,
                               const std::vector<int>& orderProducts);
    QStringList customerExpressions(int priceTable) const;
    QString customerQuery(int priceTable);
    QString negotiatedQuery(int priceTable);
    struct NegotiatedRow
    {
        int product = 0;
        QVariant valor, valorOS;
    };
    // The products read for the run by the bytes of their code, each code's in rowid order; none
    // when a code read is not a text.
    std::optional<std::vector<int>> productsByCode;
    std::vector<QByteArray> codeBytes; // of each product, with productsByCode
    std::string_view codeOf(int product) const
    {
        const QByteArray& code = codeBytes[size_t(product)];
        return std::string_view(code.constData(), size_t(code.size()));
    }
    QString productCondition;              // of the run's load
    QHash<int, bool> knownNegotiatedJoins; // by price table: whether negotiatedByCode may answer
    bool negotiatedByCode(store::Database& db, const store::ProductQueryParams& params, qint64 orderId,
                          int priceTable, std::vector<NegotiatedRow>& rows);
    bool readCustomerColumns(store::Database& db, const store::ProductQueryParams& params, qint64 orderId,
                             int priceTable, std::vector<QVariantList>& customer,
                             std::vector<int>& orderProducts);
};

RepricingCatalogue::RepricingCatalogue(store::Database& db, const QList<qint64>& orderIds)
    : d(std::make_unique<Impl>())
{
    d->settings = ReadOrderSettings(db);
    const store::QueryParts full = OrderProductQuery(1);
    const QStringList select = SelectList(full);
    QStringList names;
    {
        store::Statement statement = db.prepare(full.text());
        if (statement.columnCount() != select.size())
            throw LoadError(QStringLiteral("colunas inesperadas na consulta de produtos"));
        for (int i = 0; i < statement.columnCount(); ++i)
            names << statement.columnName(i);
    }
    d->from = full.from;

    // The derived fields come before the columns, as in the product rows.
    d->columnSlots.insert(QStringLiteral("Liquido"), {Source::NetPrice, 0});
    for (const char* name : kOtherDerivedFields)
        d->columnSlots.insert(QString::fromLatin1(name), {Source::Absent, 0});

    QSet<QString> wanted;
    for (const char* name : kProductColumns)
        wanted.insert(QString::fromLatin1(name));
    const QString productPrefix = QStringLiteral("TB_PRODUTO.");
    for (int i = 0; i < select.size(); ++i) {
        const QString& expression = select[i];
        const QString productColumn =
            expression.startsWith(productPrefix) && !expression.contains(QLatin1Char(' '))
                ? expression.mid(productPrefix.size())
                : QString();
        Slot slot;
        if (!productColumn.isEmpty() && wanted.contains(productColumn)) {
            slot = {Source::Product, int(d->productExpressions.indexOf(expression))};
            if (slot.index < 0) {
                slot.index = int(d->productExpressions.size());
                d->productExpressions << expression;
            }
            wanted.remove(productColumn);
        } else if (expression.endsWith(QLatin1String(" AS PRECO")) ||
                   expression.endsWith(QLatin1String(" AS PROMOCAO")) ||
                   expression.contains(QLatin1String("TB_NEGOCIADO."))) {
            slot = {Source::Customer, int(d->customerPositions.size())};
            d->customerPositions << i;
        } else if (expression.startsWith(QLatin1String("PROT.")) ||
                   expression.startsWith(QLatin1String("EST."))) {
            slot = {Source::Tax, int(d->taxExpressions.size())};
            d->taxExpressions << expression;
        }
        // The first column of a name is the one a row gives, as in the product rows.
        d->columnSlots.insert(names[i], slot);
        d->columnSlots.insert(names[i].toUpper(), slot);
    }
    if (!wanted.isEmpty())
        throw LoadError(QStringLiteral("colunas ausentes da consulta de produtos: %1")
                            .arg(QStringList(wanted.begin(), wanted.end()).join(QStringLiteral(", "))));

    // The price and promotion of each table of the orders' customers, read with the products: an
    // order then reads only its customer's negotiated prices.
    for (const int table : OrdersPriceTables(db, orderIds)) {
        std::optional<std::vector<CustomerColumn>> known =
            KnownCustomerColumns(d->customerExpressions(table), table);
        if (!known)
            continue;
        const int price = int(d->productExpressions.size());
        d->productExpressions << QStringLiteral("TB_PRODUTO.") + TablePriceColumn(table)
                              << QStringLiteral("TB_PRODUTO.") + TablePromotionColumn(table);
        d->tablePrices.insert(table, {price, price + 1, std::move(*known)});
    }

    // Held with the product columns for the weights, read by no row of an order.
    const int codeColumn = int(d->productExpressions.indexOf(QStringLiteral("TB_PRODUTO.CODIGO")));
    const int idColumn = int(d->productExpressions.size());
    d->productExpressions << QStringLiteral("TB_PRODUTO.IDPRODUTO") << QStringLiteral("TB_PRODUTO.PESO");

    // Every product of a line of the orders, once.
    QStringList columns{QStringLiteral("TB_PRODUTO.rowid")};
    columns << d->productExpressions;
    for (const char* key : kProtocolKeyColumns)
        columns << QString::fromLatin1(key);
    const int productColumns = int(d->productExpressions.size());
    d->products = std::make_shared<ProductCells>(productColumns);
    // The distinct protocol keys: a key's values with their storage types, so that two keys are
    // one only where every value is the same.
    ProductCells keys(int(std::size(kProtocolKeyColumns)));
    std::vector<QByteArray> codes;
    for (qsizetype first = 0; first < orderIds.size(); first += kOrdersPerLoad) {
        const int count = int(std::min<qsizetype>(kOrdersPerLoad, orderIds.size() - first));
        store::Statement statement = db.prepare(
            QStringLiteral("SELECT %1 FROM TB_PRODUTO WHERE (%2) AND TB_PRODUTO.CODIGO IN "
                           "(SELECT I.CODIGOPRODUTO FROM TB_ITENS_PEDIDO I WHERE I.IDPEDIDO IN (%3))")
                .arg(columns.join(QStringLiteral(", ")), full.condition, Marks(count)));
        for (int i = 0; i < count; ++i)
            statement.bindInteger(i + 1, orderIds[first + i]);
        while (statement.step()) {
            const qint64 rowId = statement.value(0).toLongLong();
            if (d->byRowId.contains(rowId))
                continue;
            for (int c = 0; c < productColumns; ++c)
                d->products->append(statement, 1 + c);
            for (int k = 0; k < int(std::size(kProtocolKeyColumns)); ++k)
                keys.append(statement, 1 + productColumns + k);
            d->byRowId.insert(rowId, int(d->rowIds.size()));
            d->rowIds.push_back(rowId);
            d->protocolKeys.push_back(keys.keepDistinctLastRow());
            // The code's bytes for the weights; a code that is no text leaves them on the sub-select.
            if (codeColumn >= 0)
                codes.push_back(store::ColumnType(statement, 1 + codeColumn) == store::StoredType::Text
                                    ? store::ColumnUtf8(statement, 1 + codeColumn).toByteArray()
                                    : QByteArray());
        }
    }
    d->products->squeeze();
    d->taxRows.emplace(int(d->taxExpressions.size()));
    d->productCondition = full.condition;
    if (codeColumn >= 0) {
        bool texts = true;
        for (int product = 0; texts && product < int(codes.size()); ++product)
            texts = d->products->kind(product, codeColumn) == ProductCells::Kind::Text;
        if (texts) {
            d->codeBytes = codes;
            std::vector<int> byCode(codes.size());
            for (size_t product = 0; product < byCode.size(); ++product)
                byCode[product] = int(product);
            const auto before = [&](int a, int b) {
                const int order = d->codeOf(a).compare(d->codeOf(b));
                return order != 0 ? order < 0 : d->rowIds[size_t(a)] < d->rowIds[size_t(b)];
            };
            // The load walks the code index: its rows mostly come in this order already.
            if (!std::is_sorted(byCode.begin(), byCode.end(), before))
                std::sort(byCode.begin(), byCode.end(), before);
            d->productsByCode = std::move(byCode);
        }
    }

    std::unique_ptr<RunWeights> weights =
        codeColumn < 0 ? nullptr
                       : RunWeights::Make(d->products, std::move(codes), codeColumn, idColumn, idColumn + 1);
    if (weights) {
        // Its own name: two catalogues may live on one connection.
        const QString name = QStringLiteral("PESO_RECALCULO_%1").arg(quintptr(d.get()), 0, 16);
        // The connection owns the weights; on failure the totals keep their sub-select.
        std::shared_ptr<const RunWeights> owned = std::move(weights);
        if (store::DefineTextFunction(
                db, name, [owned](std::optional<QByteArrayView> code) { return owned->weightOf(code); })) {
            d->database = &db;
            d->weightFunction = name;
        }
    }
}

RepricingCatalogue::~RepricingCatalogue()
{
    if (d->database)
        store::RemoveFunction(*d->database, d->weightFunction);
}

const QString& RepricingCatalogue::weightFunction() const
{
    return d->weightFunction;
}

LineUpdate& RepricingCatalogue::lineUpdate(store::Database& db)
{
    if (!d->lineUpdate)
        d->lineUpdate = std::make_unique<LineUpdate>(db);
    return *d->lineUpdate;
}

int RepricingCatalogue::productCount() const
{
    return int(d->rowIds.size());
}

const OrderSettings& RepricingCatalogue::orderSettings() const
{
    return d->settings;
}

QStringList RepricingCatalogue::Impl::customerExpressions(int priceTable) const
{
    const QStringList select = SelectList(OrderProductQuery(priceTable));
    QStringList expressions;
    for (const int position : customerPositions)
        expressions << select.value(position);
    return expressions;
}

// The order query over an order's lines with other columns: its joins, condition and order.
static QString OrderLinesQuery(int priceTable, const QStringList& columns)
{
    store::QueryParts query = OrderProductQuery(priceTable);
    query.columns = QStringList{QStringLiteral("TB_PRODUTO.rowid")} + columns;
    query.priceExpression.clear();
    query.promotionExpression.clear();
    query.trailingColumns.clear();
    query.addCondition(QString::fromLatin1(kOrderLinesCondition));
    return query.text();
}

QString RepricingCatalogue::Impl::customerQuery(int priceTable)
{
    auto it = customerQueries.find(priceTable);
    if (it == customerQueries.end())
        it = customerQueries.insert(priceTable, OrderLinesQuery(priceTable, customerExpressions(priceTable)));
    return it.value();
}

// The negotiated row of each product of the order, as the order query joins it, with none of
// the query's other joins: the product's columns then come from the code index alone. Empty when
// the query has no such join.
QString RepricingCatalogue::Impl::negotiatedQuery(int priceTable)
{
    auto it = negotiatedQueries.find(priceTable);
    if (it == negotiatedQueries.end()) {
        store::QueryParts query = OrderProductQuery(priceTable);
        const QString join = NegotiatedJoin(query.from);
        if (join.isEmpty())
            return {};
        query.from = QStringLiteral("TB_PRODUTO") + join;
        query.columns = QStringList{QStringLiteral("TB_PRODUTO.rowid"), QStringLiteral("TB_NEGOCIADO.VALOR"),
                                    QStringLiteral("TB_NEGOCIADO.VALOR_OS")};
        query.priceExpression.clear();
        query.promotionExpression.clear();
        query.trailingColumns.clear();
        query.addCondition(QString::fromLatin1(kOrderLinesCondition));
        it = negotiatedQueries.insert(priceTable, query.text());
    }
    return it.value();
}

// The customer columns of the order's products from the prices read with the products and the
// negotiated rows, in the order query's order; false (nothing kept) when the table's prices were
// not read or a negotiated value is not NULL nor a number, where the engine's comparison with 0
// depends on the column's type.
bool RepricingCatalogue::Impl::readCustomerColumns(store::Database& db,
                                                   const store::ProductQueryParams& params, qint64 orderId,
                                                   int priceTable, std::vector<QVariantList>& customer,
                                                   std::vector<int>& orderProducts)
{
    const auto prices = tablePrices.constFind(priceTable);
    if (prices == tablePrices.cend())
        return false;
    std::vector<NegotiatedRow> rows;
    if (!negotiatedByCode(db, params, orderId, priceTable, rows)) {
        const QString query = negotiatedQuery(priceTable);
        if (query.isEmpty())
            return false;
        store::Database::Cached statement = db.cached(query);
        store::BindProductParams(*statement, params);
        statement->bind(QStringLiteral(":PEDIDO_LINHAS"), orderId);
        while (statement->step()) {
            const int product = byRowId.value(statement->value(0).toLongLong(), -1);
            if (product < 0)
                throw LoadError(QStringLiteral("produto de um item fora da carga dos pedidos"));
            rows.push_back({product, statement->value(1), statement->value(2)});
        }
    }
    for (const NegotiatedRow& row : rows) {
        const int product = row.product;
        const QVariant& valor = row.valor;
        const QVariant& valorOS = row.valorOS;
        if (!NullOrNumber(valor) || !NullOrNumber(valorOS)) {
            customer.clear();
            orderProducts.clear();
            return false;
        }
        const QVariant price = products->value(product, prices->price);
        QVariantList values;
        values.reserve(qsizetype(prices->columns.size()));
        for (const CustomerColumn column : prices->columns) {
            switch (column) {
            case CustomerColumn::Price:
                values << Coalesce(NullIfZero(valor), price);
                break;
            case CustomerColumn::Promotion:
                values << products->value(product, prices->promotion);
                break;
            case CustomerColumn::Negotiated:
                values << Coalesce(valor, QVariant(qlonglong(0)));
                break;
            case CustomerColumn::PriceOS:
                values << Coalesce(NullIfZero(valorOS), Coalesce(NullIfZero(valor), price));
                break;
            }
        }
        customer.push_back(std::move(values));
        orderProducts.push_back(product);
    }
    return true;
}

// The order query's products and negotiated rows worked out from the codes' bytes: the products
// read for the run whose code is the code of one of the order's lines, by code and then by rowid
// (the order of the code index the query walks), each with the oldest negotiated row of the
// customer for its code. Two texts are equal for the engine where their bytes are, so this is
// the query's answer while every code compared is a text (a NULL matches nothing) and the
// negotiated join is the one known here; false otherwise, and the query answers.
bool RepricingCatalogue::Impl::negotiatedByCode(store::Database& db, const store::ProductQueryParams& params,
                                                qint64 orderId, int priceTable,
                                                std::vector<NegotiatedRow>& rows)
{
    if (!productsByCode)
        return false;
    auto known = knownNegotiatedJoins.find(priceTable);
    if (known == knownNegotiatedJoins.end()) {
        const store::QueryParts query = OrderProductQuery(priceTable);
        const bool same = query.from.startsWith(QLatin1String("TB_PRODUTO\n")) &&
                          NegotiatedJoin(query.from) == QLatin1String(kNegotiatedJoin) &&
                          query.condition == productCondition &&
                          query.ordering == QLatin1String("TB_PRODUTO.CODIGO");
        known = knownNegotiatedJoins.insert(priceTable, same);
    }
    if (!known.value())
        return false;

    std::vector<QByteArray> codes;
    {
        store::Database::Cached lines =
            db.cached(QStringLiteral("SELECT I.CODIGOPRODUTO FROM TB_ITENS_PEDIDO I WHERE I.IDPEDIDO = ?"));
        lines->bindInteger(1, orderId);
        while (lines->step()) {
            switch (store::ColumnType(*lines, 0)) {
            case store::StoredType::Null:
                break;
            case store::StoredType::Text:
                codes.push_back(store::ColumnUtf8(*lines, 0).toByteArray());
                break;
            default:
                return false;
            }
        }
    }
    const auto bytes = [](const QByteArray& b) { return std::string_view(b.constData(), size_t(b.size())); };
    std::sort(codes.begin(), codes.end(),
              [&](const QByteArray& a, const QByteArray& b) { return bytes(a) < bytes(b); });
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());

    // The customer's negotiated rows, the oldest of each of the order's codes.
    std::vector<std::optional<std::pair<QVariant, QVariant>>> negotiated(codes.size());
    {
        store::Database::Cached statement =
            db.cached(QStringLiteral("SELECT N.PRODUTO, N.VALOR, N.VALOR_OS FROM TB_NEGOCIADO N WHERE "
                                     "N.CLIENTE = :CLIENTE ORDER BY N.rowid"));
        store::BindProductParams(*statement, params);
        while (statement->step()) {
            switch (store::ColumnType(*statement, 0)) {
            case store::StoredType::Null:
                continue;
            case store::StoredType::Text:
                break;
            default:
                return false;
            }
            const QByteArrayView text = store::ColumnUtf8(*statement, 0);
            const std::string_view code(text.data(), size_t(text.size()));
            const auto it =
                std::lower_bound(codes.begin(), codes.end(), code,
                                 [&](const QByteArray& c, std::string_view k) { return bytes(c) < k; });
            if (it == codes.end() || bytes(*it) != code)
                continue;
            auto& first = negotiated[size_t(it - codes.begin())];
            if (!first)
                first.emplace(statement->value(1), statement->value(2));
        }
    }
    for (size_t c = 0; c < codes.size(); ++c) {
        const auto [first, last] = std::equal_range(
            productsByCode->begin(), productsByCode->end(), bytes(codes[c]),
            Overloaded{[&](int product, std::string_view code) { return codeOf(product) < code; },
                       [&](std::string_view code, int product) { return code < codeOf(product); }});
        for (auto it = first; it != last; ++it)
            rows.push_back({*it, negotiated[c] ? negotiated[c]->first : QVariant(),
                            negotiated[c] ? negotiated[c]->second : QVariant()});
    }
    return true;
}

std::vector<int> RepricingCatalogue::Impl::taxRowsOf(store::Database& db,
                                                     const store::ProductQueryParams& params,
                                                     const std::vector<int>& orderProducts)
{
    // The tax columns depend on the state and the product's fiscal class alone (the branch is 0):
    // the keys not read yet for the state are read together, each on one of its products.
    auto state = states.constFind(params.estado);
    if (state == states.cend())
        state = states.insert(params.estado, int(states.size()));
    const qint64 stateKey = qint64(state.value()) << 32;
    std::vector<int> missing; // products, one per key
    QSet<qint64> asked;
    for (const int product : orderProducts) {
        const qint64 key = stateKey | qint64(protocolKeys[size_t(product)]);
        if (!taxRowIndex.contains(key) && !asked.contains(key)) {
            asked.insert(key);
            missing.push_back(product);
        }
    }
    if (!missing.empty()) {
        // The statement's text and marks, made once a run.
        if (taxMarks.isEmpty()) {
            for (int i = 0; i < kTaxProductsPerRead; ++i)
                taxMarks << QStringLiteral(":PRODUTO_RECALCULO%1").arg(i);
            taxQuery =
                QStringLiteral("SELECT TB_PRODUTO.rowid, %1 FROM %2 WHERE TB_PRODUTO.rowid IN (%3)")
                    .arg(taxExpressions.join(QStringLiteral(", ")), from, taxMarks.join(QLatin1Char(',')));
        }
        store::Database::Cached statement = db.cached(taxQuery);
        // The products' places, found once: a name is looked up among all of the statement's.
        if (taxMarkIndexes.empty())
            for (const QString& mark : std::as_const(taxMarks))
                taxMarkIndexes.push_back(store::ParameterPosition(*statement, mark));
        if (statement->columnCount() != int(taxExpressions.size()) + 1)
            throw LoadError(QStringLiteral("colunas inesperadas nos impostos do produto"));
        store::BindProductParams(*statement, params);
        for (size_t first = 0; first < missing.size(); first += kTaxProductsPerRead) {
            for (int i = 0; i < kTaxProductsPerRead; ++i) {
                if (first + size_t(i) < missing.size())
                    statement->bindInteger(taxMarkIndexes[size_t(i)],
                                           rowIds[size_t(missing[first + size_t(i)])]);
                else
                    statement->bindNull(taxMarkIndexes[size_t(i)]);
            }
            int read = 0;
            while (statement->step()) {
                const int product = byRowId.value(statement->value(0).toLongLong(), -1);
                if (product < 0)
                    throw LoadError(QStringLiteral("produto não localizado"));
                for (int c = 1; c < statement->columnCount(); ++c)
                    taxRows->append(*statement, c);
                // Most fiscal classes of a state have the same taxes (no protocol of their own):
                // held once.
                taxRowIndex.insert(stateKey | qint64(protocolKeys[size_t(product)]),
                                   taxRows->keepDistinctLastRow());
                ++read;
            }
            statement->reset();
            if (read != int(std::min<size_t>(kTaxProductsPerRead, missing.size() - first)))
                throw LoadError(QStringLiteral("produto não localizado"));
        }
    }
    std::vector<int> rows;
    rows.reserve(orderProducts.size());
    for (const int product : orderProducts) {
        const auto it = taxRowIndex.constFind(stateKey | qint64(protocolKeys[size_t(product)]));
        if (it == taxRowIndex.cend())
            throw LoadError(QStringLiteral("produto não localizado"));
        rows.push_back(it.value());
    }
    return rows;
}

std::unique_ptr<OrderProductSet> RepricingCatalogue::productsOf(store::Database& db, qint64 orderId,
                                                                const CustomerProfile& customer,
                                                                const store::ProductFieldSettings& settings)
{
    const store::ProductQueryParams params = OrderProductParams(customer);
    auto set = std::make_unique<CatalogueProducts>();
    set->settings = settings;
    std::vector<int> products;
    if (!d->readCustomerColumns(db, params, orderId, customer.priceTable, set->customer, products)) {
        store::Database::Cached statement = db.cached(d->customerQuery(customer.priceTable));
        store::BindProductParams(*statement, params);
        statement->bind(QStringLiteral(":PEDIDO_LINHAS"), orderId);
        const int count = statement->columnCount() - 1;
        while (statement->step()) {
            const int product = d->byRowId.value(statement->value(0).toLongLong(), -1);
            if (product < 0)
                throw LoadError(QStringLiteral("produto de um item fora da carga dos pedidos"));
            QVariantList values;
            values.reserve(count);
            for (int c = 0; c < count; ++c)
                values << statement->value(1 + c);
            set->customer.push_back(std::move(values));
            products.push_back(product);
        }
    }
    const std::vector<int> taxes = d->taxRowsOf(db, params, products);
    set->rows.reserve(products.size());
    for (size_t i = 0; i < products.size(); ++i) {
        const int product = products[i];
        const int tax = taxes[i];
        set->rows.emplace_back(d->columnSlots, *d->products, product, set->customer[i], *d->taxRows, tax,
                               set->settings);
        const QString code = set->rows.back().value(QStringLiteral("CODIGO")).toString().trimmed();
        if (!set->byCode.contains(code))
            set->byCode.insert(code, int(i));
    }
    return set;
}

} // namespace orders
