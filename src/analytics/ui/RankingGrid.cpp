/*
 * Binds the model to a ranking grid, applies the shared result-grid setup and fixed widths for the
 * first columns, and stretches the last column.
 */
#include "analytics/ui/RankingGrid.h"

#include "common/ui/SearchLayout.h"

#include <QHeaderView>
#include <QTableView>

void SetUpRankingGrid(QTableView* grid, QAbstractItemModel* model, const QList<int>& widths)
{
    grid->setModel(model);
    SetUpResultGrid(grid);
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths[c]);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->horizontalHeader()->setSectionsClickable(true);
    // A header click always asks the model to sort that column ascending.
    QObject::connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, grid,
                     [model](int column) { model->sort(column, Qt::AscendingOrder); });
}
