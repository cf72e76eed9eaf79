#pragma once

#include "common/ui/RowTableModel.h"

class QTableView;
class QWidget;

// The grid of a ranking: whole rows, read-only, alternating colours, a click on a column title
// sorts by that column ascending (the positions stay those of the loading).
void SetUpRankingGrid(QTableView* grid, QAbstractItemModel* model, const QList<int>& widths);

// The "Posição" column: sorts by the place, shows "1º", "2º", ...
template <typename Row>
TableColumn<Row> PositionColumn(Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter)
{
    return {.title = QStringLiteral("Posição"),
            .name = "Posicao",
            .field = [](const Row& r) -> QVariant { return r.Posicao.chopped(1).toInt(); },
            .format = [](const QVariant& value) { return value.toString() + QStringLiteral("º"); },
            .alignment = alignment};
}
