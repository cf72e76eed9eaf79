#include "OrderLineEvents.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

namespace orders {

void LinesChanged(store::Database&, qint64, const OrderSettings&)
{
    // The order totals and freight join here with the order-money code.
}

std::optional<QString> NotifyLinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings)
{
    try {
        LinesChanged(db, orderId, settings);
    } catch (const store::DbError& e) {
        qCWarning(lcOrders) << "order" << orderId << "not totalled after a line change:" << e.what();
        return QStringLiteral("Erro ao totalizar o pedido: ") + e.message();
    }
    return std::nullopt;
}

} // namespace orders
