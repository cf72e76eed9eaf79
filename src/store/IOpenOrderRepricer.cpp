/*
 * The default list re-pricing walks the ids in order, and repriceRecordingFailure calls the
 * virtual repriceOrder for each one, turning a thrown std::exception into a Failure entry.
 */
#include "IOpenOrderRepricer.h"

#include <exception>

namespace store {

QList<IOpenOrderRepricer::Failure>
IOpenOrderRepricer::repriceOrders(Database& db, const QList<qint64>& orderIds, const QString& mark,
                                  const std::function<void(int done)>& progress)
{
    QList<Failure> failures;
    for (int i = 0; i < orderIds.size(); ++i) {
        repriceRecordingFailure(db, orderIds[i], mark, failures);
        // Progress runs after each order, whether it failed or not, so three ids report 1, 2 and
        // 3.
        if (progress)
            progress(i + 1);
    }
    return failures;
}

void IOpenOrderRepricer::repriceRecordingFailure(Database& db, qint64 orderId, const QString& mark,
                                                 QList<Failure>& failures)
{
    // Only std::exception is caught; any other throw leaves the loop.
    try {
        repriceOrder(db, orderId, mark);
    } catch (const std::exception& error) {
        // The errors of the database and the server keep their Portuguese text in what().
        failures.append({orderId, QString::fromUtf8(error.what())});
    }
}

} // namespace store
