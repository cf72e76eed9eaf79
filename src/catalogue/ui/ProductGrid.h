#pragma once

#include <QString>
#include <functional>

class QTableView;
class QWidget;
namespace catalogue {
class ProductResultModel;
}

// The grids of the product search (its result and the similar products): whole rows, read-only,
// Tab leaving the grid, each column at least as wide as its column asks and widened to its title
// and values (the grid then scrolls sideways), refitted whenever the rows are replaced.
// Alternate rows; the stock cell in red when out of stock or not released, the price with taxes
// in green for a promotion, and the negotiated marker.
QTableView* MakeProductGrid(const QString& name, catalogue::ProductResultModel* model, QWidget* parent);

// Result rows whose code passes `rule` draw their code cell in green with white bold text (the
// products already in an order); an empty rule turns that off.
void SetProductCodeHighlight(QTableView* grid, std::function<bool(const QString& codigo)> rule);
