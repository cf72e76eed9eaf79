/*
 * Reprices open orders through AtualizaItensPedido, either one order at a time or as a list. For a
 * list, all the orders share one transaction and one catalogue of products read once. While the
 * loop runs, m_catalogue points at that local catalogue, so every repriceOrder call in the list
 * passes it on through RepricingOptions. If anything throws before the commit, the reason goes to
 * the log and the whole list is handed to IOpenOrderRepricer::repriceOrders.
 */
#include "OpenOrderRepricer.h"

#include "orders/Order.h"
#include "orders/OrderRepricing.h"
#include "orders/RepricingCatalogue.h"
#include "store/Database.h"

#include <QScopeGuard>
#include <stdexcept>

namespace orders {

void OpenOrderRepricer::repriceOrder(store::Database& db, qint64 orderId, const QString& mark)
{
    RepricingOptions options;
    options.lastUpdate = mark;
    options.catalogue = m_catalogue;
    const RepricingResult result = AtualizaItensPedido(db, orderId, options);
    // Notes are logged only for a successful result and only when a log was given; a failed result
    // throws instead.
    if (result.ok && m_log)
        for (const QString& note : result.notes(orderId))
            m_log(note);
    // The message names the order in its shown form, for example "pedido 000042: <error>".
    if (!result.ok)
        throw std::runtime_error(QStringLiteral("pedido %1: %2")
                                     .arg(FormatOrderNumber(orderId), result.error)
                                     .toUtf8()
                                     .toStdString());
}

QList<OpenOrderRepricer::Failure>
OpenOrderRepricer::repriceOrders(store::Database& db, const QList<qint64>& orderIds, const QString& mark,
                                 const std::function<void(int done)>& progress)
{
    try {
        store::Transaction batch(db);
        // The products of all the orders, read once; an order alone reads its own.
        RepricingCatalogue catalogue(db, orderIds);
        m_catalogue = &catalogue;
        // The guard clears the pointer on every way out, including a throw, so a later
        // repriceOrder call never reaches a catalogue that has gone out of scope.
        const auto alone = qScopeGuard([this] { m_catalogue = nullptr; });
        QList<Failure> failures;
        for (int i = 0; i < orderIds.size(); ++i) {
            repriceRecordingFailure(db, orderIds[i], mark, failures);
            // An engine error that ended the list's transaction would lose the orders before it.
            if (!db.inTransaction())
                throw store::DbError(QStringLiteral("transação dos pedidos interrompida"), 0);
            // Receives the number of orders done so far, for example 3 after the third order of
            // the list.
            if (progress)
                progress(i + 1);
        }
        // Reached only when no order ended the transaction, so the commit covers the whole list at
        // once.
        batch.commit();
        return failures;
    } catch (const std::exception& error) {
        if (m_log)
            m_log(QStringLiteral("Pedidos recalculados um a um: ") + QString::fromUtf8(error.what()));
    }
    // Reached only from the catch. The guard has already run while unwinding, so m_catalogue is
    // null again here.
    return IOpenOrderRepricer::repriceOrders(db, orderIds, mark, progress);
}

} // namespace orders
