#pragma once

#include "reports/ReportDocument.h"

#include <QMarginsF>
#include <functional>
#include <memory>

// The banded report layer.
//
// A report is laid out once, into a ReportDocument (the list of what each page draws), and that
// document is then previewed, printed or written as a PDF, or read by tests. Typical use:
//
//   reports::ReportBuilder builder(QPageLayout::Portrait);
//   builder.setPageHeader(40, [&](reports::Band& band) { band.text({0, 0, band.width(), 14}, title, bold);
//   }); builder.setPageFooter(20, [&](reports::Band& band) { band.text(..., reports::PageOfPagesText()); });
//   reports::ReportTable table(builder, columns);   // column heads repeated on every page
//   for (const auto& row : rows)
//       table.addRow({row.code, row.name, row.value});
//   table.end();
//   builder.addBand(30, [&](reports::Band& band) { ... summary ... });   // after the last row
//   reports::ReportDocument document = builder.finish();   // "Página N de M" resolved here
//   reports::WritePdf(document, fileName, &error);          // or PreviewReport(document, window)
//
// All sizes are points (1/72 inch); a band's coordinates start at its own top-left corner.

namespace reports {

struct ChartData;

struct PageSetup
{
    PageSetup(QPageLayout::Orientation o = QPageLayout::Portrait, QString documentTitle = {})
        : orientation(o), title(std::move(documentTitle))
    {
    }

    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{28, 24, 28, 24}; // points
    bool frame = false;                // a thin frame around the printable area
    QString title;                     // the document's title
};

// What a band painter draws into: a rectangle of the page, at the band's place.
class Band
{
public:
    Band(std::vector<DrawOp>& ops, QPointF origin, double width, double height, int pageNumber)
        : m_ops(ops), m_origin(origin), m_width(width), m_height(height), m_page(pageNumber)
    {
    }

    double width() const { return m_width; }
    double height() const { return m_height; }
    int pageNumber() const { return m_page; } // 1-based

    void text(const QRectF& rect, const QString& text, const TextStyle& style);
    // Lines of a text wrapped to the rectangle's width, from its top; returns the height used.
    double wrappedText(const QRectF& rect, const QString& text, const TextStyle& style);
    void box(const QRectF& rect, const QColor& fill, const QColor& pen = Qt::transparent,
             double penWidth = 0.5);
    void line(const QPointF& from, const QPointF& to, const QColor& pen = Qt::black, double penWidth = 0.5);
    // A picture file fitted into the rectangle in proportion; nothing when the file is empty.
    void picture(const QRectF& rect, const QString& fileName);
    void logo(const QRectF& rect);
    void chart(const QRectF& rect, std::shared_ptr<const ChartData> chart);

private:
    QRectF place(const QRectF& rect) const { return rect.translated(m_origin); }

    std::vector<DrawOp>& m_ops;
    QPointF m_origin;
    double m_width;
    double m_height;
    int m_page;
};

using BandPainter = std::function<void(Band&)>;

// The text "Página N de M" / the page number alone, resolved when the document is finished.
QString PageOfPagesText(const QString& before = QStringLiteral("Página "),
                        const QString& between = QStringLiteral(" de "));
QString PageNumberText();

class ReportBuilder
{
public:
    explicit ReportBuilder(PageSetup setup);

    // Drawn at the top / bottom of every page. Set them before the first band.
    void setPageHeader(double height, BandPainter painter);
    void setPageFooter(double height, BandPainter painter);

    // Detail bands flow in `count` columns (filled top to bottom, then the next column, then the
    // next page); column heads are repeated at the top of each column.
    void setColumns(int count, double gap = 12);

    // Column heads: drawn now (before the next band) and again at the top of every later page or
    // column, until endColumnHeader().
    void setColumnHeader(double height, BandPainter painter);
    void endColumnHeader();

    // Places a band below the previous one. When it does not fit on the page (together with
    // `keepWithNext` points, for a group head that must not stay alone at the foot), it moves to
    // the next column or page.
    void addBand(double height, const BandPainter& painter, double keepWithNext = 0);
    void newPage();

    double bandWidth() const;  // page width inside the margins, or a column's width
    double bodyHeight() const; // room between page header and footer
    double remaining();        // room left below the last band in the current column

    // Closes the last page and resolves the page numbers.
    ReportDocument finish();

private:
    void startPage();
    void closePage();
    void placeColumnHeader();
    double bodyTop() const { return m_setup.margins.top() + m_headerHeight; }
    double bodyBottom() const;
    QPointF columnOrigin() const;

    PageSetup m_setup;
    ReportDocument m_document;
    QSizeF m_page;
    double m_headerHeight = 0;
    double m_footerHeight = 0;
    BandPainter m_header;
    BandPainter m_footer;
    double m_columnHeaderHeight = 0;
    BandPainter m_columnHeader;
    bool m_columnHeaderPending = false;
    int m_columns = 1;
    double m_columnGap = 12;
    int m_column = 0;
    double m_flowTop = 0; // where the columns of the current page start
    double m_y = 0;
    bool m_pageOpen = false;
};

} // namespace reports
