#include "OrderLineEvents.h"

namespace orders {

void LinesChanged(store::Database&, qint64, const OrderSettings&)
{
    // The order totals and freight join here with the order-money code.
}

} // namespace orders
