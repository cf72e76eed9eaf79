#pragma once

#include "store/IOpenOrderRepricer.h"

#include <functional>

namespace orders {

class RepricingCatalogue;

// The synchronisation's repricing of one open order: AtualizaItensPedido with the run's mark as
// the price date, without writing the freight. Lines removed or left alone go to the log; a
// failure leaves the order as it was (marked, see RepricingFailures.h) and is thrown, so that
// the run logs it.
class OpenOrderRepricer : public store::IOpenOrderRepricer
{
public:
    // `log` receives the lines on the synchronisation's thread; empty for none.
    explicit OpenOrderRepricer(std::function<void(const QString&)> log = {}) : m_log(std::move(log)) {}

    void repriceOrder(store::Database& db, qint64 orderId, const QString& mark) override;

    // One transaction for the whole list, each order in a savepoint of its own: a failed order is
    // rolled back alone and recorded, and the disk is written once instead of once per order.
    // Should the list's transaction itself fail, nothing of it stays and each order is repriced
    // again on its own, so that every failure is recorded with its order.
    QList<Failure> repriceOrders(store::Database& db, const QList<qint64>& orderIds, const QString& mark,
                                 const std::function<void(int done)>& progress) override;

private:
    std::function<void(const QString&)> m_log;
    RepricingCatalogue* m_catalogue = nullptr; // while repriceOrders runs its list
};

} // namespace orders
