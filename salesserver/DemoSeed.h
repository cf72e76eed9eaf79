#pragma once

#include <QDateTime>

namespace store {
class Database;
}

namespace salesserver {

struct SeedSummary
{
    int sellers = 0;
    int customers = 0;
    int products = 0;
    int orders = 0;
};

// Fills an empty server database with the demo data of a vehicle-parts distributor. The same scale
// and the same reference moment give the same data; dates (sales of the last six months, overdue
// titles, launches) are placed relative to `now`. Scale 1 holds about 2 000 products and 300
// customers; the counts grow linearly. Runs in one transaction.
SeedSummary SeedDemoData(store::Database& db, int scale, const QDateTime& now);

} // namespace salesserver
