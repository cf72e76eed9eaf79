// Order entry on a large catalogue: adding a line to an order of many lines (lookup, pricing,
// write, reload of the lines) and loading that order, as medians over many runs.
// Usage: order_line_bench CATALOGUE_DB [--lines 500] [--adds 200] [--loads 50]
// CATALOGUE_DB is a file made by "product_query_bench --make-db" (products P000001...); it is
// copied, so the file itself is not changed.
#include "BenchTiming.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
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

// One line as the order window adds it: find the product, price it for the order, store it,
// reload the lines for the grid.
void addLine(store::Database& db, Order& order, const OrderSettings& settings, const QString& code,
             size_t* lines, Times& times)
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
    const LineSaveResult saved = SaveOrderLine(db, order, settings, QDate::currentDate(),
                                               store::TypedRowView(rows, 0), ctx, {3, {5, 2}});
    if (saved.refusal) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(code), qPrintable(saved.refusal->message));
        std::exit(1);
    }
    *lines = LoadOrderLines(db, order.id, customer, order.applyPromotion).size();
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
        std::fprintf(stderr,
                     "usage: order_line_bench CATALOGUE_DB [--lines 500] [--adds 200] [--loads 50]\n");
        return 2;
    }
    const int lineCount = option(args, "--lines", 500);
    const int adds = option(args, "--adds", 200);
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
    const int step = std::max(1, products / (lineCount + adds + 1));
    Times fill, add, load, typed;
    size_t lines = 0;
    for (int i = 0; i < lineCount; ++i)
        addLine(db, order, settings, productCode(1 + i * step), &lines, fill);
    for (int i = 0; i < adds; ++i)
        addLine(db, order, settings, productCode(1 + (lineCount + i) * step), &lines, add);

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
    for (int i = 0; i < 10; ++i) {
        const Stopwatch watch;
        const store::ProductRows rows =
            FindOrderProducts(db, customer, productCode(4321 + i * 97).mid(1), CodeMatch::Contains, {});
        if (rows.size() < 1)
            return 1;
        typed.add(watch);
    }

    std::printf("catalogue: %d products; order %lld: %zu lines at the end\n", products, order.id, lines);
    PrintTimes("add a line, lines 1..500 (lookup, price, write, reload)", fill);
    PrintTimes(
        qPrintable(
            QString("add a line to an order of %1..%2 lines").arg(lineCount).arg(lineCount + adds - 1)),
        add);
    PrintTimes(qPrintable(QString("load the order of %1 lines (header, customer, lines)").arg(lines)), load);
    PrintTimes("typed code, contained match over the catalogue", typed);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld kB\n", usage.ru_maxrss);
    return 0;
}
