#pragma once

#include "store/Database.h"

namespace orders {

struct OrderSettings;

// Called after every change of an order's lines (a line added, edited or deleted, an order
// copied), inside the transaction of that change, so that whatever it writes commits or rolls
// back with the lines. The order's money (totals, freight) is kept here; it must neither start
// nor end a transaction and reports failure by throwing store::DbError.
void LinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings);

} // namespace orders
