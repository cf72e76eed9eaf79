// Order entry on a large catalogue: adding a line to an order of 100, 300 and 700 lines, each the
// way the order window now does it (lookup, pricing, write, the lines and totals kept current in
// an OrderLineBook) beside the anchor, the same add followed by a reload of all the lines and
// their sums read again from the table; then loading the order and a typed code, as medians.
// Usage: order_line_bench CATALOGUE_DB [--sizes 100,300,700] [--adds 30] [--loads 50]
// CATALOGUE_DB is a file made by "product_query_bench --make-db" (products P000001...); it is
// copied, so the file itself is not changed.
#include "BenchTiming.h"
#include "orders/OrderLineBook.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
#include "orders/OrderTotals.h"
#include "store/LocalDatabase.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace orders;

QString productCode(int i)
{
    return QString("P%1").arg(i, 6, 10, QChar('0'));
}

enum class Kept
{
    Book,   // the lines and sums kept current (the window's way)
    Reload, // all lines read again and summed from the table after each add (the anchor)
};

// One line as the order window adds it: find the product, price it for the order, store it (the
// header totalled in the same transaction), then the lines and totals for the grid.
void addLine(store::Database& db, Order& order, const OrderSettings& settings, const QString& code, Kept kept,
             OrderLineBook& book, size_t* lines, Times& times)
{
    const Stopwatch watch;
    const CustomerProfile customer = LoadOrderCustomer(db, order, settings);
    store::ProductFieldSettings fieldSettings;
    fieldSettings.roundingDecimals = settings.roundingDecimals;
    const store::ProductRows rows = FindOrderProducts(db, customer, code, CodeMatch::Whole, fieldSettings);
    if (rows.size() != 1) {
        std::fprintf(stderr, "product %s not found\n", qPrintable(code));
        std::exit(1);
    }
    const LinePricingContext ctx = PricingContextFor(db, order, customer, settings);
    book.follow(customer, order.applyPromotion);
    if (order.isStored())
        book.current(db, order.id); // emptied when another write came between
    const LineSaveResult saved =
        SaveOrderLine(db, order, settings, QDate::currentDate(), store::TypedRowView(rows, 0), ctx,
                      {3, {5, 2}}, kept == Kept::Book ? &book : nullptr);
    if (saved.refusal) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(code), qPrintable(saved.refusal->message));
        std::exit(1);
    }
    double total = 0;
    if (kept == Kept::Book) {
        book.stamp(db);
        *lines = book.lines(db, order.id).size();
        total = book.sums().total;
    } else {
        *lines = LoadOrderLines(db, order.id, customer, order.applyPromotion).size();
        total = ReadOrderTotals(db, order.id).total;
    }
    if (!(total > 0))
        std::exit(1);
    times.add(watch);
}

int option(const QStringList& args, const QString& name, int fallback)
{
    const int i = int(args.indexOf(name));
    return i >= 0 && i + 1 < args.size() ? args[i + 1].toInt() : fallback;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || !QFile::exists(args[1])) {
        std::fprintf(stderr, "usage: order_line_bench CATALOGUE_DB [--sizes 100,300,700] [--adds 30] "
                             "[--loads 50]\n");
        return 2;
    }
    QList<int> sizes;
    const int sizesAt = int(args.indexOf("--sizes"));
    for (const QString& size :
         (sizesAt >= 0 && sizesAt + 1 < args.size() ? args[sizesAt + 1] : "100,300,700").split(','))
        sizes << size.toInt();
    std::sort(sizes.begin(), sizes.end());
    const int adds = option(args, "--adds", 30);
    const int loads = option(args, "--loads", 50);

    QTemporaryDir dir;
    const QString path = dir.filePath("DADOS.FRM");
    QFile::copy(args[1], path);
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    store::Database db = store::Database::open(path);
    store::UseWriteAheadLog(db); // as the program's start sets the file
    // The catalogue's customer 12 with its negotiated prices, under the key orders use.
    db.run(
        "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO, FISICAJURIDICA, CLASSE, CALCULAST, CALCULA_IMPOSTO, "
        "NUMERO_TABELA) VALUES ('000012', 'AUTO PECAS BENCH LTDA', 'PR', 'J', 'ATACADO', 'S', 'S', 1)");
    db.run("UPDATE TB_NEGOCIADO SET CLIENTE = '000012' WHERE CLIENTE = '12'");
    db.run("UPDATE TB_PRODUTO SET LIBERADO = 'S', DESCONTOMX01 = 30, DESCONTOMX02 = 10");
    const int products = db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt();
    const OrderSettings settings = ReadOrderSettings(db);

    Order order;
    order.customerCode = "12";
    order.billingCode = "03070";
    // Every add takes a product the order does not have yet.
    const int needed = sizes.last() + 2 * adds * int(sizes.size()) + 1;
    const int step = std::max(1, products / needed);
    int next = 0;
    const auto nextCode = [&] { return productCode(1 + (next++) * step); };
    OrderLineBook book;
    Times fill;
    size_t lines = 0;
    std::printf("catalogue: %d products\n", products);
    for (const int size : sizes) {
        while (int(lines) < size)
            addLine(db, order, settings, nextCode(), Kept::Book, book, &lines, fill);
        Times kept, reload;
        // One after the other: an add without the book leaves it to be read again.
        const size_t from = lines;
        for (int i = 0; i < adds; ++i)
            addLine(db, order, settings, nextCode(), Kept::Book, book, &lines, kept);
        const size_t middle = lines;
        for (int i = 0; i < adds; ++i)
            addLine(db, order, settings, nextCode(), Kept::Reload, book, &lines, reload);
        PrintTimes(
            qPrintable(
                QString("add a line, lines kept current, order of %1..%2 lines").arg(from).arg(middle - 1)),
            kept);
        PrintTimes(
            qPrintable(QString("  anchor: add a line, all lines reloaded and summed, order of %1..%2 lines")
                           .arg(middle)
                           .arg(lines - 1)),
            reload);
        std::printf("  ratio of the medians: %.2f\n",
                    Summarise(kept.wall).median / Summarise(reload.wall).median);
    }

    Times load;
    for (int i = 0; i < loads; ++i) {
        const Stopwatch watch;
        const std::optional<Order> loaded = LoadOrder(db, order.id);
        const CustomerProfile customer = LoadOrderCustomer(db, *loaded, settings);
        const std::vector<OrderLineRow> rows = LoadOrderLines(db, order.id, customer, loaded->applyPromotion);
        if (rows.size() != lines)
            return 1;
        load.add(watch);
    }

    // A code typed in the window: a contained match over the whole catalogue.
    const CustomerProfile customer = LoadOrderCustomer(db, order, settings);
    Times typed;
    for (int i = 0; i < 10; ++i) {
        const Stopwatch watch;
        const store::ProductRows rows =
            FindOrderProducts(db, customer, productCode(4321 + i * 97).mid(1), CodeMatch::Contains, {});
        if (rows.size() < 1)
            return 1;
        typed.add(watch);
    }

    std::printf("order %lld: %zu lines at the end\n", order.id, lines);
    PrintTimes(qPrintable(QString("load the order of %1 lines (header, customer, lines)").arg(lines)), load);
    PrintTimes("typed code, contained match over the catalogue", typed);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld kB\n", usage.ru_maxrss);
    return 0;
}
