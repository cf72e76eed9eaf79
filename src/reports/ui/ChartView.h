#pragma once

#include "reports/ChartPainter.h"

#include <QWidget>

namespace reports {

// A window's chart: the same painter as the reports, filling the widget.
class ChartView : public QWidget
{
    Q_OBJECT

public:
    explicit ChartView(QWidget* parent = nullptr);

    void setChart(ChartData chart);
    const ChartData& chart() const { return m_chart; }
    void clear();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChartData m_chart;
};

} // namespace reports
