#pragma once

#include "store/Database.h"

#include <QString>
#include <vector>

namespace orders {

// One supplier's share of an order: its lines, pieces and value (NF and OS parts together).
struct SupplierTotal
{
    QString fornecedor; // the product's FORNECEDOR; empty for a product no longer in the catalogue
    int itens = 0;
    double pecas = 0;
    double total = 0;
};

// The order's lines grouped by their product's supplier, by supplier name. Each line counts once,
// whatever the product table holds for its code.
std::vector<SupplierTotal> SupplierTotals(store::Database& db, qint64 orderId);

} // namespace orders
