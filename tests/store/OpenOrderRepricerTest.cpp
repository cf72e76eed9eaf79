#include "store/Database.h"
#include "store/IOpenOrderRepricer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Fails the orders it is told to, with the kinds of error a repricing throws.
class ScriptedRepricer : public store::IOpenOrderRepricer
{
public:
    void repriceOrder(store::Database&, qint64 orderId, const QString& mark) override
    {
        calls.append(orderId);
        marks.append(mark);
        if (orderId == 2)
            throw store::DbError(QStringLiteral("banco de dados bloqueado"), 5);
        if (orderId == 3)
            throw std::runtime_error(
                QStringLiteral("pedido 0000003: produto sem preço").toUtf8().toStdString());
    }
    QList<qint64> calls;
    QStringList marks;
};

// The list's default: every order in turn, a failed one recorded with its message and the others
// still repriced, the progress after each.
TEST(OpenOrderRepricer, DefaultListRepricesEachOrderAndKeepsTheFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    store::Database db = store::Database::open(dir.filePath("r.db"), store::Database::OpenMode::Create);
    ScriptedRepricer repricer;
    QList<int> progress;
    const QList<store::IOpenOrderRepricer::Failure> failures =
        repricer.repriceOrders(db, {1, 2, 3, 4}, "12/12/2026 08:00:00", [&](int done) { progress << done; });

    EXPECT_EQ(repricer.calls, (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(repricer.marks, QStringList(4, "12/12/2026 08:00:00"));
    EXPECT_EQ(progress, (QList<int>{1, 2, 3, 4}));
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0].orderId, 2);
    EXPECT_EQ(failures[0].message, "banco de dados bloqueado");
    EXPECT_EQ(failures[1].orderId, 3);
    EXPECT_EQ(failures[1].message, "pedido 0000003: produto sem preço");

    EXPECT_TRUE(repricer.repriceOrders(db, {}, "x", {}).isEmpty());
}

} // namespace
