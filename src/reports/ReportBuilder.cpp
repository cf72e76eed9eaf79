/*
 * Band methods record DrawOps into one page's op list, each shifted by the band's origin.
 * ReportBuilder opens pages lazily, runs the header painter when a page opens and the footer and
 * frame when it closes, and stacks bands down the current column, moving to the next column or
 * page when one does not fit and repeating column heads there. Bands always go into pages.back().
 * finish closes the last page and only then, with the total known, swaps the page number and count
 * marks in text ops.
 */
#include "ReportBuilder.h"

#include "ReportText.h"

namespace reports {

void Band::text(const QRectF& rect, const QString& text, const TextStyle& style)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.rect = place(rect);
    op.text = text;
    op.style = style;
    m_ops.push_back(std::move(op));
}

double Band::wrappedText(const QRectF& rect, const QString& text, const TextStyle& style)
{
    const double lineHeight = LineHeight(style);
    const QStringList lines = WrapText(text, style, rect.width());
    TextStyle lineStyle = style;
    // Keeps the caller's horizontal alignment but centres each line vertically in its own
    // line-height slot; e.g. three lines at 12 points are placed at 0, 12 and 24 and 36 is
    // returned, whatever the rectangle's height.
    lineStyle.align = (style.align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    for (int i = 0; i < lines.size(); ++i)
        this->text(QRectF(rect.left(), rect.top() + i * lineHeight, rect.width(), lineHeight), lines[i],
                   lineStyle);
    return lines.size() * lineHeight;
}

void Band::box(const QRectF& rect, const QColor& fill, const QColor& pen, double penWidth)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Box;
    op.rect = place(rect);
    op.fill = fill;
    op.pen = pen;
    op.penWidth = penWidth;
    m_ops.push_back(std::move(op));
}

void Band::line(const QPointF& from, const QPointF& to, const QColor& pen, double penWidth)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Line;
    // A line is kept as a rectangle whose top-left is `from` and bottom-right is `to`, both
    // shifted by the origin.
    op.rect = QRectF(from + m_origin, to + m_origin);
    op.pen = pen;
    op.penWidth = penWidth;
    m_ops.push_back(std::move(op));
}

void Band::picture(const QRectF& rect, const QString& fileName)
{
    if (fileName.isEmpty())
        return;
    DrawOp op;
    op.kind = DrawOp::Kind::Picture;
    op.rect = place(rect);
    op.text = fileName;
    m_ops.push_back(std::move(op));
}

void Band::logo(const QRectF& rect)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Logo;
    op.rect = place(rect);
    m_ops.push_back(std::move(op));
}

void Band::chart(const QRectF& rect, std::shared_ptr<const ChartData> chart)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Chart;
    op.rect = place(rect);
    op.chart = std::move(chart);
    m_ops.push_back(std::move(op));
}

QString PageOfPagesText(const QString& before, const QString& between)
{
    // The marks stay in the text until finish replaces them.
    return before + kPageNumberMark + between + kPageCountMark;
}

QString PageNumberText()
{
    return QString(kPageNumberMark);
}

ReportBuilder::ReportBuilder(PageSetup setup) : m_setup(std::move(setup))
{
    m_document.orientation = m_setup.orientation;
    m_document.title = m_setup.title;
    // Read after the orientation is set, so a landscape setup gets the turned page size.
    m_page = m_document.pageSize();
}

void ReportBuilder::setPageHeader(double height, BandPainter painter)
{
    m_headerHeight = height;
    m_header = std::move(painter);
}

void ReportBuilder::setPageFooter(double height, BandPainter painter)
{
    m_footerHeight = height;
    m_footer = std::move(painter);
}

void ReportBuilder::setColumns(int count, double gap)
{
    m_columns = std::max(1, count);
    m_columnGap = gap;
    m_column = 0;
    // Called mid-page, the columns start below what is already placed instead of at the body top.
    m_flowTop = m_pageOpen ? m_y : bodyTop();
}

void ReportBuilder::setColumnHeader(double height, BandPainter painter)
{
    m_columnHeaderHeight = height;
    m_columnHeader = std::move(painter);
    m_columnHeaderPending = true;
}

void ReportBuilder::endColumnHeader()
{
    m_columnHeader = nullptr;
    m_columnHeaderHeight = 0;
    m_columnHeaderPending = false;
}

double ReportBuilder::bandWidth() const
{
    const double inner = m_page.width() - m_setup.margins.left() - m_setup.margins.right();
    // E.g. a 595-point page with 28-point side margins leaves 539; two columns with a 12-point gap
    // are (539 - 12) / 2 = 263.5 wide.
    return (inner - (m_columns - 1) * m_columnGap) / m_columns;
}

double ReportBuilder::bodyHeight() const
{
    return bodyBottom() - bodyTop();
}

double ReportBuilder::bodyBottom() const
{
    return m_page.height() - m_setup.margins.bottom() - m_footerHeight;
}

double ReportBuilder::remaining()
{
    if (!m_pageOpen)
        startPage();
    // Can open a page (and run the header) just by asking; a pending column head's height is
    // reserved too.
    return bodyBottom() - m_y - (m_columnHeaderPending ? m_columnHeaderHeight : 0);
}

QPointF ReportBuilder::columnOrigin() const
{
    return QPointF(m_setup.margins.left() + m_column * (bandWidth() + m_columnGap), m_y);
}

void ReportBuilder::startPage()
{
    m_document.pages.emplace_back();
    m_pageOpen = true;
    // Counted after the new page is added, so the first page is 1.
    const int number = m_document.pageCount();
    if (m_header) {
        Band band(m_document.pages.back(), QPointF(m_setup.margins.left(), m_setup.margins.top()),
                  m_page.width() - m_setup.margins.left() - m_setup.margins.right(), m_headerHeight, number);
        m_header(band);
    }
    m_y = bodyTop();
    m_flowTop = m_y;
    m_column = 0;
    if (m_columnHeader)
        m_columnHeaderPending = true;
}

void ReportBuilder::closePage()
{
    if (!m_pageOpen)
        return;
    std::vector<DrawOp>& ops = m_document.pages.back();
    const double inner = m_page.width() - m_setup.margins.left() - m_setup.margins.right();
    if (m_footer) {
        // The footer sits right under the body, above the bottom margin.
        Band band(ops, QPointF(m_setup.margins.left(), bodyBottom()), inner, m_footerHeight,
                  m_document.pageCount());
        m_footer(band);
    }
    if (m_setup.frame) {
        DrawOp frame;
        frame.kind = DrawOp::Kind::Box;
        // Drawn 4 points outside the margins on every side.
        frame.rect = QRectF(m_setup.margins.left() - 4, m_setup.margins.top() - 4, inner + 8,
                            m_page.height() - m_setup.margins.top() - m_setup.margins.bottom() + 8);
        frame.pen = Qt::black;
        frame.penWidth = 0.8;
        ops.push_back(frame);
    }
    m_pageOpen = false;
}

void ReportBuilder::placeColumnHeader()
{
    m_columnHeaderPending = false;
    if (!m_columnHeader)
        return;
    Band band(m_document.pages.back(), columnOrigin(), bandWidth(), m_columnHeaderHeight,
              m_document.pageCount());
    m_columnHeader(band);
    m_y += m_columnHeaderHeight;
}

void ReportBuilder::newPage()
{
    closePage();
    startPage();
}

void ReportBuilder::addBand(double height, const BandPainter& painter, double keepWithNext)
{
    if (!m_pageOpen)
        startPage();
    const double head = m_columnHeaderPending ? m_columnHeaderHeight : 0;
    const bool atTop = m_y <= m_flowTop + 0.01;
    // A band at the top of its column is placed even when too tall, so an oversized band cannot
    // break pages forever; keepWithNext only enters this test, m_y advances by height alone.
    if (!atTop && m_y + head + height + keepWithNext > bodyBottom() + 0.01) {
        if (m_column + 1 < m_columns) {
            ++m_column;
            // The next column starts at the same top as the first, below anything placed before
            // setColumns.
            m_y = m_flowTop;
            if (m_columnHeader)
                m_columnHeaderPending = true;
        } else {
            newPage();
        }
    }
    if (m_columnHeaderPending)
        placeColumnHeader();
    Band band(m_document.pages.back(), columnOrigin(), bandWidth(), height, m_document.pageCount());
    painter(band);
    m_y += height;
}

ReportDocument ReportBuilder::finish()
{
    // A report with no bands still yields one page with header and footer.
    if (!m_pageOpen && m_document.pages.empty())
        startPage();
    closePage();
    const QString count = QString::number(m_document.pageCount());
    for (int p = 0; p < m_document.pageCount(); ++p) {
        const QString number = QString::number(p + 1);
        for (DrawOp& op : m_document.pages[size_t(p)])
            if (op.kind == DrawOp::Kind::Text &&
                (op.text.contains(kPageNumberMark) || op.text.contains(kPageCountMark)))
                op.text.replace(kPageNumberMark, number).replace(kPageCountMark, count);
    }
    // The builder is left with an empty document, so later bands would start a new page 1.
    ReportDocument result = std::move(m_document);
    m_document = ReportDocument();
    return result;
}

} // namespace reports
