#pragma once

#include "store/Database.h"

#include <QString>
#include <optional>

namespace orders {

struct OrderSettings;
struct OrderTotals;

// Called with every change of an order's lines (a line added, edited or deleted, an order copied),
// inside the transaction of that change, so that the lines and the order's money (totals,
// freight) are stored together or not at all. A failure throws store::DbError.
// `lineSums`: the sums of the lines when the caller keeps them (OrderLineBook).
void LinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings,
                  const OrderTotals* lineSums = nullptr);

// Runs LinesChanged and turns its failure into the text to show: "Erro ao totalizar o pedido: ...".
std::optional<QString> NotifyLinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings,
                                          const OrderTotals* lineSums = nullptr);

} // namespace orders
