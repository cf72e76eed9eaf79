#pragma once

#include "store/Database.h"

#include <QString>
#include <optional>

namespace orders {

struct OrderSettings;

// Called after every change of an order's lines (a line added, edited or deleted, an order
// copied), once that change is committed and outside any transaction: the order's money
// (totals, freight) is kept here in a transaction of its own. A failure throws store::DbError.
void LinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings);

// Runs LinesChanged and turns its failure into the text to show: "Erro ao totalizar o pedido: ...".
std::optional<QString> NotifyLinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings);

} // namespace orders
