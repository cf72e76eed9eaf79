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

private:
    std::function<void(const QString&)> m_log;
};

} // namespace orders
