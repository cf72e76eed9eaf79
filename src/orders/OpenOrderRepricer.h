#pragma once

// Header only: the synchronisation library builds on the order library, so the adapter between
// the two is compiled where a synchronisation is started (the program, repcli, tests).
#include "orders/Order.h"
#include "orders/OrderRepricing.h"
#include "sync/SyncRun.h"

#include <functional>
#include <stdexcept>

namespace orders {

// The synchronisation's repricing of one open order: AtualizaItensPedido with the run's mark as
// the price date, without writing the freight. Lines removed or left alone go to the log; a
// failure leaves the order as it was (marked, see RepricingFailures.h) and is thrown, so that
// the run logs it.
class OpenOrderRepricer : public datasync::IOpenOrderRepricer
{
public:
    // `log` receives the lines on the synchronisation's thread; empty for none.
    explicit OpenOrderRepricer(std::function<void(const QString&)> log = {}) : m_log(std::move(log)) {}

    void repriceOrder(store::Database& db, qint64 orderId, const QString& mark) override
    {
        RepricingOptions options;
        options.lastUpdate = mark;
        const RepricingResult result = AtualizaItensPedido(db, orderId, options);
        if (result.ok && m_log)
            for (const QString& note : result.notes(orderId))
                m_log(note);
        if (!result.ok)
            throw std::runtime_error(QStringLiteral("pedido %1: %2")
                                         .arg(FormatOrderNumber(orderId), result.error)
                                         .toUtf8()
                                         .toStdString());
    }

    // One transaction for the whole list, each order in a savepoint of its own: a failed order is
    // rolled back alone and recorded, and the disk is written once instead of once per order.
    // Should the list's transaction itself fail, nothing of it stays and each order is repriced
    // again on its own, so that every failure is recorded with its order.
    QList<Failure> repriceOrders(store::Database& db, const QList<qint64>& orderIds, const QString& mark,
                                 const std::function<void(int done)>& progress) override
    {
        try {
            store::Transaction batch(db);
            QList<Failure> failures;
            for (int i = 0; i < orderIds.size(); ++i) {
                try {
                    repriceOrder(db, orderIds[i], mark);
                } catch (const std::exception& error) {
                    failures.append({orderIds[i], QString::fromUtf8(error.what())});
                }
                // An engine error that ended the list's transaction would lose the orders before it.
                if (!db.inTransaction())
                    throw store::DbError(QStringLiteral("transação dos pedidos interrompida"), 0);
                if (progress)
                    progress(i + 1);
            }
            batch.commit();
            return failures;
        } catch (const std::exception& error) {
            if (m_log)
                m_log(QStringLiteral("Pedidos recalculados um a um: ") + QString::fromUtf8(error.what()));
        }
        return IOpenOrderRepricer::repriceOrders(db, orderIds, mark, progress);
    }

private:
    std::function<void(const QString&)> m_log;
};

} // namespace orders
