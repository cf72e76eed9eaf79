#pragma once

#include "store/Database.h"

#include <QString>
#include <optional>

namespace orders {

// Orders whose last repricing failed, kept in TB_FALHAS_RECALCULO (IDPEDIDO, MENSAGEM, DATA):
// such an order still has the prices of before and must not be transmitted until a repricing
// succeeds. The table is created by the first failure.

// Records (or replaces) the failure of an order, in a transaction of its own.
void MarkRepricingFailed(store::Database& db, qint64 orderId, const QString& message);

// Forgets the failure of an order; runs inside the caller's transaction when one is open.
void ClearRepricingFailure(store::Database& db, qint64 orderId);

// The message of the order's last failed repricing; empty when its prices are current.
std::optional<QString> RepricingFailure(store::Database& db, qint64 orderId);

// The text shown when such an order is refused.
QString RepricingFailedText(const QString& message);

} // namespace orders
