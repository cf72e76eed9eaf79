#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace store {

class Database;

// Re-prices one order still "Aberto" against the freshly loaded prices: its items, then its
// totals (without the freight), each in a transaction of its own, writing `mark` into the
// order's ATUALIZACAO. Throws on failure.
// The synchronisation calls it after loading the prices; the order library implements it
// (orders::OpenOrderRepricer), so the synchronisation needs no order code of its own.
class IOpenOrderRepricer
{
public:
    virtual ~IOpenOrderRepricer() = default;
    virtual void repriceOrder(Database& db, qint64 orderId, const QString& mark) = 0;

    // An order that kept its previous prices, and why.
    struct Failure
    {
        qint64 orderId = 0;
        QString message;
    };
    // Re-prices every order of the list: a failed order does not stop the others. `progress` gets
    // the number of orders done. By default each order on its own through repriceOrder.
    virtual QList<Failure> repriceOrders(Database& db, const QList<qint64>& orderIds, const QString& mark,
                                         const std::function<void(int done)>& progress);

protected:
    // repriceOrder for one order of a list: its failure is appended to `failures`, not thrown.
    void repriceRecordingFailure(Database& db, qint64 orderId, const QString& mark, QList<Failure>& failures);
};

} // namespace store
