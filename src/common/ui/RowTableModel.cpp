/*
 * Holds the non-template parts of the grid model: the two display formatters, the comparison the
 * template's sort uses, the alternating row colour and QueryTableModel. QueryTableModel::setRows
 * stores the query's column names, then calls the base setRows. The base runs rowsReplaced inside
 * its model reset, and that rebuilds the table-column to query-column map. value then reads each
 * cell through that map with no per-cell name search.
 */
#include "common/ui/RowTableModel.h"

#include "common/Numbers.h"
#include "common/Text.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// Only these stored types count as numbers; a numeric string is compared as text.
bool IsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool IsDate(const QVariant& value)
{
    return value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime;
}

QDateTime AsDateTime(const QVariant& value)
{
    // A QDate becomes the start of its day, so dates and date-times compare on one scale.
    return value.typeId() == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
}

// Needs only operator<; values with neither less than the other compare equal.
template <typename T> int Compare(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

ValueFormat DecimalText(int decimals)
{
    return [decimals](const QVariant& value) {
        return value.isValid() && !value.isNull() ? FormatNumber(decimals, true, false, value.toDouble())
                                                  : QString();
    };
}

ValueFormat DateText()
{
    return [](const QVariant& value) {
        // Non-date values show their plain text; invalid ones show empty text.
        if (!IsDate(value))
            return value.isValid() ? value.toString() : QString();
        return AsDateTime(value).date().toString(QStringLiteral("dd/MM/yyyy"));
    };
}

int CompareCellValues(const QVariant& a, const QVariant& b)
{
    const bool aEmpty = !a.isValid() || a.isNull();
    const bool bEmpty = !b.isValid() || b.isNull();
    if (aEmpty || bEmpty)
        return int(bEmpty) - int(aEmpty);
    if (IsNumber(a) && IsNumber(b))
        return Compare(a.toDouble(), b.toDouble());
    if (IsDate(a) && IsDate(b))
        return Compare(AsDateTime(a), AsDateTime(b));
    // Mixed kinds, such as a number against a date, fall back to comparing their texts.
    return PortugueseCollator().compare(a.toString(), b.toString());
}

QueryTableModel::QueryTableModel(QList<Column> columns, QObject* parent)
    : RowTableModel(std::move(columns), parent)
{
}

void QueryTableModel::setRows(const QStringList& queryColumns, QList<QVariantList> rows)
{
    // Stored before the base setRows because rowsReplaced, run inside it, reads these names.
    m_queryColumns = queryColumns;
    RowTableModel::setRows(std::vector<QVariantList>(std::make_move_iterator(rows.begin()),
                                                     std::make_move_iterator(rows.end())));
}

void QueryTableModel::rowsReplaced()
{
    m_queryIndex.assign(size_t(m_columns.size()), -1);
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        const QString& name = m_columns[i].name;
        // A column with an empty name stays at -1; otherwise the first query column matching it
        // ignoring case wins, so "Liquido" finds "LIQUIDO".
        for (qsizetype q = 0; q < m_queryColumns.size() && !name.isEmpty(); ++q)
            if (m_queryColumns[q].compare(name, Qt::CaseInsensitive) == 0) {
                m_queryIndex[size_t(i)] = int(q);
                break;
            }
    }
}

QVariant QueryTableModel::value(const QVariantList& row, int column) const
{
    // A column's own field takes precedence over its name.
    if (m_columns[column].field)
        return m_columns[column].field(row);
    const int index = m_queryIndex[size_t(column)];
    // QList::value gives an invalid QVariant for an index past the row's end.
    return index < 0 ? QVariant() : row.value(index);
}

QColor AlternateRowColour(int row)
{
    // Odd view rows are beige, even rows white.
    return row % 2 == 1 ? QColor(250, 248, 245) : QColor(Qt::white);
}
