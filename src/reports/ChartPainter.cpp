/*
 * Draws bar and pie charts with QPainter into a given rectangle, for reports and previews.
 * PaintChart is the entry point: it clips to the rectangle, paints it white, and takes the title
 * off the top and the foot off the bottom. The remaining area goes to paintBars or paintPie. Every
 * length is multiplied by k. ChartColor gives the colour of point i, the same for a bar, a slice
 * and its legend swatch; ChartValueText writes the values shown in marks. AggregateRest can fold
 * the points beyond the first few into one before drawing.
 */
#include "ChartPainter.h"

#include "ReportText.h"
#include "common/Numbers.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace reports {

namespace {

// The step of the value axis: 1, 2 or 5 times a power of ten, about five steps up to `top`.
double niceStep(double top)
{
    // An empty or negative range falls back to a step of 1.
    if (top <= 0)
        return 1;
    // E.g. top 1100: raw 220, power 100; 100 and 200 are below 220, so the step is 500.
    const double raw = top / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (raw <= factor * power)
            return factor * power;
    return 10 * power;
}

QFont chartFont(double points, bool bold = false)
{
    TextStyle style;
    style.size = points;
    style.bold = bold;
    return ReportFont(style);
}

// A value mark: the text on a pale yellow label with a thin frame, centred on `anchor`.
void drawMark(QPainter& painter, const QPointF& anchor, const QString& text, double k)
{
    painter.setFont(chartFont(6.5));
    const QFontMetricsF metrics(painter.font(), painter.device());
    // The frame leaves 2k on each side of the text and 1.5k of extra height.
    const QSizeF size(metrics.horizontalAdvance(text) + 4 * k, metrics.height() + 1.5 * k);
    const QRectF box(anchor.x() - size.width() / 2, anchor.y() - size.height() / 2, size.width(),
                     size.height());
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0.4 * k));
    painter.setBrush(QColor(0xff, 0xff, 0xe1));
    painter.drawRect(box);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, text);
}

void paintBars(QPainter& painter, const QRectF& area, const ChartData& chart, double k)
{
    const QFontMetricsF labelMetrics(chartFont(7), painter.device());
    // Dereferences the largest point, so there must be at least one point; PaintChart calls this
    // only then.
    const double maxValue =
        std::max_element(chart.points.begin(), chart.points.end(), [](const auto& a, const auto& b) {
            return a.value < b.value;
        })->value;
    const double step = niceStep(maxValue * 1.1);
    // The axis goes 10% above the largest value, rounded up to whole steps. E.g. largest 1000:
    // step 500, top ceil(2.2)·500 = 1500, ticks 0, 500, 1000, 1500.
    const double top = std::max(step, std::ceil(maxValue * 1.1 / step) * step);

    QStringList tickTexts;
    // The half-step tolerance keeps the last tick at top from being lost to floating-point drift
    // in the running sum.
    for (double v = 0; v <= top + step / 2; v += step)
        tickTexts << FormatNumber(0, true, false, v);
    double axisWidth = 0;
    for (const QString& t : tickTexts)
        axisWidth = std::max(axisWidth, labelMetrics.horizontalAdvance(t));
    // On the left, room for the widest tick text plus 6k; on top, 10k for the marks; at the
    // bottom, two label lines plus 4k.
    const QRectF plot(area.left() + axisWidth + 6 * k, area.top() + 10 * k, area.width() - axisWidth - 10 * k,
                      area.height() - 10 * k - labelMetrics.height() * 2 - 4 * k);
    // An area too small for any plot draws nothing beyond what is already there.
    if (plot.width() <= 0 || plot.height() <= 0)
        return;

    painter.setFont(chartFont(7));
    for (int i = 0; i < tickTexts.size(); ++i) {
        const double y = plot.bottom() - plot.height() * (i * step) / top;
        painter.setPen(QPen(QColor(0xd8, 0xd8, 0xd8), 0.4 * k));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), y - labelMetrics.height() / 2, axisWidth, labelMetrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, tickTexts[i]);
    }
    painter.setPen(QPen(Qt::black, 0.6 * k));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());

    const int count = int(chart.points.size());
    const double slot = plot.width() / count;
    // Each bar fills 70% of its slot, but never more than 60k.
    const double barWidth = std::min(slot * 0.7, 60 * k);
    for (int i = 0; i < count; ++i) {
        const ChartPoint& point = chart.points[i];
        // Negative values are drawn as empty bars at the axis; their marks still show the real
        // value.
        const double height = plot.height() * std::max(0.0, point.value) / top;
        const QRectF bar(plot.left() + slot * i + (slot - barWidth) / 2, plot.bottom() - height, barWidth,
                         height);
        QLinearGradient shade(bar.topLeft(), bar.topRight());
        shade.setColorAt(0, ChartColor(i).lighter(125));
        shade.setColorAt(1, ChartColor(i).darker(110));
        painter.setPen(QPen(ChartColor(i).darker(140), 0.4 * k));
        painter.setBrush(shade);
        painter.drawRect(bar);
        painter.setFont(chartFont(7));
        painter.setPen(Qt::black);
        // Each label is centred in its slot and may wrap onto the two lines reserved below the
        // axis.
        painter.drawText(
            QRectF(plot.left() + slot * i, plot.bottom() + 2 * k, slot, labelMetrics.height() * 2),
            Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, point.label);
    }
    // The marks are drawn in a second pass, so the next bar cannot paint over the mark of the
    // previous one.
    for (int i = 0; i < count; ++i) {
        const double height = plot.height() * std::max(0.0, chart.points[i].value) / top;
        drawMark(painter, QPointF(plot.left() + slot * (i + 0.5), plot.bottom() - height - 7 * k),
                 ChartValueText(chart.points[i].value), k);
    }
}

void paintPie(QPainter& painter, const QRectF& area, const ChartData& chart, double k)
{
    double total = 0;
    // Negative values count as zero in the total, in the percentages and in the slice sizes.
    for (const ChartPoint& p : chart.points)
        total += std::max(0.0, p.value);

    // Legend on the left: colour, label, value and percentage.
    const QFont legendFont = chartFont(chart.points.size() > 18 ? 6 : 7);
    const QFontMetricsF metrics(legendFont, painter.device());
    // Rows shrink when needed so every legend row fits into the area's height.
    const double rowHeight =
        std::min(metrics.height() * 1.25, area.height() / std::max<qsizetype>(1, chart.points.size()));
    QStringList lines;
    double legendWidth = 0;
    for (const ChartPoint& p : chart.points) {
        const double share = total > 0 ? 100 * std::max(0.0, p.value) / total : 0;
        lines << QStringLiteral("%1  %2  %3%")
                     .arg(p.label, ChartValueText(p.value), FormatNumber(1, false, false, share));
        legendWidth = std::max(legendWidth, metrics.horizontalAdvance(lines.last()));
    }
    // Room for the swatch and gaps, but the legend never takes more than 55% of the width.
    legendWidth = std::min(legendWidth + rowHeight + 6 * k, area.width() * 0.55);
    painter.setFont(legendFont);
    for (int i = 0; i < lines.size(); ++i) {
        const double y = area.top() + i * rowHeight;
        const double swatch = rowHeight * 0.7;
        painter.setPen(QPen(Qt::black, 0.3 * k));
        painter.setBrush(ChartColor(i));
        painter.drawRect(QRectF(area.left(), y + (rowHeight - swatch) / 2, swatch, swatch));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left() + swatch + 3 * k, y, legendWidth - swatch - 3 * k, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
    }

    const QRectF pieArea(area.left() + legendWidth + 10 * k, area.top(), area.width() - legendWidth - 10 * k,
                         area.height());
    const double diameter = std::min(pieArea.width(), pieArea.height()) * 0.78;
    // With no room, or with every value zero or negative, only the legend is drawn.
    if (diameter <= 0 || total <= 0)
        return;
    const QRectF pie(pieArea.center().x() - diameter / 2, pieArea.center().y() - diameter / 2, diameter,
                     diameter);
    painter.setRenderHint(QPainter::Antialiasing);
    double start = 90.0; // from twelve o'clock, clockwise
    struct Mark
    {
        QPointF at;
        QString text;
    };
    QList<Mark> marks;
    for (int i = 0; i < chart.points.size(); ++i) {
        const double span = 360.0 * std::max(0.0, chart.points[i].value) / total;
        painter.setPen(QPen(Qt::white, 0.5 * k));
        painter.setBrush(ChartColor(i));
        // Qt counts angles in sixteenths of a degree, counter-clockwise; the negative span makes
        // the slices go clockwise.
        painter.drawPie(pie, int(std::lround(start * 16)), -int(std::lround(span * 16)));
        // Only slices of at least 9 degrees, that is 2.5% of the total, get a mark. It sits 9k
        // outside the rim, at the slice's middle angle.
        if (span >= 9) {
            const double middle = (start - span / 2) * std::numbers::pi / 180;
            const double r = diameter / 2 + 9 * k;
            marks.append(
                {QPointF(pie.center().x() + r * std::cos(middle), pie.center().y() - r * std::sin(middle)),
                 ChartValueText(chart.points[i].value)});
        }
        start -= span;
    }
    // Marks are drawn after all slices, so no later slice covers them.
    for (const Mark& m : marks)
        drawMark(painter, m.at, m.text, k);
}

} // namespace

QString ChartValueText(double value)
{
    // A leading zero is dropped from values below one, e.g. "0,50" becomes ",50" and "-0,50"
    // becomes "-,50".
    QString text = FormatNumber(2, true, false, value);
    if (text.startsWith(QLatin1String("0,")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0,")))
        text.remove(1, 1);
    return text;
}

QColor ChartColor(int index)
{
    static const QColor palette[] = {
        QColor(0x1f, 0x5f, 0xbf), QColor(0xe0, 0x52, 0x2b), QColor(0x2e, 0x9e, 0x4f),
        QColor(0xf2, 0xa9, 0x00), QColor(0x8e, 0x44, 0xad), QColor(0x17, 0xa2, 0xb8),
        QColor(0xc0, 0x39, 0x6b), QColor(0x7f, 0x8c, 0x1d), QColor(0x5d, 0x6d, 0x7e),
        QColor(0xd3, 0x54, 0x00), QColor(0x27, 0x3c, 0x75), QColor(0x9b, 0x59, 0x3c),
    };
    constexpr int size = int(std::size(palette));
    // With twelve colours, index 12 gives the first colour lightened and index 24 the plain first
    // colour again.
    const QColor base = palette[index % size];
    // Past the palette, the same hues a little lighter, so neighbours stay apart.
    return (index / size) % 2 == 0 ? base : base.lighter(140);
}

QList<ChartPoint> AggregateRest(const QList<ChartPoint>& points, int keep,
                                const std::function<QString(int count)>& restLabel)
{
    // The first `keep` points are kept as they are; all the others are summed into one point named
    // by restLabel with their count.
    QList<ChartPoint> result = points.mid(0, keep);
    double rest = 0;
    int count = 0;
    for (qsizetype i = keep; i < points.size(); ++i) {
        rest += points[i].value;
        ++count;
    }
    // The rest point is added only when the sum is positive, so an empty or zero tail adds
    // nothing.
    if (rest > 0)
        result.append({restLabel(count), rest});
    return result;
}

void PaintChart(QPainter& painter, const QRectF& rect, const ChartData& chart, double k)
{
    // save and restore keep the clip, font, pen and brush used here from leaking into the caller's
    // painter.
    painter.save();
    painter.setClipRect(rect);
    painter.fillRect(rect, Qt::white);
    QRectF area = rect.adjusted(8 * k, 6 * k, -8 * k, -6 * k);
    if (!chart.title.isEmpty()) {
        painter.setFont(chartFont(10, true));
        painter.setPen(Qt::black);
        // The title band is 1.4 times the font height, and the drawing area starts below it.
        const double h = QFontMetricsF(painter.font(), painter.device()).height() * 1.4;
        painter.drawText(QRectF(area.left(), area.top(), area.width(), h), Qt::AlignCenter, chart.title);
        area.setTop(area.top() + h);
    }
    if (!chart.foot.isEmpty()) {
        painter.setFont(chartFont(8, true));
        painter.setPen(Qt::black);
        const double h = QFontMetricsF(painter.font(), painter.device()).height() * 1.4;
        painter.drawText(QRectF(area.left(), area.bottom() - h, area.width(), h), Qt::AlignCenter,
                         chart.foot);
        area.setBottom(area.bottom() - h);
    }
    // With no points, only the title, the foot and the white background are drawn.
    if (!chart.points.isEmpty()) {
        if (chart.kind == ChartData::Kind::Bar)
            paintBars(painter, area, chart, k);
        else
            paintPie(painter, area, chart, k);
    }
    painter.restore();
}

} // namespace reports
