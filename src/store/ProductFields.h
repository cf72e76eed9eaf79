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

// Query values held compactly: each column keeps its distinct values once and each cell is an
// index into them (a catalogue repeats flags, units, groups and tax columns on every row).
class CompactRows
{
public:
    CompactRows() = default;
    explicit CompactRows(QStringList names);
    const ResultColumns& columns() const { return m_columns; }
    int size() const { return m_width == 0 ? 0 : int(m_cells.size() / size_t(m_width)); }
    QVariant value(int row, int column) const
    {
        return m_distinct[size_t(column)][m_cells[size_t(row) * size_t(m_width) + size_t(column)]];
    }

private:
    friend class CompactRowsReader;
    ResultColumns m_columns;
    int m_width = 0;
    std::vector<quint32> m_cells;
    std::vector<std::vector<QVariant>> m_distinct; // per column; index 0 is NULL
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
