#pragma once

// The grids' model: a table over typed rows, described by a column list.
//
//   struct Title { QString customer; QDate due; double value; int daysLate; };
//
//   auto* model = new RowTableModel<Title>(
//       {{.title = "Cliente", .name = "RAZAO", .field = [](const Title& t) -> QVariant { return t.customer;
//       }},
//        {.title = "Vencimento", .field = [](const Title& t) -> QVariant { return t.due; },
//         .format = DateText()},
//        {.title = "Valor", .field = [](const Title& t) -> QVariant { return t.value; },
//         .format = DecimalText(2), .alignment = Qt::AlignRight | Qt::AlignVCenter,
//         .colour = [](const Title& t) { return t.daysLate > 0 ? QColor(Qt::red) : QColor(); }}},
//       this);
//   model->setRows(std::move(titles));
//   dbgTitulos->setModel(model);
//   dbgTitulos->setSortingEnabled(true); // a header click sorts by the column's raw value
//   const Title& current = model->row(dbgTitulos->currentIndex().row());
//   const int valueColumn = model->columnOf("VALOR"); // by name, resolved once
//
// Query results (store::Rows) use QueryTableModel: a column names its query column in `name` and
// leaves `field` empty; the name is resolved to an index once per setRows, not per cell.
//
//   auto* model = new QueryTableModel({{.title = "Código", .name = "CODIGO"},
//                                      {.title = "Preço", .name = "Liquido", .format = DecimalText(2)}});
//   model->setRows(rows.columns, rows.rows);
//
// Roles: Qt::DisplayRole gives the formatted text, Qt::EditRole and Qt::UserRole the raw value,
// Qt::TextAlignmentRole the alignment, Qt::ForegroundRole the colour rule's colour; a column's
// style rule gives the cell's background, text colour and weight (Qt::BackgroundRole,
// Qt::ForegroundRole, Qt::FontRole), and setAlternateRows paints the other rows' background.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

// Display texts of raw values (an invalid value shows as empty text).
using ValueFormat = std::function<QString(const QVariant& value)>;
ValueFormat DecimalText(int decimals); // "1.234,50"
ValueFormat DateText();                // QDate or QDateTime as "dd/mm/yyyy"

// Order of two raw values for sorting: empty first, numbers by value, dates by date, texts by the
// Portuguese collation ignoring case. Negative, zero or positive.
int CompareCellValues(const QVariant& a, const QVariant& b);

// How a cell is drawn besides its text; an invalid colour keeps the grid's own.
struct CellStyle
{
    QColor background{};
    QColor foreground{};
    bool bold = false;
};
// Bold white on red: a cell that asks for attention (overdue, blocked).
inline CellStyle AlertCell()
{
    return {QColor(Qt::red), QColor(Qt::white), true};
}
// Rows alternate white and a light beige.
QColor AlternateRowColour(int row);

template <typename Row> struct TableColumn
{
    QString title{};                             // header text
    QString name{};                              // the field's name: finds the column (columnOf)
    std::function<QVariant(const Row&)> field{}; // the raw value, shown and sorted
    ValueFormat format{};                        // display text; the value's plain text when empty
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QColor(const Row&)> colour{};   // text colour; an invalid colour keeps the default
    std::function<CellStyle(const Row&)> style{}; // background, text colour and weight of the cell
};

template <typename Row> class RowTableModel : public QAbstractTableModel
{
public:
    using Column = TableColumn<Row>;

    explicit RowTableModel(QList<Column> columns, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_columns(std::move(columns))
    {
        for (int i = 0; i < m_columns.size(); ++i)
            if (!m_columns[i].name.isEmpty())
                m_byName.insert(m_columns[i].name.toUpper(), i);
    }

    // Replaces every row; the order is the given one until the next sort.
    void setRows(std::vector<Row> rows)
    {
        beginResetModel();
        m_rows = std::move(rows);
        m_order.resize(m_rows.size());
        std::iota(m_order.begin(), m_order.end(), 0);
        rowsReplaced();
        endResetModel();
    }

    // Rows alternate white and a light beige where no style gives a background.
    void setAlternateRows(bool alternate) { m_alternateRows = alternate; }

    // The row shown at view row `row`.
    const Row& row(int row) const { return m_rows[m_order[size_t(row)]]; }
    const std::vector<Row>& rows() const { return m_rows; }
    const QList<Column>& columns() const { return m_columns; }
    // The column whose name is `name` (ignoring case), or -1.
    int columnOf(const QString& name) const { return m_byName.value(name.toUpper(), -1); }
    QVariant rawValue(int row, int column) const { return value(this->row(row), column); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return {};
        const Column& column = m_columns[index.column()];
        const Row& r = row(index.row());
        switch (role) {
        case Qt::DisplayRole: {
            const QVariant raw = value(r, index.column());
            if (column.format)
                return column.format(raw);
            return raw.isValid() ? raw.toString() : QString();
        }
        case Qt::EditRole:
        case Qt::UserRole:
            return value(r, index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(column.alignment);
        case Qt::BackgroundRole: {
            const QColor background = column.style ? column.style(r).background : QColor();
            if (background.isValid())
                return background;
            return m_alternateRows ? QVariant(AlternateRowColour(index.row())) : QVariant();
        }
        case Qt::ForegroundRole:
            if (column.style)
                if (const QColor colour = column.style(r).foreground; colour.isValid())
                    return colour;
            if (column.colour) {
                const QColor colour = column.colour(r);
                if (colour.isValid())
                    return colour;
            }
            return {};
        case Qt::FontRole: {
            if (!column.style || !column.style(r).bold)
                return {};
            QFont font;
            font.setBold(true);
            return font;
        }
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override
    {
        if (orientation == Qt::Horizontal && section >= 0 && section < columnCount()) {
            if (role == Qt::DisplayRole)
                return m_columns[section].title;
            if (role == Qt::TextAlignmentRole)
                return QVariant::fromValue(m_columns[section].alignment);
        }
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    // Stable sort by the column's raw value; selections and current rows follow their rows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override
    {
        if (column < 0 || column >= columnCount())
            return;
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList before = persistentIndexList();
        std::vector<size_t> rowsBefore;
        for (const QModelIndex& index : before)
            rowsBefore.push_back(m_order[size_t(index.row())]);

        std::vector<QVariant> keys(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            keys[i] = value(m_rows[i], column);
        std::stable_sort(m_order.begin(), m_order.end(), [&keys, order](size_t a, size_t b) {
            const int c = CompareCellValues(keys[a], keys[b]);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });

        std::vector<int> position(m_order.size());
        for (size_t i = 0; i < m_order.size(); ++i)
            position[m_order[i]] = int(i);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i)
            after << index(position[rowsBefore[size_t(i)]], before[i].column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

protected:
    // Called inside setRows, before the views learn of the new rows.
    virtual void rowsReplaced() {}
    virtual QVariant value(const Row& row, int column) const
    {
        const Column& c = m_columns[column];
        return c.field ? c.field(row) : QVariant();
    }

    QList<Column> m_columns;

private:
    std::vector<Row> m_rows;
    std::vector<size_t> m_order; // view row -> index in m_rows
    QHash<QString, int> m_byName;
    bool m_alternateRows = false;
};

// A RowTableModel over query rows (the values of one result row in column order). Columns without
// a field take the query column of their name, resolved once per setRows.
class QueryTableModel : public RowTableModel<QVariantList>
{
public:
    explicit QueryTableModel(QList<Column> columns, QObject* parent = nullptr);

    void setRows(const QStringList& queryColumns, QList<QVariantList> rows);

protected:
    void rowsReplaced() override;
    QVariant value(const QVariantList& row, int column) const override;

private:
    QStringList m_queryColumns;
    std::vector<int> m_queryIndex; // table column -> query column, -1 when absent
};
