#pragma once

#include "DecimalKeyFilter.h"
#include "orders/OrderLines.h"

class QLineEdit;
class QString;
class QWidget;

// Controls shared by the order window and its panels.
namespace orderwidgets {

// Discounts: a surcharge is typed as a negative discount.
inline const NumberShape kDiscountShape{3, 4, true};
inline const NumberShape kQuantityShape{orders::kQuantityIntegerDigits, orders::kQuantityDecimals, false};

// A box for numbers of the shape, as wide as its longest number needs.
QLineEdit* NumberEdit(QWidget* parent, const QString& name, const NumberShape& shape);

} // namespace orderwidgets
