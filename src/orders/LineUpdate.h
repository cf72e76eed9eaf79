#pragma once

#include "LinePricing.h"
#include "store/Database.h"

#include <QStringList>
#include <array>
#include <optional>

namespace orders {

// Writes repriced lines with one prepared UPDATE bound by position: the values of every line
// come from LineColumnList, in the order of LineColumnNames(), with the slots of the values the
// repricing replaces found once. A run keeps one for all its orders
// (RepricingCatalogue::lineUpdate); an order repriced alone makes its own.
class LineUpdate
{
public:
    explicit LineUpdate(store::Database& db) : m_db(db) {}

    // The line's values with the promotional price and the discounts as the repricing stores them.
    void run(qint64 lineId, QVariantList values, double promotion, const LineDiscounts& discounts);

private:
    void prepare();

    store::Database& m_db;
    std::optional<store::Database::Cached> m_statement;
    int m_columns = 0;
    int m_promotionSlot = -1;
    std::array<int, 7> m_nfSlots{};
    std::array<int, 7> m_osSlots{};
};

} // namespace orders
