#pragma once

#include <QColor>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QPainter;

namespace reports {

struct ChartData;

// How a text is drawn. Sizes are in points.
struct TextStyle
{
    double size = 8;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;

    TextStyle withSize(double s) const
    {
        TextStyle t = *this;
        t.size = s;
        return t;
    }
    TextStyle withBold(bool b = true) const
    {
        TextStyle t = *this;
        t.bold = b;
        return t;
    }
    TextStyle withAlign(Qt::Alignment a) const
    {
        TextStyle t = *this;
        t.align = a;
        return t;
    }
    TextStyle withColor(const QColor& c) const
    {
        TextStyle t = *this;
        t.color = c;
        return t;
    }
};

// One thing drawn on a page. Coordinates are points from the page's top-left corner.
struct DrawOp
{
    enum class Kind
    {
        Text,    // text on one line, clipped to rect
        Box,     // rectangle: fill and/or outline
        Line,    // from rect.topLeft() to rect.bottomRight()
        Picture, // picture file fitted into rect, kept in proportion; skipped when it cannot be read
        Logo,    // the distributor's report logo
        Chart,   // a bar or pie chart
    };
    Kind kind = Kind::Text;
    QRectF rect;
    QString text; // Text: the text; Picture: the file name
    TextStyle style;
    QColor fill = Qt::transparent;
    QColor pen = Qt::transparent;
    double penWidth = 0.5;
    std::shared_ptr<const ChartData> chart;
};

// Stand-ins for the page number and the page count inside texts; the builder replaces them
// once the number of pages is known.
inline constexpr QChar kPageNumberMark = QChar(0xE000);
inline constexpr QChar kPageCountMark = QChar(0xE001);

// A finished report: its pages as lists of what is drawn on each, independent of any device.
// The same document is painted on the preview, on a printer or into a PDF, and tests read it.
class ReportDocument
{
public:
    QString title; // shown by the preview and stored as the PDF's title
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<std::vector<DrawOp>> pages;

    int pageCount() const { return int(pages.size()); }
    QSizeF pageSize() const; // A4 in points, turned by the orientation

    // Every text of one page, in drawing order (tests).
    QStringList texts(int page) const;
    // Texts of all pages, page after page.
    QStringList allTexts() const;
    // The first text op of the page whose text equals `text`, or nullptr.
    const DrawOp* findText(int page, const QString& text) const;
    // Ops of one kind on a page.
    std::vector<const DrawOp*> ops(int page, DrawOp::Kind kind) const;
};

// Paints one page with its top-left corner at the painter's origin, `dotsPerPoint` device units
// per point (a 1200 dpi PDF: 1200 / 72).
void PaintPage(const ReportDocument& document, int page, QPainter& painter, double dotsPerPoint);

// Writes the document as an A4 PDF. The file is written under a temporary name and renamed when
// complete, so a failure never leaves a partial file and keeps an older file of that name.
// False with a Portuguese message on failure.
bool WritePdf(const ReportDocument& document, const QString& fileName, QString* error = nullptr);

// The distributor's logo, drawn into a rectangle in device units.
void PaintReportLogo(QPainter& painter, const QRectF& deviceRect);

} // namespace reports
