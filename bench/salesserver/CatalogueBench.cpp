// Time and peak memory of the server's answer to a full catalogue download (AtualizaProdutoJSON with
// "INICIAL"), from the SQLite query to the JSON text, on a demo database of the chosen scale.
//   SALESSERVER_BENCH_DB     database file (seeded when missing); default /tmp/salesserver-bench-<scale>.db
//   SALESSERVER_BENCH_SCALE  demo scale; default 50 (about 100 000 products)
#include "DemoFiles.h"
#include "DemoSeed.h"
#include "HttpServer.h"
#include "ServerSchema.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>

using namespace salesserver;

namespace {

// Resident-set figures of this process in MiB, from /proc/self/status.
double StatusMiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(std::strlen(key))) / 1024.0;
    return 0;
}

// Starts a new peak-memory window (Linux: writing 5 to clear_refs resets VmHWM).
void ResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

int Scale()
{
    return qEnvironmentVariableIsEmpty("SALESSERVER_BENCH_SCALE")
               ? 50
               : qEnvironmentVariableIntValue("SALESSERVER_BENCH_SCALE");
}

QString DatabasePath()
{
    const QString path = qEnvironmentVariable("SALESSERVER_BENCH_DB");
    return path.isEmpty() ? QStringLiteral("/tmp/salesserver-bench-%1.db").arg(Scale()) : path;
}

void EnsureDatabase(const ServerClock& clock)
{
    store::Database db = store::Database::open(DatabasePath(), store::Database::OpenMode::Create);
    CreateServerSchema(db);
    if (!IsServerDatabaseEmpty(db))
        return;
    QElapsedTimer timer;
    timer.start();
    const SeedSummary s = SeedDemoData(db, Scale(), clock.now());
    std::fprintf(stderr, "seeded scale %d: %d products, %d customers, %d orders in %lld ms\n", Scale(),
                 s.products, s.customers, s.orders, timer.elapsed());
}

void BM_FullCatalogueAnswer(benchmark::State& state)
{
    static const ServerClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    EnsureDatabase(clock);
    ServerOptions options;
    options.databasePath = DatabasePath();
    FileStore files(options.databasePath + QStringLiteral(".files"), options.databasePath);
    RequestDispatcher dispatcher(options, clock, files);
    const QByteArray auth = "Basic " + QByteArray("rest:rest").toBase64();
    const QByteArray target = "/datasnap/rest/TSM/AtualizaProdutoJSON/INICIAL/1/VENDEDOR/0/0/0/0/";

    const double baseline = StatusMiB("VmRSS:");
    ResetPeak();
    qsizetype bytes = 0;
    for (auto _ : state) {
        HttpAnswer answer =
            dispatcher.handle(QStringLiteral("GET"), target, auth, {}, QStringLiteral("127.0.0.1"));
        if (answer.status != 200)
            state.SkipWithError(answer.body.left(200).constData());
        bytes = answer.body.size();
        benchmark::DoNotOptimize(answer.body.data());
    }
    state.counters["answer_MiB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MiB"] = StatusMiB("VmHWM:");
    state.counters["peak_above_start_MiB"] = StatusMiB("VmHWM:") - baseline;
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes);
}

BENCHMARK(BM_FullCatalogueAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
