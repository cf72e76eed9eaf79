#pragma once

#include "orders/CustomerProfile.h"
#include "orders/OrderLines.h"
#include "orders/OrderTotals.h"

#include <utility>
#include <vector>

namespace orders {

// The lines of one stored order as the order window shows them, with the sums its header is
// written from, kept current line by line: a line stored is read alone and put in its place, a
// line deleted is dropped, instead of all the lines being read and summed again from the table.
// The sums are those SumLines makes, in the same order and arithmetic, so the values written
// from them are the same.
class OrderLineBook
{
public:
    // Who the lines are read for: the customer's own product codes and table, "Aplicar Promoção".
    // A change of either empties the book.
    void follow(const CustomerProfile& customer, bool applyPromotion);
    // Reads every line of the order.
    void load(store::Database& db, qint64 orderId);
    // Forgets the lines: the next `lines` reads them again.
    void clear();
    bool holds(qint64 orderId) const { return m_loaded && m_orderId == orderId; }
    // Whether the book still holds the order as stored: nothing was written through the connection
    // (nor by another one) since the last `stamp`. The book is emptied when not.
    bool current(store::Database& db, qint64 orderId);
    // Notes the connection's state after the book's owner wrote what the book knows of.
    void stamp(store::Database& db);

    // The order's lines in IDITENSPEDIDO order, read again unless the book is current.
    const std::vector<OrderLineRow>& lines(store::Database& db, qint64 orderId);
    // The sums of the lines held (no freight).
    const OrderTotals& sums() const { return m_sums; }

    // Inside the transaction that stored line `lineId` of the order: the line is read again (the
    // whole order when the book did not hold it); lines without a unit price are dropped as the
    // totalisation deletes them. Returns the new sums.
    const OrderTotals* lineStored(store::Database& db, qint64 orderId, qint64 lineId);
    // Inside the transaction that deleted line `lineId`.
    const OrderTotals* lineDeleted(store::Database& db, qint64 orderId, qint64 lineId);

private:
    void sum();
    static std::pair<qint64, qint64> writes(store::Database& db);

    CustomerProfile m_customer;
    bool m_applyPromotion = false;
    bool m_loaded = false;
    qint64 m_orderId = 0;
    std::vector<OrderLineRow> m_lines;
    OrderTotals m_sums;
    std::pair<qint64, qint64> m_stamp{-1, -1}; // total_changes(), data_version at the last stamp
};

// The sums SumLines takes from the table, from lines read by LoadOrderLines (in that order).
OrderTotals SumOrderLines(const std::vector<OrderLineRow>& lines);

} // namespace orders
