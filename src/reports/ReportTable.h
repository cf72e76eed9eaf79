#pragma once

#include "reports/ReportBuilder.h"

#include <QList>
#include <QStringList>

namespace reports {

struct TableColumn
{
    QString caption;
    double width = 1; // relative: the columns share the band's width in proportion
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false; // several lines when the text is wider than the column
};

struct TableStyle
{
    TextStyle cell;
    TextStyle head = TextStyle{}.withBold();
    QColor headFill = QColor(0xd9, 0xd9, 0xd9);
    double padding = 2.5;
    bool verticalRules = false;
    QColor ruleColor = QColor(0x90, 0x90, 0x90);
};

// A table of detail rows whose column heads repeat at the top of every page (or column).
// Rows grow to hold their wrapped cells and never split across pages.
class ReportTable
{
public:
    ReportTable(ReportBuilder& builder, QList<TableColumn> columns, TableStyle style = {});

    // height 0: as tall as the wrapped cells need.
    void addRow(const QStringList& cells, const QColor& shade = Qt::transparent, double height = 0);
    // Stops repeating the column heads (before a summary).
    void end();

    int rowCount() const { return m_rows; }
    double rowHeight(const QStringList& cells) const;
    // Left edge and width of a column inside the band.
    double columnLeft(int column) const;
    double columnWidth(int column) const;

private:
    void paintRules(Band& band) const;

    ReportBuilder& m_builder;
    QList<TableColumn> m_columns;
    TableStyle m_style;
    QList<double> m_left;
    QList<double> m_width;
    int m_rows = 0;
};

} // namespace reports
