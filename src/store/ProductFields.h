#pragma once

#include "common/PriceHelpers.h"
#include "store/Database.h"
#include "store/ProductQueries.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>
#include <vector>

struct AppContext;

namespace store {

// The company and user settings the derived product fields depend on.
struct ProductFieldSettings
{
    int roundingDecimals = 2;        // DECIMAISARRED
    bool descontoPromocao = false;   // DESCONTOPROMOCAO = 'S'
    double pricePercentage = 0;      // TB_USUARIO.PERCPRECO
    QString mostraEstoqueReal = "S"; // MOSTRAESTOQUEREAL: "S", "N", "M" or another value

    static ProductFieldSettings FromApp(const AppContext& app);
};

// Reads the settings from TB_EMPRESA and TB_USUARIO of a database file; missing rows or NULL
// columns keep the defaults.
ProductFieldSettings ReadProductFieldSettings(Database& db);

// The stock text of a product row.
QString StockText(const QString& mostraEstoqueReal, const QString& liberado, double estoque, double embalagem,
                  const QString& unidade);

// Liquido raised by the representative's percentage; empty when the percentage is not positive.
std::optional<double> RaisedPrice(double liquido, double pricePercentage);

// Derived fields of the product query (and of the similar products query).
struct ProductDerived
{
    double Liquido = 0;
    double LiquidoPromocao = 0;
    std::optional<double> PercPreco;
    QString InfEstoque;

    // The field of that name, or nothing when the name is not a derived field.
    std::optional<QVariant> field(const QString& name) const;
};
ProductDerived DeriveProductFields(const ColumnValues& row, const ProductFieldSettings& settings);

// Derived fields of the promotion items query.
struct PromotionItemDerived
{
    double Liquido = 0;
    QString LiquidoTela;  // "R$ 12,50"
    QString IndiceFolder; // text searched in the promotion window
    std::optional<QVariant> field(const QString& name) const;
};
PromotionItemDerived DerivePromotionItemFields(const ColumnValues& row, const ProductFieldSettings& settings);

// Derived fields of the open titles query.
struct OpenTitleDerived
{
    QString Cliente;           // CODIGOCLIENTE-RAZAO
    std::optional<int> Atraso; // days overdue; empty when VENCIMENTO is not a date
    std::optional<QVariant> field(const QString& name) const;
};
OpenTitleDerived DeriveOpenTitleFields(const ColumnValues& row, const QDate& today);

// Query columns with a case-insensitive name index.
class ResultColumns
{
public:
    ResultColumns() = default;
    explicit ResultColumns(QStringList names);
    const QStringList& names() const { return m_names; }
    int indexOf(const QString& name) const
    {
        const auto it = m_index.constFind(name);
        return it != m_index.cend() ? it.value() : m_index.value(name.toUpper(), -1);
    }

private:
    QStringList m_names;
    QHash<QString, int> m_index;
};

// Query values held compactly, column by column: each column keeps its distinct values once
// (numbers as their bits, texts as UTF-8 in blocks that never move) and each cell is an index
// into them, one, two or four bytes wide as the column's count of distinct values needs (a
// catalogue repeats flags, units, groups and tax columns on every row). Cells are kept in blocks
// of a fixed number of rows, so a growing result never copies what it already holds.
class CompactRows
{
public:
    CompactRows() = default;
    explicit CompactRows(QStringList names);
    const ResultColumns& columns() const { return m_columns; }
    int size() const { return m_size; }
    QVariant value(int row, int column) const;
    // A column's distinct values (0 is NULL) and the one a cell holds: what is compared once per
    // value rather than once per row.
    int distinctCount(int column) const { return int(m_data[size_t(column)].types.size()); }
    QVariant distinctValue(int column, quint32 index) const;
    quint32 distinctIndex(int row, int column) const { return m_data[size_t(column)].index(size_t(row)); }
    // Bytes held by the cells, the distinct values and their texts.
    size_t heldBytes() const;

private:
    friend class CompactRowsReader;
    static constexpr size_t kBlockRows = 4096;

    struct Column
    {
        // While every cell so far holds the same value there are no blocks, only that value.
        bool constant = true;
        quint32 only = 0;
        int indexBytes = 1;
        std::vector<std::vector<quint8>> blocks; // kBlockRows cells each, indexBytes per cell
        std::vector<quint64> payload;            // per distinct value: number bits or text place
        std::vector<quint8> types;               // per distinct value: the engine's type; 0 is NULL

        quint32 index(size_t row) const;
        void setIndex(size_t row, quint32 index);
        void widenTo(int bytes);
    };
    // A text's bytes: a 4-byte length, then the bytes.
    const char* textAt(quint64 place) const;
    quint64 storeText(const char* bytes, quint32 length);

    ResultColumns m_columns;
    int m_size = 0;
    std::vector<Column> m_data;
    std::vector<std::vector<char>> m_texts; // blocks of texts, never moved once written
};

// Query rows with their derived fields computed once as they were read; a grid model shows
// them without recomputing.
template <typename Derived> struct TypedRows
{
    CompactRows values;
    std::vector<Derived> derived;

    int size() const { return values.size(); }
    const ResultColumns& columns() const { return values.columns(); }
    // A derived field by its name, else the query column (NULL when absent).
    QVariant value(int row, const QString& name) const
    {
        if (auto v = derived[size_t(row)].field(name))
            return *v;
        const int index = values.columns().indexOf(name);
        return index < 0 ? QVariant() : values.value(row, index);
    }
};

// One row of a TypedRows as ColumnValues (for CalculateST and the derivation functions).
template <typename Derived> class TypedRowView : public ColumnValues
{
public:
    TypedRowView(const TypedRows<Derived>& rows, int row) : m_rows(rows), m_row(row) {}
    QVariant value(const QString& column) const override { return m_rows.value(m_row, column); }

private:
    const TypedRows<Derived>& m_rows;
    int m_row;
};

using ProductRows = TypedRows<ProductDerived>;
using PromotionItemRows = TypedRows<PromotionItemDerived>;
using OpenTitleRows = TypedRows<OpenTitleDerived>;

// Reads the rows of a statement into compact rows, all at once or a batch at a time. Each column
// looks its values up among the values seen so far; a column whose values are mostly distinct
// (codes, descriptions) stops looking up.
class CompactRowsReader
{
public:
    // The statement is bound and ready to step; it must outlive the reader.
    explicit CompactRowsReader(Statement& statement);
    ~CompactRowsReader();
    CompactRowsReader(const CompactRowsReader&) = delete;
    CompactRowsReader& operator=(const CompactRowsReader&) = delete;

    // Empty rows with the statement's columns, for read() to fill.
    CompactRows emptyRows() const;
    // Reads up to `limit` more rows into `rows` (a negative limit: every row left); onRow sees
    // each as it is read. False once the statement has no more rows. `rows` is the same object
    // on every call.
    bool read(CompactRows& rows, int limit, const std::function<void(const ColumnValues& row)>& onRow);
    bool atEnd() const { return m_atEnd; }

private:
    struct Lookup;
    quint32 cellIndex(CompactRows& rows, int c);
    void stopLookingUpDistinctColumns(const CompactRows& rows);

    Statement& m_statement;
    QStringList m_names;
    std::vector<Lookup> m_lookups;
    bool m_atEnd = false;
};

// Reads every row of a statement into compact rows; onRow sees each row as it is read (to derive
// the fields of a TypedRows).
CompactRows ReadCompactRows(Statement& statement, const std::function<void(const ColumnValues& row)>& onRow);

// Runs a product query (qrProdutos, qrSimilar or an adjusted copy) and derives the fields of
// every row. `extra` binds further parameters of the window's condition (":SIMILAR", ...).
ProductRows LoadProducts(Database& db, const QueryParts& query, const ProductQueryParams& params,
                         const ProductFieldSettings& settings, const Params& extra = {});
PromotionItemRows LoadPromotionItems(Database& db, const ProductQueryParams& params, qint64 idPromocao,
                                     const ProductFieldSettings& settings);
OpenTitleRows LoadOpenTitles(Database& db, const QueryParts& query, const QDate& today,
                             const Params& extra = {});

} // namespace store
