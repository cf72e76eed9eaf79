/*
 * Keeps an in-memory copy of one order's lines, priced for a customer and a promotion mode,
 * together with their sums. A stamp of SQLite's total_changes() and data_version, taken after a
 * load or a known write, shows whether the database changed since then, and current() empties the
 * book when it did. lineStored and lineDeleted patch single lines after a write and sum again.
 * follow must come before loading, so the lines are priced for the right customer.
 */
#include "OrderLineBook.h"

#include <algorithm>

namespace orders {

namespace {

// The totalisation deletes the lines whose VALORUNITARIO is 0 or NULL.
bool WithoutUnitPrice(const OrderLineRow& line)
{
    return line.unitPrice == 0;
}

} // namespace

OrderTotals SumOrderLines(const std::vector<OrderLineRow>& lines)
{
    // Each term as the SQL of SumLines writes it (NULL read as 0), added up line after line in
    // IDITENSPEDIDO order as the engine reads them through the order's index.
    OrderTotals t;
    t.itens = int(lines.size());
    for (const OrderLineRow& l : lines) {
        t.total += l.quantityNF * l.valueNF + l.quantityOS * l.valueOS;
        t.pecas += l.quantity;
        t.peso += l.quantity * l.weight;
        t.despesas += l.quantityNF * l.expenseNF + l.quantityOS * l.expenseOS;
        t.ipi += l.ipi;
        t.st += l.st;
        t.bruto += l.quantity * l.unitPrice;
    }
    return t;
}

void OrderLineBook::follow(const CustomerProfile& customer, bool applyPromotion)
{
    // The prices depend on the customer code, the price table and the promotion mode, so a change
    // of any of them drops the lines.
    if (customer.code != m_customer.code || customer.priceTable != m_customer.priceTable ||
        applyPromotion != m_applyPromotion)
        clear();
    m_customer = customer;
    m_applyPromotion = applyPromotion;
}

void OrderLineBook::load(store::Database& db, qint64 orderId)
{
    m_lines = LoadOrderLines(db, orderId, m_customer, m_applyPromotion);
    m_orderId = orderId;
    m_loaded = true;
    sum();
}

void OrderLineBook::clear()
{
    m_loaded = false;
    m_orderId = 0;
    m_lines.clear();
    m_sums = OrderTotals();
    // {-1, -1} is never a stamp the counters give, so current() fails until stamp is called.
    m_stamp = {-1, -1};
}

const std::vector<OrderLineRow>& OrderLineBook::lines(store::Database& db, qint64 orderId)
{
    if (!current(db, orderId)) {
        load(db, orderId);
        // The stamp is taken right after reading, so the lines count as current for the state they
        // were read from.
        stamp(db);
    }
    return m_lines;
}

const OrderTotals* OrderLineBook::lineStored(store::Database& db, qint64 orderId, qint64 lineId)
{
    if (!holds(orderId)) {
        // A book holding another order, or none, reads the whole order, which already includes the
        // stored line.
        load(db, orderId);
    } else {
        // lower_bound relies on m_lines being sorted by id; inserting at that position keeps the
        // order.
        const auto at = std::lower_bound(m_lines.begin(), m_lines.end(), lineId,
                                         [](const OrderLineRow& l, qint64 id) { return l.id < id; });
        std::optional<OrderLineRow> line = LoadOrderLine(db, lineId, m_customer, m_applyPromotion);
        if (!line)
            throw store::DbError(QStringLiteral("item %1 do pedido não encontrado").arg(lineId), 1);
        if (at != m_lines.end() && at->id == lineId)
            *at = std::move(*line);
        else
            m_lines.insert(at, std::move(*line));
    }
    // Lines without a unit price are dropped, as the totalisation deletes them, so the sums match
    // what remains in the database.
    std::erase_if(m_lines, WithoutUnitPrice);
    sum();
    return &m_sums;
}

const OrderTotals* OrderLineBook::lineDeleted(store::Database& db, qint64 orderId, qint64 lineId)
{
    if (!holds(orderId))
        load(db, orderId);
    else
        std::erase_if(m_lines, [lineId](const OrderLineRow& l) { return l.id == lineId; });
    std::erase_if(m_lines, WithoutUnitPrice);
    sum();
    return &m_sums;
}

std::pair<qint64, qint64> OrderLineBook::writes(store::Database& db)
{
    // total_changes() counts this connection's writes and data_version changes when another
    // connection commits, so the pair notices writes from both.
    return {db.scalar(QStringLiteral("SELECT total_changes()")).toLongLong(),
            db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong()};
}

bool OrderLineBook::current(store::Database& db, qint64 orderId)
{
    // Holding the order is not enough; any write since the stamp makes the book stale.
    if (holds(orderId) && writes(db) == m_stamp)
        return true;
    clear();
    return false;
}

void OrderLineBook::stamp(store::Database& db)
{
    m_stamp = writes(db);
}

void OrderLineBook::sum()
{
    m_sums = SumOrderLines(m_lines);
}

} // namespace orders
