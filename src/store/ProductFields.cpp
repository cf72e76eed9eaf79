#include "ProductFields.h"

#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/Rounding.h"
#include "store/Settings.h"

#include <QByteArrayView>
#include <array>
#include <cstring>
#include <sqlite3.h>
#include <unordered_map>

namespace store {

// Fills a CompactRows from a statement. Each column looks its values up in a table of the values
// seen so far; a column whose values are mostly distinct (codes, descriptions) stops looking up.
class CompactRowsReader
{
public:
    explicit CompactRowsReader(Statement& statement) : m_statement(statement.handle())
    {
        QStringList names;
        const int count = statement.columnCount();
        for (int i = 0; i < count; ++i)
            names << statement.columnName(i);
        m_rows = CompactRows(names);
        m_lookups.resize(size_t(count));
    }

    const CompactRows& rows() const { return m_rows; }
    CompactRows take()
    {
        m_lookups.clear();
        m_rows.m_cells.shrink_to_fit();
        return std::move(m_rows);
    }

    void appendCurrentRow()
    {
        for (int c = 0; c < m_rows.m_width; ++c)
            m_rows.m_cells.push_back(cellIndex(c));
        const size_t rowCount = m_rows.m_cells.size() / size_t(m_rows.m_width);
        if (rowCount % 1024 == 0)
            stopLookingUpDistinctColumns(rowCount);
    }

private:
    struct Lookup
    {
        bool active = true;
        std::unordered_multimap<quint64, quint32> byHash;
    };

    quint32 cellIndex(int c)
    {
        // One call into the engine per cell; the sqlite3_value readers take no lock.
        sqlite3_value* cell = sqlite3_column_value(m_statement, c);
        const int type = sqlite3_value_type(cell);
        if (type == SQLITE_NULL)
            return 0;
        quint64 key = 0;
        QByteArrayView bytes;
        switch (type) {
        case SQLITE_INTEGER:
            key = quint64(sqlite3_value_int64(cell)) * 3 + 1;
            break;
        case SQLITE_FLOAT: {
            const double d = sqlite3_value_double(cell);
            std::memcpy(&key, &d, sizeof key);
            key = key * 3 + 2;
            break;
        }
        default:
            bytes =
                QByteArrayView(static_cast<const char*>(sqlite3_value_blob(cell)), sqlite3_value_bytes(cell));
            key = qHash(bytes, 0) * 3 + (type == SQLITE_TEXT ? 0 : 1);
        }
        Lookup& lookup = m_lookups[size_t(c)];
        std::vector<QVariant>& distinct = m_rows.m_distinct[size_t(c)];
        if (lookup.active) {
            const auto [first, last] = lookup.byHash.equal_range(key);
            for (auto it = first; it != last; ++it)
                if (sameValue(distinct[it->second], type, cell, bytes))
                    return it->second;
        }
        distinct.push_back(currentValue(type, cell, bytes));
        const auto index = quint32(distinct.size() - 1);
        if (lookup.active)
            lookup.byHash.emplace(key, index);
        return index;
    }

    static bool sameValue(const QVariant& stored, int type, sqlite3_value* cell, QByteArrayView bytes)
    {
        switch (type) {
        case SQLITE_INTEGER:
            return stored.typeId() == QMetaType::LongLong && stored.toLongLong() == sqlite3_value_int64(cell);
        case SQLITE_FLOAT: {
            if (stored.typeId() != QMetaType::Double)
                return false;
            const double a = stored.toDouble();
            const double b = sqlite3_value_double(cell);
            return std::memcmp(&a, &b, sizeof a) == 0;
        }
        case SQLITE_TEXT:
            return stored.typeId() == QMetaType::QString &&
                   QAnyStringView::equal(QAnyStringView(*static_cast<const QString*>(stored.constData())),
                                         QUtf8StringView(bytes.data(), bytes.size()));
        default:
            return stored.typeId() == QMetaType::QByteArray && stored.toByteArray() == bytes;
        }
    }

    static QVariant currentValue(int type, sqlite3_value* cell, QByteArrayView bytes)
    {
        switch (type) {
        case SQLITE_INTEGER:
            return QVariant(qlonglong(sqlite3_value_int64(cell)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_value_double(cell));
        case SQLITE_TEXT:
            return QVariant(QString::fromUtf8(bytes.data(), bytes.size()));
        default:
            return QVariant(bytes.toByteArray());
        }
    }

    // A column whose values are more than half distinct gains nothing from the lookup.
    void stopLookingUpDistinctColumns(size_t rowCount)
    {
        for (size_t c = 0; c < m_lookups.size(); ++c)
            if (m_lookups[c].active && m_rows.m_distinct[c].size() > rowCount / 2) {
                m_lookups[c].active = false;
                m_lookups[c].byHash = {};
            }
    }

    sqlite3_stmt* m_statement;
    CompactRows m_rows;
    std::vector<Lookup> m_lookups;
};

CompactRows::CompactRows(QStringList names)
    : m_columns(std::move(names)), m_width(int(m_columns.names().size()))
{
    m_distinct.assign(size_t(m_width), std::vector<QVariant>{QVariant()});
}

namespace {

// A row of a CompactRows being filled, as ColumnValues.
class CompactRowView : public ColumnValues
{
public:
    CompactRowView(const CompactRows& rows, int row) : m_rows(rows), m_row(row) {}
    QVariant value(const QString& column) const override
    {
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
    const double package = embalagem > 0 ? embalagem : 1;
    const double packages = RoundTo(estoque / package, 0);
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
    return dash < 0 ? descricao : descricao.mid(dash + 1, 80).trimmed();
}

template <typename Derived, typename Derive> TypedRows<Derived> loadRows(Statement& statement, Derive derive)
{
    TypedRows<Derived> result;
    result.values =
        ReadCompactRows(statement, [&](const ColumnValues& row) { result.derived.push_back(derive(row)); });
    return result;
}

} // namespace

CompactRows ReadCompactRows(Statement& statement, const std::function<void(const ColumnValues& row)>& onRow)
{
    CompactRowsReader reader(statement);
    while (statement.step()) {
        reader.appendCurrentRow();
        onRow(CompactRowView(reader.rows(), reader.rows().size() - 1));
    }
    return reader.take();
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
    if (isTrimmed(liberado, "N"))
        return "Não liberado";
    if (estoque <= 0)
        return "Não disponível";
    const QString mode = mostraEstoqueReal.trimmed();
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
    return liquido + liquido * pricePercentage / 100;
}

std::optional<QVariant> ProductDerived::field(const QString& name) const
{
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
    if (promocao <= 0) {
        d.Liquido =
            applyProductDiscounts(row.number(QStringLiteral("PRECO")), discounts, settings.roundingDecimals);
    } else {
        d.Liquido = promocao;
        d.LiquidoPromocao = RoundTo(promocao, 4);
        if (settings.descontoPromocao) {
            d.Liquido = applyProductDiscounts(d.Liquido, discounts, settings.roundingDecimals);
            d.LiquidoPromocao =
                applyProductDiscounts(d.LiquidoPromocao, discounts, settings.roundingDecimals);
        }
    }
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
    if (promocao <= 0 || settings.descontoPromocao)
        d.Liquido = applyProductDiscounts(d.Liquido, productDiscounts(row), settings.roundingDecimals);
    d.Liquido = RoundTo(d.Liquido, 4);
    d.LiquidoTela = "R$ " + FormatNumber(2, false, false, d.Liquido);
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
    BindProductParams(*statement, params);
    statement->bindAll(extra);
    return loadRows<ProductDerived>(
        *statement, [&](const ColumnValues& row) { return DeriveProductFields(row, settings); });
}

PromotionItemRows LoadPromotionItems(Database& db, const ProductQueryParams& params, qint64 idPromocao,
                                     const ProductFieldSettings& settings)
{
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
