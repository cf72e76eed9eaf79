// Usage:
//   ranking_bench --make-db FILE [--rows N]     (TB_VENDAS of N sales over six months)
//   ranking_bench --sql customers|sellers|customers-month|sellers-month   (the SQL for the sqlite3 tool)
//   ranking_bench --db FILE [--runs N]          (medians of the queries and of the grid models)
#include "BenchTiming.h"
#include "analytics/SalesRanking.h"
#include "common/ui/RowTableModel.h"
#include "store/Schema.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <random>

using namespace store;

namespace {

// MakeDatabase draws customer codes from 1 to kCustomers and derives each sale's seller from the
// customer, so every customer's sales always go to one seller and each of the kSellers sellers has
// about 333 customers.
constexpr int kCustomers = 20000;
constexpr int kSellers = 60;
const QDate kFirstDay(2026, 3, 1);
// Each sale's day is kFirstDay plus a random offset from 0 to kDays - 1, so the sales spread over
// about six months.
constexpr int kDays = 183;
// MakeDatabase indexes this with the sale's month minus one to fill MESNOME.
const char* const kMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                               "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};

void MakeDatabase(const QString& path, int rows)
{
    // Starts from no file, and the fixed seed below makes std::mt19937 give the same sequence, so
    // every run with the same row count writes the same sales.
    QFile::remove(path);
    CreateDatabase(path, kCurrentSchemaVersion);
    Database db = Database::open(path);
    // All inserts share one transaction, committed once at the end, and one prepared statement is
    // rebound for each row.
    Transaction tx(db);
    std::mt19937 random(20260301);
    Statement insert = db.prepare(
        "INSERT INTO TB_VENDAS (CLIENTE, VALOR, MES, MESNOME, VENDEDOR, PEDIDO, DATA_VENDA, DATA_BUSCA) "
        "VALUES (:C, :V, :M, :MN, :VD, :P, :DV, :DB)");
    for (int i = 0; i < rows; ++i) {
        // random() % kCustomers gives 0 to 19999, so codes run from 1 to 20000.
        const int customer = 1 + int(random() % kCustomers);
        // Example: customer 125 gives 1 + 125 % 60 = 6, which becomes "00006-VENDEDOR 6" below.
        const int seller = 1 + customer % kSellers;
        const QDate day = kFirstDay.addDays(int(random() % kDays));
        // The customer code is zero-padded to six digits (42 gives "000042-CLIENTE 42 AUTO PECAS
        // LTDA"). VALOR is a whole number of cents from 1000 to 500999 divided by 100, so 10.00 to
        // 5009.99. PEDIDO is unique per row. DATA_BUSCA is yyyyMMdd text, so a text BETWEEN orders
        // it like dates.
        insert
            .bind(":C",
                  QString("%1-CLIENTE %2 AUTO PECAS LTDA").arg(customer, 6, 10, QChar('0')).arg(customer))
            .bind(":V", double(1000 + random() % 500000) / 100)
            .bind(":M", day.toString("MM/yyyy"))
            .bind(":MN", kMonths[day.month() - 1])
            .bind(":VD", QString("%1-VENDEDOR %2").arg(seller, 5, 10, QChar('0')).arg(seller))
            .bind(":P", QString::number(100000 + i))
            .bind(":DV", day.toString("dd/MM/yyyy"))
            .bind(":DB", day.toString("yyyyMMdd"));
        insert.execute();
    }
    tx.commit();
}

// The rankings' SQL with the values written in, as the sqlite3 tool runs it.
QString Sql(const QString& which)
{
    // Compares DATA_BUSCA as text, which works only because MakeDatabase writes it as yyyyMMdd.
    // The range is the same single month that Run's second period uses.
    const QString month = " AND (TB_VENDAS.DATA_BUSCA BETWEEN '20260401' AND '20260430')";
    const bool oneMonth = which.endsWith("-month");
    // Matches both "customers" and "customers-month". Any other value, even an unknown one, gets
    // the seller query. ORDER BY 2 DESC, 1 sorts by total, largest first, and breaks ties by name.
    if (which.startsWith("customers"))
        return "SELECT CLIENTE, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS FROM TB_VENDAS WHERE "
               "(TB_VENDAS.CLIENTE IS NOT NULL)" +
               (oneMonth ? month : QString()) + " GROUP BY CLIENTE ORDER BY 2 DESC, 1;";
    return "SELECT VENDEDOR, SUM(VALOR) TOTAL, COUNT(*) PEDIDOS, COUNT(DISTINCT CLIENTE) CLIENTES FROM "
           "TB_VENDAS WHERE (TB_VENDAS.VENDEDOR IS NOT NULL)" +
           (oneMonth ? month : QString()) + " GROUP BY VENDEDOR ORDER BY SUM(VALOR) DESC, 1;";
}

// Returns a new model that the caller owns. Run wraps it in a unique_ptr. Both row types must have
// Posicao, TOTAL and PEDIDOS fields for these lambdas to compile.
template <typename Row> RowTableModel<Row>* ModelOf()
{
    // The grid's columns as the windows have them, minus the formats that only paint.
    return new RowTableModel<Row>(
        {{.title = "Posição", .field = [](const Row& r) -> QVariant { return r.Posicao; }},
         {.title = "Total", .field = [](const Row& r) -> QVariant { return r.TOTAL; }},
         {.title = "Pedidos", .field = [](const Row& r) -> QVariant { return r.PEDIDOS; }}});
}

void Run(const QString& path, int runs)
{
    Database db = Database::open(path);
    const analytics::SalesPeriod available = analytics::AvailablePeriod(db);
    // Empty bounds checked against the available period stand for the whole span of the data.
    const analytics::CheckedPeriod whole = analytics::CheckPeriod({}, {}, available);
    const analytics::CheckedPeriod april = analytics::CheckPeriod("01/04/2026", "30/04/2026", available);
    std::printf("rows: %lld\n", db.scalar("SELECT COUNT(*) FROM TB_VENDAS").toLongLong());

    // Each period gets its own timings, counts and models, and the results are printed after all
    // of its runs.
    for (const auto& [name, period] : {std::pair{"six months", whole}, std::pair{"one month", april}}) {
        Times customers, customersModel, sellers, sellersModel;
        size_t customerRows = 0, sellerRows = 0;
        // The models are built once per period and reused, so each setRows replaces the rows of
        // the run before.
        std::unique_ptr<RowTableModel<analytics::CustomerRankingRow>> customerModel(
            ModelOf<analytics::CustomerRankingRow>());
        std::unique_ptr<RowTableModel<analytics::SellerRankingRow>> sellerModel(
            ModelOf<analytics::SellerRankingRow>());
        for (int i = 0; i < runs; ++i) {
            {
                // One stopwatch serves both figures. The first add happens after the query. The
                // second happens after the model is filled, so it includes the query time.
                const Stopwatch watch;
                auto rows = analytics::RankCustomers(db, {}, period);
                customers.add(watch);
                // The size is read before the move, because the vector is moved into the model.
                customerRows = rows.size();
                customerModel->setRows(std::move(rows));
                customersModel.add(watch);
            }
            {
                const Stopwatch watch;
                auto rows = analytics::RankSellers(db, period);
                sellers.add(watch);
                sellerRows = rows.size();
                sellerModel->setRows(std::move(rows));
                sellersModel.add(watch);
            }
        }
        // These counts come from the last run. Every run of a period returns the same rows.
        std::printf("== %s: %zu customers, %zu sellers\n", name, customerRows, sellerRows);
        PrintTimes("customer ranking: query", customers);
        PrintTimes("customer ranking: query + grid model", customersModel);
        PrintTimes("seller ranking: query", sellers);
        PrintTimes("seller ranking: query + grid model", sellersModel);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Gives the argument after name, or fallback when name is absent or is the last argument. For
    // example, "--rows" at the end of the line falls back to "1000000".
    const auto value = [&args](const QString& name, const QString& fallback) {
        const qsizetype i = args.indexOf(name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
    };
    // Only the first of these flags found, in this order, runs. A non-numeric --rows or --runs
    // turns into 0 through toInt.
    if (args.contains("--make-db")) {
        MakeDatabase(value("--make-db", {}), value("--rows", "1000000").toInt());
        return 0;
    }
    if (args.contains("--sql")) {
        std::printf("%s\n", qPrintable(Sql(value("--sql", "customers"))));
        return 0;
    }
    if (args.contains("--db")) {
        Run(value("--db", {}), value("--runs", "7").toInt());
        return 0;
    }
    // Without any of the three flags the program prints its usage and exits with status 2.
    std::fprintf(stderr, "ranking_bench --make-db FILE [--rows N] | --sql WHICH | --db FILE [--runs N]\n");
    return 2;
}
