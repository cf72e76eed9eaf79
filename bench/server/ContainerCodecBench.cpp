// Decode speed and memory of the dataset container for the product catalogue download.
//
//   server_codec_bench                      Google Benchmark runs (rows/s in items_per_second)
//   server_codec_bench write FILE [ROWS]    writes a catalogue container to FILE
//   server_codec_bench decode FILE          reads FILE once (run it under /usr/bin/time -v)
#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

// Rows of the product download (its shared field list, so the width is the catalogue's): texts,
// prices, quantities and dates of plausible lengths.
DataSetContainer catalogue(int rows)
{
    // Takes the column list of the product download and reserves every row up front; each value is
    // computed from the row r and column c, so every run produces the same container.
    DataSet set = MakeDownloadDataSet(u"AtualizaProdutoJSON");
    set.reserveRows(rows);
    for (int r = 0; r < rows; ++r) {
        const qsizetype row = set.appendRow();
        for (int c = 0; c < set.columnCount(); ++c) {
            const Column& column = set.column(c);
            switch (column.type) {
            case FieldType::Int32:
                // For example r = 1 and c = 2 give 9; the values stay below 5000.
                set.setInteger(row, c, (r * 7 + c) % 5000);
                break;
            case FieldType::Double:
                set.setDouble(row, c, (r % 1000) * 1.37 + c * 0.01);
                break;
            case FieldType::Date:
                set.setDate(row, c, QDate(2020, 1, 1).addDays((r + c) % 1500));
                break;
            default:
                // Columns of size 1 get "S", column 0 gets a unique number 100000 + r, and the
                // rest get a description cut to the column's size, or to 200 characters when the
                // size is not positive.
                set.setText(row, c,
                            column.size == 1 ? QStringLiteral("S")
                            : c == 0         ? QString::number(100000 + r)
                                             : QStringLiteral("JUNTA DO CABEÇOTE MOTOR %1 1.6 16V")
                                           .arg(r % 977)
                                           .left(column.size > 0 ? column.size : 200));
            }
        }
    }
    DataSetContainer container;
    // The container holds this single dataset, which is why the readers below use at(0).
    container.add(std::move(set));
    return container;
}

void BM_DecodeCatalogue(benchmark::State& state)
{
    const int rows = int(state.range(0));
    // The JSON is built once outside the loop, so only fromJson is timed.
    const QByteArray json = catalogue(rows).toJson();
    for (auto _ : state) {
        const DataSetContainer decoded = DataSetContainer::fromJson(json);
        benchmark::DoNotOptimize(decoded.at(0).rowCount());
    }
    // Counting rows as items makes items_per_second the rows decoded per second; the bytes are
    // those of the JSON text.
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * json.size());
}
// Runs at 10 000 and at 100 000 rows.
BENCHMARK(BM_DecodeCatalogue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EncodeCatalogue(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const DataSetContainer container = catalogue(rows);
    for (auto _ : state)
        benchmark::DoNotOptimize(container.toJson().size());
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_EncodeCatalogue)->Arg(100000)->Unit(benchmark::kMillisecond);

int writeFile(const char* path, int rows)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    // Returns 1 when the file cannot be opened; otherwise it writes the JSON and prints the row
    // and byte counts.
    const QByteArray json = catalogue(rows).toJson();
    file.write(json);
    std::printf("%d rows, %lld bytes\n", rows, static_cast<long long>(json.size()));
    return 0;
}

int decodeFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray json = file.readAll();
    QElapsedTimer timer;
    timer.start();
    const DataSetContainer decoded = DataSetContainer::fromJson(json);
    // Only the decode is timed; reading the file is left out.
    const double seconds = timer.nsecsElapsed() / 1e9;
    const qsizetype rows = decoded.at(0).rowCount();
    std::printf("%lld rows decoded in %.3f s: %.0f rows/s\n", static_cast<long long>(rows), seconds,
                rows / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The write and decode subcommands are handled before benchmark::Initialize, so their
    // arguments are never read as benchmark flags; ROWS goes through atoi and defaults to 100000.
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0)
        return writeFile(argv[2], argc >= 4 ? std::atoi(argv[3]) : 100000);
    if (argc >= 3 && std::strcmp(argv[1], "decode") == 0)
        return decodeFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
