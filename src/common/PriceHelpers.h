#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <initializer_list>
#include <span>

// Column values of one row read by name: a product grid row, an order item row or a plain map.
// A missing column reads as NULL (an invalid QVariant).
class ColumnValues
{
public:
    virtual ~ColumnValues() = default;
    virtual QVariant value(const QString& column) const = 0;

    // NULL texts read as empty, NULL or unreadable numbers as 0.
    QString text(const QString& column) const;
    double number(const QString& column) const;
    // A flag is set exactly when its trimmed text is "S".
    bool flag(const QString& column) const;
};

// A row held in a hash from column name to value (tests, ad-hoc rows).
class HashColumnValues : public ColumnValues
{
public:
    HashColumnValues() = default;
    explicit HashColumnValues(QVariantHash values) : m_values(std::move(values)) {}
    QVariant value(const QString& column) const override { return m_values.value(column); }
    void set(const QString& column, const QVariant& value) { m_values.insert(column, value); }

private:
    QVariantHash m_values;
};

// Another row read through with its net price Liquido replaced: the price CalculateST starts from.
// It holds the row by reference, so it lives no longer than the row.
class RowWithLiquido : public ColumnValues
{
public:
    RowWithLiquido(const ColumnValues& row, double liquido) : m_row(row), m_liquido(liquido) {}
    QVariant value(const QString& column) const override
    {
        return column == QLatin1String("Liquido") ? QVariant(m_liquido) : m_row.value(column);
    }

private:
    const ColumnValues& m_row;
    double m_liquido;
};

// Everything CalculateST needs besides the row.
struct StArguments
{
    // One of "ATACADO_SIMPLES", "ATACADO", "FISICA", "VAREJO_SIMPLES", "VAREJO".
    QString customerClass;
    // "J" for a company, anything else for a person.
    QString personKind;
    bool addIPI = false;
    // Unit price; 0 or less uses the row's Liquido.
    double price = 0;
    bool computeST = false;
    bool allowInStateDistribution = false;
    bool priceIncludesIPI = false;
    QString companyRegime;
    QString companyState;
    QString customerState;
};

// Substitution tax (ST) of one unit. The row carries the product columns, the matching
// TB_PROTOCOLOS columns under their own names, the TB_ESTADO columns of the customer's state
// prefixed with EST_ and the net price Liquido. The result is not bounded below.
double CalculateST(const ColumnValues& row, const StArguments& args);

// The quantity moved to a multiple of the package: below half a package rounds down,
// from half a package up (7 with package 5 gives 5, 8 gives 10, 3 gives 5).
double RoundToPackage(int decimals, double package, double quantity);

// Product of (100 - d) / 100 over the positive percentages; zero and negative entries are skipped.
double CompoundDiscountFactor(std::span<const double> discounts);
inline double CompoundDiscountFactor(std::initializer_list<double> discounts)
{
    return CompoundDiscountFactor(std::span<const double>(discounts.begin(), discounts.size()));
}
