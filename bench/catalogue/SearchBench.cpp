// Product search on a generated catalogue, from the typed words to the filled grid model.
// Usage:
//   search_bench --prepare FILE                 (a customer for the prices, then the word index)
//   search_bench --sql FILE [--no-index]        (the search's SQL with .param lines, for sqlite3)
//   search_bench --once FILE [--no-index]       (one search held in a model; prints memory figures)
//   REP_BENCH_DB=FILE search_bench [benchmark options]
#include "catalogue/ProductResultModel.h"
#include "catalogue/ProductSearch.h"
#include "store/CustomerQueries.h"
#include "store/ProductSearchIndex.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>

using namespace catalogue;

namespace {

const char* const kTwoWords = "FILTRO GOL";
// The customer code as a number. CustomerCodeText and prepare's '000012' give the six-digit text
// form the tables store.
const qint64 kCustomer = 12;

QString benchDatabase()
{
    const QByteArray path = qgetenv("REP_BENCH_DB");
    return path.isEmpty() ? QString("/tmp/rep_bench_products.frm") : QString::fromLocal8Bit(path);
}

// The customer of the generated negotiated prices, stored as the synchronisation stores it.
void prepare(const QString& path)
{
    store::Database db = store::Database::open(path);
    {
        store::Transaction tx(db);
        // Pads short customer codes with zeros, for example "12" becomes "000012", so they match
        // the code inserted below. Codes already six or more characters long are left as they are.
        db.exec("UPDATE TB_NEGOCIADO SET CLIENTE = printf('%06d', CAST(CLIENTE AS INTEGER)) "
                "WHERE length(CLIENTE) < 6");
        // Deleting before inserting lets prepare run again on the same file without making a
        // second customer 000012.
        db.exec("DELETE FROM TB_CLIENTE WHERE CODIGO = '000012'");
        db.exec(
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO, FISICAJURIDICA, CLASSE, REGIME, CALCULA_IMPOSTO, "
            "CALCULAST, NUMERO_TABELA) VALUES ('000012', 'AUTO PECAS BENCH LTDA', 'PR', 'J', 'ATACADO', "
            "'NORMAL', "
            "'S', 'S', 1)");
        // The transaction ends here, before the index work, so the timings below cover only the
        // index.
        tx.commit();
    }
    QElapsedTimer timer;
    timer.start();
    // Dropping first makes the first Refresh build the whole word index. The second Refresh, with
    // nothing changed in between, times only the check.
    store::ProductSearchIndex::Drop(db);
    store::ProductSearchIndex::Refresh(db);
    std::printf("índice de palavras criado em %lld ms\n", timer.elapsed());
    timer.restart();
    store::ProductSearchIndex::Refresh(db);
    std::printf("índice conferido sem mudanças em %lld ms\n", timer.elapsed());
}

struct Search
{
    SearchRequest request;
    SearchPricing pricing;
};

Search customerSearch(store::Database& db, const QString& words)
{
    Search s;
    // UF is set after ReadSearchPricing and before either branch, so the fallback's StateDiscount
    // reads "PR" when customer 12 is missing.
    s.pricing = ReadSearchPricing(db);
    const auto customer = LookupCustomer(db, QString::number(kCustomer));
    s.request.filter.descricao = words;
    s.request.customer = kCustomer;
    s.pricing.UF = QStringLiteral("PR");
    if (customer)
        UseCustomer(db, *customer, s.request, s.pricing);
    else
        s.pricing.AdicionalEstado = StateDiscount(db, s.pricing.UF);
    return s;
}

// What the window does on Enter: the condition, the query with prices, the model filled.
int keystrokeToModel(store::Database& db, const Search& s, bool useIndex, ProductResultModel& model)
{
    // The rows are moved into the model. The count comes back from the model, not from the
    // outcome.
    SearchOutcome outcome = RunProductSearch(db, s.request, s.pricing, useIndex);
    model.setRows(std::move(outcome.rows));
    return model.count();
}

void searchToModel(benchmark::State& state, bool useIndex)
{
    store::Database db = store::Database::open(benchDatabase(), store::Database::OpenMode::ReadOnly);
    const Search s = customerSearch(db, kTwoWords);
    // One model is reused across iterations, so each setRows replaces the previous search's rows,
    // as the window's model does.
    ProductResultModel model;
    int rows = 0;
    for (auto _ : state)
        rows = keystrokeToModel(db, s, useIndex, model);
    state.counters["rows"] = rows;
}

// The engine alone for the same search: every row stepped, no value read.
void stepOnly(benchmark::State& state)
{
    store::Database db = store::Database::open(benchDatabase(), store::Database::OpenMode::ReadOnly);
    const Search s = customerSearch(db, kTwoWords);
    // Always uses the word index, whatever the indexed or column variant, so this measures the
    // engine for the indexed search.
    const ProductCondition condition = BuildProductCondition(s.request.filter, WordsSource::Index);
    const QString sql = SearchQuery(condition, s.request.numeroTabela, s.pricing.ClasseCliente).text();
    for (auto _ : state) {
        // Preparing and binding happen inside the loop, so they are timed along with the stepping.
        // The bound values match the .param lines that sqlText prints.
        store::Statement statement = db.prepare(sql);
        store::ProductQueryParams params{s.pricing.UF, store::CustomerCodeText(kCustomer), double(kCustomer),
                                         0};
        store::BindProductParams(statement, params);
        statement.bindAll(condition.params);
        int rows = 0;
        // Steps through every row and reads no column, leaving out the cost of moving values into
        // memory.
        while (statement.step())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
}

// The rows read into memory without the priced fields.
void readOnly(benchmark::State& state)
{
    store::Database db = store::Database::open(benchDatabase(), store::Database::OpenMode::ReadOnly);
    const Search s = customerSearch(db, kTwoWords);
    const ProductCondition condition = BuildProductCondition(s.request.filter, WordsSource::Index);
    const QString sql = SearchQuery(condition, s.request.numeroTabela, s.pricing.ClasseCliente).text();
    for (auto _ : state) {
        store::Statement statement = db.prepare(sql);
        store::ProductQueryParams params{s.pricing.UF, store::CustomerCodeText(kCustomer), double(kCustomer),
                                         0};
        store::BindProductParams(statement, params);
        statement.bindAll(condition.params);
        // The callback does nothing, so this times reading rows into the compact store without the
        // priced fields that RunProductSearch adds.
        const store::CompactRows rows = store::ReadCompactRows(statement, [](const ColumnValues&) {});
        benchmark::DoNotOptimize(rows.size());
    }
}

// The index check every search makes.
void indexState(benchmark::State& state)
{
    store::Database db = store::Database::open(benchDatabase(), store::Database::OpenMode::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(store::ProductSearchIndex::State(db));
}

QString sqlText(store::Database& db, bool useIndex)
{
    const Search s = customerSearch(db, kTwoWords);
    const ProductCondition condition =
        BuildProductCondition(s.request.filter, useIndex ? WordsSource::Index : WordsSource::Columns);
    // Writes the bound values as sqlite3 .param lines, followed by the condition's own parameters
    // quoted as text, so the printed SQL runs on its own in the sqlite3 tool.
    QString text = QString(".param set :ESTADO '%1'\n.param set :CLIENTE '%2'\n.param set :IDCLIENTE %3\n"
                           ".param set :ID_FILIAL 0\n")
                       .arg(s.pricing.UF, store::CustomerCodeText(kCustomer))
                       .arg(kCustomer);
    for (const auto& [name, value] : condition.params)
        text += QString(".param set %1 '%2'\n").arg(name, value.toString());
    return text + SearchQuery(condition, s.request.numeroTabela, s.pricing.ClasseCliente).text() + ";\n";
}

// Reads a Linux /proc/self/status line, for example "VmRSS:    12345 kB" gives 12345. It returns
// -1 when the file cannot be opened or the key is absent.
long statusKiB(const char* key)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

// Each repetition runs one search (Iterations(1)), and only the aggregates over the repetitions
// are reported. The column variant has fewer repetitions.
BENCHMARK_CAPTURE(searchToModel, two_words_indexed, true)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK_CAPTURE(searchToModel, two_words_columns, false)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK(stepOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK(readOnly)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->Iterations(1);
BENCHMARK(indexState)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // --no-index counts anywhere on the line and affects --sql and --once.
    const bool useIndex = !args.contains("--no-index");
    if (args.size() >= 3 && args[1] == "--prepare") {
        prepare(args[2]);
        return 0;
    }
    if (args.size() >= 3 && args[1] == "--sql") {
        store::Database db = store::Database::open(args[2], store::Database::OpenMode::ReadOnly);
        std::printf("%s", qPrintable(sqlText(db, useIndex)));
        return 0;
    }
    if (args.size() >= 3 && args[1] == "--once") {
        store::Database db = store::Database::open(args[2], store::Database::OpenMode::ReadOnly);
        const Search s = customerSearch(db, kTwoWords);
        // Resident memory is taken before the model exists and again once it holds the result.
        // VmHWM gives the process peak since start.
        const long before = statusKiB("VmRSS:");
        ProductResultModel model;
        QElapsedTimer timer;
        timer.start();
        const int rows = keystrokeToModel(db, s, useIndex, model);
        const qint64 ms = timer.elapsed();
        std::printf(
            "%d linhas em %lld ms; memória residente antes %ld kB, com o resultado %ld kB, pico %ld kB\n",
            rows, ms, before, statusKiB("VmRSS:"), statusKiB("VmHWM:"));
        return 0;
    }
    // With no mode flag, Google Benchmark runs the registered benchmarks on the REP_BENCH_DB
    // database.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
