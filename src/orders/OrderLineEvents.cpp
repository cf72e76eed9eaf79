#include "OrderLineEvents.h"

#include "Order.h"
#include "OrderTotals.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

namespace orders {

void LinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings,
                  const OrderTotals* lineSums)
{
    // The totals first, then the freight from the new total. Without the window's "Usar Frete:"
    // the order keeps using freight while it carries some.
    TotalizaOptions options;
    options.lastUpdate = settings.lastUpdate;
    options.freightWriting = FreightWriting::Write;
    options.lineSums = lineSums;
    options.usaFrete =
        db.scalar(QStringLiteral("SELECT COALESCE(VALORFRETE,0) FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                  {{QStringLiteral(":ID"), orderId}})
            .toDouble() > 0;
    TotalizaPedido(db, orderId, options);
}

std::optional<QString> NotifyLinesChanged(store::Database& db, qint64 orderId, const OrderSettings& settings,
                                          const OrderTotals* lineSums)
{
    try {
        LinesChanged(db, orderId, settings, lineSums);
    } catch (const store::DbError& e) {
        qCWarning(lcOrders) << "order" << orderId << "not totalled after a line change:" << e.what();
        return QStringLiteral("Erro ao totalizar o pedido: ") + e.message();
    }
    return std::nullopt;
}

} // namespace orders
