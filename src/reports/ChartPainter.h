#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;

namespace reports {

struct ChartPoint
{
    QString label;
    double value = 0;
};

// A bar chart (one bar per point, each in its own colour, its value marked above it) or a pie
// (one slice per point, in the given order, with a legend of value and percentage on the left).
// The same painter draws it in a window and inside a report.
struct ChartData
{
    enum class Kind
    {
        Bar,
        Pie
    };
    Kind kind = Kind::Bar;
    QString title;
    QList<ChartPoint> points;
    QString foot; // a line under the chart, such as a grand total
};

// The value marks' format: thousands dots, two decimals, no leading zero ("1.234,50", ",50").
QString ChartValueText(double value);

// The colour of the index-th bar or slice.
QColor ChartColor(int index);

// The first `keep` points as they are; the points after them summed into one more point labelled
// restLabel(number of points summed), added only when that sum is greater than zero.
QList<ChartPoint> AggregateRest(const QList<ChartPoint>& points, int keep,
                                const std::function<QString(int count)>& restLabel);

// Paints the chart into a rectangle in device units; `dotsPerPoint` device units make one point
// (a window: logicalDpi / 72; a 1200 dpi PDF: 1200 / 72).
void PaintChart(QPainter& painter, const QRectF& deviceRect, const ChartData& chart, double dotsPerPoint);

} // namespace reports
