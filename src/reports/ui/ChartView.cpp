/*
 * Shows a ChartData by having PaintChart draw it over the whole widget on each repaint.
 */
#include "ChartView.h"

#include <QPainter>

namespace reports {

ChartView::ChartView(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(false);
    setMinimumSize(240, 180);
    setFocusPolicy(Qt::StrongFocus);
}

void ChartView::setChart(ChartData chart)
{
    m_chart = std::move(chart);
    update();
}

void ChartView::clear()
{
    m_chart.points.clear();
    update();
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Points scaled to the logical DPI, e.g. 96 dpi gives 1.33.
    PaintChart(painter, QRectF(rect()), m_chart, logicalDpiY() / 72.0);
}

} // namespace reports
