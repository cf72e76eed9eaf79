/*
 * SearchBox creates a group box under the given parent with a grid layout inside it. add puts a
 * right-aligned caption and its field into that grid. addSearchButton puts the button in a new
 * column right of everything added so far, spanning all rows. SetUpResultGrid and
 * FitColumnsToContents configure and size a QTableView of the search windows.
 */
#include "common/ui/SearchLayout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <algorithm>

SearchBox::SearchBox(QWidget* parent)
    : m_parent(parent), m_box(new QGroupBox(QStringLiteral("Parâmetros para busca"), parent)),
      m_grid(new QGridLayout(m_box))
{
}

void SearchBox::add(const QString& caption, QWidget* field, int row, int column, int span,
                    Qt::Alignment fieldAlignment)
{
    // The label is parented to the window; adding it to the grid reparents it into the box.
    add(new QLabel(caption, m_parent), field, row, column, span, fieldAlignment);
}

void SearchBox::add(QLabel* caption, QWidget* field, int row, int column, int span,
                    Qt::Alignment fieldAlignment)
{
    m_grid->addWidget(caption, row, column, Qt::AlignRight);
    // Example: column 2 with span 2 puts the caption in column 2 and the field over columns 3 and
    // 4.
    m_grid->addWidget(field, row, column + 1, 1, span, fieldAlignment);
}

void SearchBox::addSearchButton(QPushButton* button)
{
    // Column count and row count are read now, so the button covers only fields added before it.
    // It spans at least one row even on an empty grid.
    m_grid->addWidget(button, 0, m_grid->columnCount(), qMax(1, m_grid->rowCount()), 1);
}

void SetUpResultGrid(QTableView* grid, const ResultGridOptions& options)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (options.singleSelection)
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (options.alternatingRows)
        grid->setAlternatingRowColors(true);
    if (options.tabLeavesGrid)
        grid->setTabKeyNavigation(false);
    grid->verticalHeader()->hide();
    if (options.rowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(options.rowHeight);
}

void FitColumnsToContents(QTableView* grid, const QList<int>& leastWidths)
{
    const QAbstractItemModel* model = grid->model();
    const QAbstractItemView* view = grid; // sizeHintForColumn is public on the base class
    // Content hints are asked only when there are rows to measure.
    const bool hasRows = model->rowCount() > 0;
    for (int c = 0; c < model->columnCount(); ++c) {
        // Example: leastWidths {80} keeps column 0 at least 80 pixels wide, and every other column
        // at least its present width.
        int width = c < leastWidths.size() ? leastWidths[c] : grid->columnWidth(c);
        if (hasRows)
            width = std::max(width, view->sizeHintForColumn(c));
        // The header's hint counts only for a column with a title.
        if (!model->headerData(c, Qt::Horizontal).toString().isEmpty())
            width = std::max(width, grid->horizontalHeader()->sectionSizeHint(c));
        grid->setColumnWidth(c, width);
    }
}
