/*
 * Lays a table out on a ReportBuilder. The constructor turns the columns' relative widths into
 * absolute left edges and widths across the band. It then registers a column-header painter with
 * the builder, which repeats the header while the table lasts. Each addRow adds one band as tall
 * as its tallest wrapped cell, and end() stops the header from repeating. The header closure holds
 * its own copies of the columns, the style and the positions, so later pages can use it after this
 * object is gone.
 */
#include "ReportTable.h"

#include "ReportText.h"

namespace reports {

ReportTable::ReportTable(ReportBuilder& builder, QList<TableColumn> columns, TableStyle style)
    : m_builder(builder), m_columns(std::move(columns)), m_style(std::move(style))
{
    // Widths are shares of their total. For example, widths 1, 2 and 1 in a 400-point band give
    // 100, 200 and 100 points, at left edges 0, 100 and 300.
    double total = 0;
    for (const TableColumn& c : m_columns)
        total += c.width;
    double x = 0;
    for (const TableColumn& c : m_columns) {
        const double w = m_builder.bandWidth() * c.width / total;
        m_left << x;
        m_width << w;
        x += w;
    }
    // The header is one line of the head style plus padding above and below. With the default 2.5
    // padding, that is the line height plus 5.
    const double headHeight = LineHeight(m_style.head) + 2 * m_style.padding;
    // The painter keeps its own copies: it runs on later pages, whatever happens to this object.
    m_builder.setColumnHeader(headHeight, [columns = m_columns, style = m_style, left = m_left,
                                           width = m_width](Band& band) {
        band.box(QRectF(0, 0, band.width(), band.height()), style.headFill);
        for (int i = 0; i < columns.size(); ++i) {
            // Header captions are inset by the padding on both sides and centred vertically over
            // the full band height.
            const QRectF cell(left[i] + style.padding, 0, width[i] - 2 * style.padding, band.height());
            band.text(cell, columns[i].caption, style.head.withAlign(columns[i].align | Qt::AlignVCenter));
        }
        // The outer box gives the edges. Inner rules start at column 1 because column 0's left
        // edge is the box's own edge.
        if (style.verticalRules) {
            band.box(QRectF(0, 0, band.width(), band.height()), Qt::transparent, style.ruleColor, 0.5);
            for (int i = 1; i < columns.size(); ++i)
                band.line(QPointF(left[i], 0), QPointF(left[i], band.height()), style.ruleColor, 0.5);
        }
    });
}

double ReportTable::columnLeft(int column) const
{
    return m_left.at(column);
}

double ReportTable::columnWidth(int column) const
{
    return m_width.at(column);
}

double ReportTable::rowHeight(const QStringList& cells) const
{
    // Only wrapping columns can add lines; any other cell counts as one line. Extra cells beyond
    // the columns are ignored, and missing cells count as nothing. For example, a cell that wraps
    // to 3 lines gives 3 × line height + 5 with the default padding.
    int lines = 1;
    for (int i = 0; i < m_columns.size() && i < cells.size(); ++i)
        if (m_columns[i].wrap)
            lines = std::max(lines,
                             int(WrapText(cells[i], m_style.cell, m_width[i] - 2 * m_style.padding).size()));
    return lines * LineHeight(m_style.cell) + 2 * m_style.padding;
}

void ReportTable::paintRules(Band& band) const
{
    // Starts at column 1: these are the boundaries between columns, not the outer edges.
    for (int i = 1; i < m_columns.size(); ++i)
        band.line(QPointF(m_left[i], 0), QPointF(m_left[i], band.height()), m_style.ruleColor, 0.5);
}

void ReportTable::addRow(const QStringList& cells, const QColor& shade, double height)
{
    // A positive height is used as given. Otherwise the row is exactly as tall as rowHeight
    // computes, so it never splits.
    m_builder.addBand(height > 0 ? height : rowHeight(cells), [&](Band& band) {
        if (shade.alpha() > 0)
            band.box(QRectF(0, 0, band.width(), band.height()), shade);
        const double lineHeight = LineHeight(m_style.cell);
        for (int i = 0; i < m_columns.size() && i < cells.size(); ++i) {
            const QRectF cell(m_left[i] + m_style.padding, m_style.padding, m_width[i] - 2 * m_style.padding,
                              band.height() - 2 * m_style.padding);
            const TextStyle style = m_style.cell.withAlign(m_columns[i].align | Qt::AlignVCenter);
            if (m_columns[i].wrap)
                band.wrappedText(QRectF(cell.left(), cell.top(), cell.width(), lineHeight), cells[i], style);
            else
                band.text(QRectF(cell.left(), cell.top(), cell.width(), lineHeight), cells[i], style);
        }
        // The row draws its left, right and bottom edges but no top edge. Its top is the bottom
        // edge of the row above or of the header box.
        if (m_style.verticalRules) {
            band.line(QPointF(0, 0), QPointF(0, band.height()), m_style.ruleColor, 0.5);
            band.line(QPointF(band.width(), 0), QPointF(band.width(), band.height()), m_style.ruleColor, 0.5);
            band.line(QPointF(0, band.height()), QPointF(band.width(), band.height()), m_style.ruleColor,
                      0.5);
            paintRules(band);
        }
    });
    ++m_rows;
}

void ReportTable::end()
{
    // Called before a summary, so the summary's bands are not preceded by the column header.
    m_builder.endColumnHeader();
}

} // namespace reports
