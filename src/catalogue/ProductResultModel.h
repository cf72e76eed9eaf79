#pragma once

#include "catalogue/ProductSearch.h"
#include "orders/PriceCheck.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace catalogue {

// One column of the product grids: caption, the row field shown, the field it sorts by (empty:
// not sortable), how the value is written and the least width the grid gives it (pixels).
struct ProductColumn
{
    enum class Format
    {
        Text,
        Price,   // four decimals with thousands dots
        Number,  // as few decimals as the value needs
        Nothing, // no text (the negotiated marker is drawn instead)
    };
    QString caption;
    QString field;
    QString sortField;
    Format format = Format::Text;
    int width = 80;
};

// The grid columns of the product search, in order; the first caption of the similar products
// grid is "Código Similar".
const QList<ProductColumn>& ProductGridColumns();

// The search result as the grid shows it: rows priced once when read, sorted by a column, and
// the "Sem ST" view that shows only rows without substitution tax. Painting reads stored values.
// A started search is read a batch at a time: the first rows at once, more as the grid scrolls
// to them (canFetchMore/fetchMore) and the rest while the program is idle; sorting, the "Sem ST"
// view and fetchAll read every row first.
class ProductResultModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Role
    {
        ValueRole = Qt::UserRole + 1, // the field's raw value
        AlertRole,                    // bool: out of stock or not released (stock cell in red)
        PromotionRole,                // bool: PROMOCAO > 0
        NegotiatedRole,               // bool: NEGOCIADO = 'S'
    };

    explicit ProductResultModel(QObject* parent = nullptr);

    // The caption of column 0 (the similar-products grid names it "Código Similar").
    void setFirstCaption(const QString& caption);

    void setRows(SearchRows rows);
    // Shows a started search: the result held before is released first, then the first rows are
    // read. `total` is the count of rows the search finds.
    void startSearch(std::unique_ptr<SearchCursor> cursor, int total);
    void clear();
    bool isEmpty() const { return m_rows.size() == 0; }
    // Rows shown so far (after the "Sem ST" view).
    int count() const { return int(m_view.size()); }
    // Rows the result shows once every row was read.
    int total() const;
    // Reads every row left of a started search.
    void fetchAll();
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    void setSemSt(bool on);
    bool semSt() const { return m_semSt; }

    // Sorts ascending by a grid column; false (nothing changes) for a column that does not sort.
    // The views keep their current and selected rows on the same products (a layout change, not
    // a reset).
    bool sortByColumn(int column);
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A field of a shown row: a computed field or a query column (NULL when absent).
    QVariant value(int row, const QString& field) const;
    QString text(int row, const QString& field) const { return value(row, field).toString(); }
    const SearchRows& rows() const { return m_rows; }
    int sourceRow(int row) const { return m_view[size_t(row)]; }
    // The shown row of a product code, or -1.
    int findCode(const QString& codigo) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The least width of each grid column, in column order.
    static QList<int> columnWidths();

    // The text a grid cell shows.
    QString cellText(int row, int column) const;

private:
    void rebuildView();
    // Reads up to `limit` more rows (negative: all), or with a slice (ms, not negative) as many as
    // that time allows, and shows those the view takes.
    void readMore(int limit, qint64 sliceMs = -1);
    void readWhileIdle();

    SearchRows m_rows;
    std::unique_ptr<SearchCursor> m_cursor; // the search still being read
    int m_total = 0;
    bool m_idleReadQueued = false;
    std::vector<int> m_order; // every row, in sort order
    std::vector<int> m_view;  // the rows shown
    bool m_semSt = false;
    QString m_firstCaption;
};

// What the price windows are opened with for shown row `row` of a product grid: the row's prices,
// maxima and flags as the search priced them, the discounts 1 to 5 (the maxima in maximum-discount
// mode), the customer's tax profile and the state discount where the product takes it. The
// description is left to the window that opens (each shows its own).
orders::PriceCheckData PriceCheckFor(const ProductResultModel& model, int row, const SearchPricing& pricing);

} // namespace catalogue
