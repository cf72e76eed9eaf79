/*
 * Reads query results into CompactRows and derives the display fields of product, promotion item
 * and open title rows. A CompactRowsReader steps a bound Statement. For every cell, cellIndex
 * finds or appends the column's distinct value, using a per-column hash while that column repeats
 * enough, and setIndex records that index in the column's blocks. After each row, the row is
 * handed to a callback as a CompactRowView. The Load functions bind a query, and their callback
 * derives one ProductDerived, PromotionItemDerived or OpenTitleDerived per row into a TypedRows
 * beside the values, in row order, from ProductFieldSettings taken from the app context or a
 * database file.
 */
#include "ProductFields.h"

#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/Rounding.h"
#include "store/Settings.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>

namespace store {

namespace {

// Texts go into blocks reserved at 2^16 bytes; storeText reserves the larger of this and the
// text's needs, so a longer text gets a block reserved to its own size.
constexpr size_t kTextBlockBytes = size_t(1) << 16;

// A hash key for the column lookup. The remainder modulo 3 separates kinds: 0 for text, 1 for
// integer or blob, 2 for float. Integer and blob keys can meet, and the products wrap modulo 2^64,
// but cellIndex checks type and bytes for every match, so a shared key only costs a comparison.
quint64 keyOf(int type, sqlite3_value* cell, QByteArrayView bytes)
{
    switch (type) {
    case SQLITE_INTEGER:
        return quint64(sqlite3_value_int64(cell)) * 3 + 1;
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(cell);
        quint64 key = 0;
        std::memcpy(&key, &d, sizeof key);
        return key * 3 + 2;
    }
    default:
        return qHash(bytes, 0) * 3 + (type == SQLITE_TEXT ? 0 : 1);
    }
}

// The bits a number is kept as.
quint64 numberBits(int type, sqlite3_value* cell)
{
    // Integers keep their 64-bit value and floats their bit pattern, so 0.0 and -0.0 are different
    // distinct values.
    if (type == SQLITE_INTEGER)
        return quint64(sqlite3_value_int64(cell));
    const double d = sqlite3_value_double(cell);
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

} // namespace

CompactRows::CompactRows(QStringList names) : m_columns(std::move(names))
{
    // Each column starts with one distinct value at index 0: the NULL that cellIndex returns for
    // every NULL cell without storing anything.
    m_data.resize(size_t(m_columns.names().size()));
    for (Column& column : m_data) {
        column.payload.push_back(0);
        column.types.push_back(SQLITE_NULL);
    }
}

quint32 CompactRows::Column::index(size_t row) const
{
    // A constant column answers every row with its one index.
    if (constant)
        return only;
    // Example: row 5000 with 2-byte cells is in block 5000 / 4096 = 1, at byte offset (5000 %
    // 4096) * 2 = 1808.
    const quint8* cell = blocks[row / kBlockRows].data() + (row % kBlockRows) * size_t(indexBytes);
    switch (indexBytes) {
    case 1:
        return *cell;
    case 2: {
        quint16 v;
        std::memcpy(&v, cell, sizeof v);
        return v;
    }
    default: {
        quint32 v;
        std::memcpy(&v, cell, sizeof v);
        return v;
    }
    }
}

// Rows must be set in increasing order from 0, because a block is appended only when the row is
// the first of the next block.
void CompactRows::Column::setIndex(size_t row, quint32 index)
{
    if (constant) {
        // Row 0 fixes the column's value; later rows with the same index cost nothing.
        if (row == 0)
            only = index;
        if (index == only)
            return;
        // The first other value: the cells before it are written out.
        constant = false;
        // With constant now false, these calls take the block path and create, in order, the
        // blocks the earlier rows need.
        for (size_t before = 0; before < row; ++before)
            setIndex(before, only);
    }
    if (row / kBlockRows == blocks.size())
        blocks.emplace_back(kBlockRows * size_t(indexBytes));
    quint8* cell = blocks[row / kBlockRows].data() + (row % kBlockRows) * size_t(indexBytes);
    switch (indexBytes) {
    case 1:
        *cell = quint8(index);
        break;
    case 2: {
        const auto v = quint16(index);
        std::memcpy(cell, &v, sizeof v);
        break;
    }
    default:
        std::memcpy(cell, &index, sizeof index);
    }
}

// Rewrites the cells one block at a time with a wider index.
void CompactRows::Column::widenTo(int bytes)
{
    const int narrow = indexBytes;
    // Widens from 1 to 2 or 4 bytes, or from 2 to 4. A constant column has no blocks, so only
    // indexBytes changes. Blocks are always full-size, so all kBlockRows cells are copied, written
    // or not.
    for (std::vector<quint8>& block : blocks) {
        std::vector<quint8> wide(kBlockRows * size_t(bytes));
        for (size_t i = 0; i < kBlockRows; ++i) {
            quint32 v = 0;
            if (narrow == 1) {
                v = block[i];
            } else {
                quint16 v16;
                std::memcpy(&v16, block.data() + i * 2, sizeof v16);
                v = v16;
            }
            if (bytes == 2) {
                const auto v16 = quint16(v);
                std::memcpy(wide.data() + i * 2, &v16, sizeof v16);
            } else {
                std::memcpy(wide.data() + i * 4, &v, sizeof v);
            }
        }
        // Replacing one block at a time keeps at most one extra block alive during the rewrite.
        block = std::move(wide);
    }
    indexBytes = bytes;
}

const char* CompactRows::textAt(quint64 place) const
{
    // The upper 32 bits choose the block and the lower 32 the byte offset inside it, as storeText
    // packs them.
    return m_texts[size_t(place >> 32)].data() + (place & 0xffffffffu);
}

quint64 CompactRows::storeText(const char* bytes, quint32 length)
{
    const size_t needed = sizeof length + length;
    // Because the block is reserved whole at once, the inserts below never reallocate, so places
    // and textAt pointers stay valid as texts are added. A text that does not fit the free
    // capacity starts a new block, and the old block's remainder stays unused.
    if (m_texts.empty() || m_texts.back().capacity() - m_texts.back().size() < needed) {
        m_texts.emplace_back();
        m_texts.back().reserve(std::max(kTextBlockBytes, needed));
    }
    std::vector<char>& block = m_texts.back();
    // Example: a block at index 2 holding 100 bytes gives place (2 << 32) | 100.
    const quint64 place = (quint64(m_texts.size() - 1) << 32) | quint64(block.size());
    const char* lengthBytes = reinterpret_cast<const char*>(&length);
    // The length is copied in native byte order and read back the same way with memcpy.
    block.insert(block.end(), lengthBytes, lengthBytes + sizeof length);
    block.insert(block.end(), bytes, bytes + length);
    return place;
}

QVariant CompactRows::value(int row, int column) const
{
    return distinctValue(column, m_data[size_t(column)].index(size_t(row)));
}

QVariant CompactRows::distinctValue(int column, quint32 index) const
{
    const Column& c = m_data[size_t(column)];
    const quint64 payload = c.payload[index];
    // Index 0 holds SQLITE_NULL and falls to the default, giving a null QVariant.
    switch (c.types[index]) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(payload));
    case SQLITE_FLOAT: {
        double d;
        std::memcpy(&d, &payload, sizeof d);
        return QVariant(d);
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
        const char* stored = textAt(payload);
        quint32 length;
        std::memcpy(&length, stored, sizeof length);
        if (c.types[index] == SQLITE_TEXT)
            return QVariant(QString::fromUtf8(stored + sizeof length, qsizetype(length)));
        return QVariant(QByteArray(stored + sizeof length, qsizetype(length)));
    }
    default:
        return QVariant();
    }
}

size_t CompactRows::heldBytes() const
{
    // Counts capacities rather than sizes, so reserved text blocks and full-size cell blocks count
    // whole; the reader's lookup hashes are not included.
    size_t bytes = 0;
    for (const Column& c : m_data) {
        for (const std::vector<quint8>& block : c.blocks)
            bytes += block.capacity();
        bytes += c.payload.capacity() * sizeof(quint64) + c.types.capacity();
    }
    for (const std::vector<char>& block : m_texts)
        bytes += block.capacity();
    return bytes;
}

// Per column: active while values repeat enough. byHash maps keyOf keys to distinct indices, with
// several indices under one key when keys collide.
struct CompactRowsReader::Lookup
{
    bool active = true;
    std::unordered_multimap<quint64, quint32> byHash;
};

CompactRowsReader::CompactRowsReader(Statement& statement) : m_statement(statement)
{
    const int count = statement.columnCount();
    for (int i = 0; i < count; ++i)
        m_names << statement.columnName(i);
    // One lookup per column, in statement order, matching the columns of CompactRows::m_data.
    m_lookups.resize(size_t(count));
}

CompactRowsReader::~CompactRowsReader() = default;

CompactRows CompactRowsReader::emptyRows() const
{
    // Rows built from these names have exactly the statement's column count, which read relies on
    // when it walks m_data.
    return CompactRows(m_names);
}

// Returns the distinct index for column c of the current row, appending a new distinct value when
// no equal one is found.
quint32 CompactRowsReader::cellIndex(CompactRows& rows, int c)
{
    // One call into the engine per cell; the sqlite3_value readers take no lock.
    sqlite3_value* cell = sqlite3_column_value(m_statement.handle(), c);
    const int type = sqlite3_value_type(cell);
    // NULL cells share index 0 and never enter the lookup.
    if (type == SQLITE_NULL)
        return 0;
    const bool number = type == SQLITE_INTEGER || type == SQLITE_FLOAT;
    QByteArrayView bytes;
    if (!number)
        bytes = QByteArrayView(static_cast<const char*>(sqlite3_value_blob(cell)), sqlite3_value_bytes(cell));
    const quint64 key = keyOf(type, cell, bytes);
    Lookup& lookup = m_lookups[size_t(c)];
    CompactRows::Column& column = rows.m_data[size_t(c)];
    if (lookup.active) {
        const auto [first, last] = lookup.byHash.equal_range(key);
        for (auto it = first; it != last; ++it) {
            const quint32 index = it->second;
            // Equal keys can come from different types, so the type is checked before the payload.
            if (column.types[index] != type)
                continue;
            if (number) {
                if (column.payload[index] == numberBits(type, cell))
                    return index;
                continue;
            }
            const char* stored = rows.textAt(column.payload[index]);
            quint32 length;
            std::memcpy(&length, stored, sizeof length);
            // Example: stored "UN" and a cell "UN" both have length 2 and equal bytes, so the
            // existing index is returned; "UN " differs in length and becomes a new value.
            if (length == quint32(bytes.size()) &&
                (length == 0 || std::memcmp(stored + sizeof length, bytes.data(), length) == 0))
                return index;
        }
    }
    // Reached when no equal value was found or the lookup is off. Once it is off, repeated values
    // are appended again, so distinctCount can include equal values.
    column.payload.push_back(number ? numberBits(type, cell)
                                    : rows.storeText(bytes.data(), quint32(bytes.size())));
    column.types.push_back(quint8(type));
    const auto index = quint32(column.types.size() - 1);
    // Widening happens before setIndex writes this index: index 256, the 257th value, makes the
    // cells 2 bytes wide, and index 65536 makes them 4.
    if (index > 0xffff && column.indexBytes < 4)
        column.widenTo(4);
    else if (index > 0xff && column.indexBytes < 2)
        column.widenTo(2);
    if (lookup.active)
        lookup.byHash.emplace(key, index);
    return index;
}

// A column whose values are more than half distinct gains nothing from the lookup.
void CompactRowsReader::stopLookingUpDistinctColumns(const CompactRows& rows)
{
    // Called by read every 1024 rows. Example: at 1024 rows, a column with 600 entries (the NULL
    // slot included) exceeds 512 and stops. Its freed hash is never rebuilt, so the column stays
    // off for the rest of the read.
    for (size_t c = 0; c < m_lookups.size(); ++c)
        if (m_lookups[c].active && rows.m_data[c].types.size() > size_t(rows.m_size) / 2) {
            m_lookups[c].active = false;
            m_lookups[c].byHash = {};
        }
}

namespace {

// A row of a CompactRows being filled, as ColumnValues.
class CompactRowView : public ColumnValues
{
public:
    CompactRowView(const CompactRows& rows, int row) : m_rows(rows), m_row(row) {}
    QVariant value(const QString& column) const override
    {
        // Looks the name up on every call, case-insensitively through ResultColumns.
        const int index = m_rows.columns().indexOf(column);
        return index < 0 ? QVariant() : m_rows.value(m_row, index);
    }

private:
    const CompactRows& m_rows;
    int m_row;
};

// DESCONTO01 ... DESCONTO07 of a row.
std::array<double, 7> productDiscounts(const ColumnValues& row)
{
    static const QString names[] = {"DESCONTO01", "DESCONTO02", "DESCONTO03", "DESCONTO04",
                                    "DESCONTO05", "DESCONTO06", "DESCONTO07"};
    std::array<double, 7> discounts{};
    for (size_t i = 0; i < discounts.size(); ++i)
        discounts[i] = row.number(names[i]);
    return discounts;
}

bool isTrimmed(const QString& text, const char* letter)
{
    // Compares after trimming, so " N " counts as "N".
    return text.trimmed() == QLatin1String(letter);
}

// Stock bands of the "N" rule; a fractional stock between two bands has no text.
QString stockBand(double estoque)
{
    if (estoque <= 9)
        return "Abaixo de 10";
    if (estoque >= 10 && estoque <= 25)
        return "Acima de 10";
    if (estoque >= 26 && estoque <= 50)
        return "Abaixo de 50";
    if (estoque >= 51)
        return "Acima de 50";
    return QString();
}

QString packageStockText(double estoque, double embalagem, const QString& unidade)
{
    // A package size of zero or less counts as one unit per package.
    const double package = embalagem > 0 ? embalagem : 1;
    // Example: stock 120 with package 6 gives 20 packages, more than 10, so the text shows 60 (ten
    // packages) and the unit; stock 30 with package 6 gives 5 packages and shows 30 itself.
    const double packages = RoundTo(estoque / package, 0);
    // Only a positive stock that RoundTo brings to zero packages gets here, since StockText
    // handles stock of zero or less first.
    if (packages == 0)
        return "Não disponível";
    if (packages <= 10)
        return FormatNumber(2, false, false, estoque) + ' ' + unidade;
    return "Mais de " + FormatNumber(2, false, false, 10 * package) + ' ' + unidade;
}

// The text after the first "-" of a description (80 characters at most, trimmed), or the whole text.
QString descriptionAfterDash(const QString& descricao)
{
    const qsizetype dash = descricao.indexOf('-');
    // Example: "ABC - Filtro" gives "Filtro"; without a dash the text comes back untrimmed.
    return dash < 0 ? descricao : descricao.mid(dash + 1, 80).trimmed();
}

template <typename Derived, typename Derive> TypedRows<Derived> loadRows(Statement& statement, Derive derive)
{
    // The callback fills derived while the rows are read, one entry per row in read order, so
    // derived[i] belongs to row i of values.
    TypedRows<Derived> result;
    result.values =
        ReadCompactRows(statement, [&](const ColumnValues& row) { result.derived.push_back(derive(row)); });
    return result;
}

} // namespace

bool CompactRowsReader::read(CompactRows& rows, int limit,
                             const std::function<void(const ColumnValues& row)>& onRow)
{
    // A negative limit never ends the loop by count, only when the statement runs out.
    for (int n = 0; !m_atEnd && (limit < 0 || n < limit); ++n) {
        if (!m_statement.step()) {
            m_atEnd = true;
            // Frees every column's hash once the statement is exhausted. No later call reaches
            // cellIndex, because the loop tests m_atEnd first.
            m_lookups.clear();
            break;
        }
        const auto row = size_t(rows.m_size);
        // Each cell's index is found, and the column widened if needed, before the row's cell is
        // written.
        for (int c = 0; c < int(rows.m_data.size()); ++c) {
            const quint32 index = cellIndex(rows, c);
            rows.m_data[size_t(c)].setIndex(row, index);
        }
        ++rows.m_size;
        if (rows.m_size % 1024 == 0)
            stopLookingUpDistinctColumns(rows);
        // The view refers to rows and is valid only during the callback.
        onRow(CompactRowView(rows, rows.m_size - 1));
    }
    // Returns true after a full batch even when no rows remain; the next call then finds the end
    // and returns false.
    return !m_atEnd;
}

CompactRows ReadCompactRows(Statement& statement, const std::function<void(const ColumnValues& row)>& onRow)
{
    CompactRowsReader reader(statement);
    CompactRows rows = reader.emptyRows();
    reader.read(rows, -1, onRow);
    return rows;
}

ProductFieldSettings ProductFieldSettings::FromApp(const AppContext& app)
{
    ProductFieldSettings s;
    s.roundingDecimals = app.RoundingDecimals;
    s.descontoPromocao = app.DescontoPromocaoFlag;
    s.pricePercentage = app.PricePercentage;
    s.mostraEstoqueReal = app.MostraEstoqueReal;
    return s;
}

ProductFieldSettings ReadProductFieldSettings(Database& db)
{
    ProductFieldSettings s;
    if (db.tableExists("TB_EMPRESA"))
        if (const std::optional<CompanySettings> company = ReadCompanySettings(db)) {
            s.roundingDecimals = company->RoundingDecimals;
            s.descontoPromocao = company->DescontoPromocaoFlag;
            s.mostraEstoqueReal = company->MostraEstoqueReal;
        }
    // The price percentage comes from TB_USUARIO whether or not a company row was found.
    if (db.tableExists("TB_USUARIO"))
        s.pricePercentage = ReadUserRow(db).pricePercentage;
    return s;
}

namespace {

// The product's cascade: zero and negative percentages are skipped.
double applyProductDiscounts(double value, std::span<const double> discounts, int decimals)
{
    return ApplyDiscountCascade(value, discounts, decimals, NonPositiveSteps::Skip);
}

} // namespace

QString StockText(const QString& mostraEstoqueReal, const QString& liberado, double estoque, double embalagem,
                  const QString& unidade)
{
    // The order decides: a product that is not released shows that even with stock, and no stock
    // shows as unavailable whatever the mode.
    if (isTrimmed(liberado, "N"))
        return "Não liberado";
    if (estoque <= 0)
        return "Não disponível";
    const QString mode = mostraEstoqueReal.trimmed();
    // "S" shows the stock itself, "N" a band and "M" a count of packages; any other mode, empty
    // included, only says that stock exists.
    if (mode == QLatin1String("S"))
        return FormatNumber(2, true, false, estoque);
    if (mode == QLatin1String("N"))
        return stockBand(estoque);
    if (mode == QLatin1String("M"))
        return packageStockText(estoque, embalagem, unidade.trimmed());
    return "Disponível";
}

std::optional<double> RaisedPrice(double liquido, double pricePercentage)
{
    if (pricePercentage <= 0)
        return std::nullopt;
    // Example: 80 with 12.5 gives 80 + 10 = 90, unrounded.
    return liquido + liquido * pricePercentage / 100;
}

std::optional<QVariant> ProductDerived::field(const QString& name) const
{
    // These names take precedence over query columns of the same name in TypedRows::value.
    if (name == QLatin1String("Liquido"))
        return Liquido;
    if (name == QLatin1String("LiquidoPromocao"))
        return LiquidoPromocao;
    if (name == QLatin1String("PercPreco"))
        return PercPreco ? QVariant(*PercPreco) : QVariant();
    if (name == QLatin1String("InfEstoque"))
        return InfEstoque;
    return std::nullopt;
}

ProductDerived DeriveProductFields(const ColumnValues& row, const ProductFieldSettings& settings)
{
    ProductDerived d;
    const double promocao = row.number(QStringLiteral("PROMOCAO"));
    const auto discounts = productDiscounts(row);
    // PRECO is the query's price alias, the negotiated value when one joined. Without a promotion,
    // LiquidoPromocao stays 0.
    if (promocao <= 0) {
        d.Liquido =
            applyProductDiscounts(row.number(QStringLiteral("PRECO")), discounts, settings.roundingDecimals);
    } else {
        d.Liquido = promocao;
        // With a promotion, both prices start from it, and the discounts apply to them only when
        // descontoPromocao is set.
        d.LiquidoPromocao = RoundTo(promocao, 4);
        if (settings.descontoPromocao) {
            d.Liquido = applyProductDiscounts(d.Liquido, discounts, settings.roundingDecimals);
            d.LiquidoPromocao =
                applyProductDiscounts(d.LiquidoPromocao, discounts, settings.roundingDecimals);
        }
    }
    // Both prices end at 4 decimals, and PercPreco is raised from the rounded Liquido.
    d.Liquido = RoundTo(d.Liquido, 4);
    d.LiquidoPromocao = RoundTo(d.LiquidoPromocao, 4);
    d.InfEstoque = StockText(settings.mostraEstoqueReal, row.text(QStringLiteral("LIBERADO")),
                             row.number(QStringLiteral("ESTOQUE")), row.number(QStringLiteral("EMBALAGEM")),
                             row.text(QStringLiteral("UNIDADE")));
    d.PercPreco = RaisedPrice(d.Liquido, settings.pricePercentage);
    return d;
}

std::optional<QVariant> PromotionItemDerived::field(const QString& name) const
{
    if (name == QLatin1String("Liquido"))
        return Liquido;
    if (name == QLatin1String("LiquidoTela"))
        return LiquidoTela;
    if (name == QLatin1String("IndiceFolder"))
        return IndiceFolder;
    return std::nullopt;
}

PromotionItemDerived DerivePromotionItemFields(const ColumnValues& row, const ProductFieldSettings& settings)
{
    PromotionItemDerived d;
    const double promocao = row.number(QStringLiteral("PROMOCAO"));
    // A negative promotional price counts as no promotion, as everywhere else.
    d.Liquido = promocao <= 0 ? row.number(QStringLiteral("PRECO")) : promocao;
    // The discounts always apply to the list price, and to a promotional price only with
    // descontoPromocao.
    if (promocao <= 0 || settings.descontoPromocao)
        d.Liquido = applyProductDiscounts(d.Liquido, productDiscounts(row), settings.roundingDecimals);
    d.Liquido = RoundTo(d.Liquido, 4);
    d.LiquidoTela = "R$ " + FormatNumber(2, false, false, d.Liquido);
    // The description after its dash, the trimmed maker and the search description, joined by
    // single spaces.
    d.IndiceFolder = descriptionAfterDash(row.text(QStringLiteral("DESCRICAO"))) + ' ' +
                     row.text(QStringLiteral("MONTADORA")).trimmed() + ' ' +
                     row.text(QStringLiteral("DESCRICAO_BUSCA"));
    return d;
}

std::optional<QVariant> OpenTitleDerived::field(const QString& name) const
{
    if (name == QLatin1String("Cliente"))
        return Cliente;
    if (name == QLatin1String("Atraso"))
        return Atraso ? QVariant(*Atraso) : QVariant();
    return std::nullopt;
}

OpenTitleDerived DeriveOpenTitleFields(const ColumnValues& row, const QDate& today)
{
    OpenTitleDerived d;
    d.Cliente = row.text(QStringLiteral("CODIGOCLIENTE")) + '-' + row.text(QStringLiteral("RAZAO"));
    // VENCIMENTO is normalised with the current year before parsing as dd/MM/yyyy; an unparsable
    // date leaves Atraso empty.
    const QDate due =
        QDate::fromString(NormalizeDate(row.text(QStringLiteral("VENCIMENTO")), today.year()), "dd/MM/yyyy");
    if (due.isValid())
        d.Atraso = due >= today ? 0 : int(due.daysTo(today));
    return d;
}

ResultColumns::ResultColumns(QStringList names) : m_names(std::move(names))
{
    // Both the name as the engine gives it and its upper case, so most lookups need no conversion.
    for (int i = int(m_names.size()) - 1; i >= 0; --i) {
        m_index.insert(m_names[i], i);
        m_index.insert(m_names[i].toUpper(), i);
    }
}

ProductRows LoadProducts(Database& db, const QueryParts& query, const ProductQueryParams& params,
                         const ProductFieldSettings& settings, const Params& extra)
{
    // Kept prepared: an order's lines and the repricing of open orders run it again and again.
    Database::Cached statement = db.cached(query.text());
    // Every call binds all parameters again before stepping.
    BindProductParams(*statement, params);
    statement->bindAll(extra);
    return loadRows<ProductDerived>(
        *statement, [&](const ColumnValues& row) { return DeriveProductFields(row, settings); });
}

PromotionItemRows LoadPromotionItems(Database& db, const ProductQueryParams& params, qint64 idPromocao,
                                     const ProductFieldSettings& settings)
{
    // Prepared afresh on each call, unlike the cached product statement.
    Statement statement = db.prepare(ItensPromocaoQuery().text());
    BindProductParams(statement, params);
    statement.bind(":IDPROMOCAO", idPromocao);
    return loadRows<PromotionItemDerived>(
        statement, [&](const ColumnValues& row) { return DerivePromotionItemFields(row, settings); });
}

OpenTitleRows LoadOpenTitles(Database& db, const QueryParts& query, const QDate& today, const Params& extra)
{
    Statement statement = db.prepare(query.text());
    statement.bindAll(extra);
    return loadRows<OpenTitleDerived>(
        statement, [&](const ColumnValues& row) { return DeriveOpenTitleFields(row, today); });
}

} // namespace store
