// Decode speed and memory of the dataset container for a product catalogue of 60 columns.
//
//   server_codec_bench                      Google Benchmark runs (rows/s in items_per_second)
//   server_codec_bench write FILE [ROWS]    writes a catalogue container to FILE
//   server_codec_bench decode FILE          reads FILE once (run it under /usr/bin/time -v)
#include "server/DataSetContainer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>

namespace {

// A product row of the catalogue's width: texts, prices, quantities, flags and dates.
DataSetContainer catalogue(int rows)
{
    DataSet set("Produtos");
    for (int i = 0; i < 24; ++i)
        set.addColumn(QStringLiteral("PR_TEXTO%1").arg(i), FieldType::AnsiString, 60);
    for (int i = 0; i < 22; ++i)
        set.addColumn(QStringLiteral("PR_VALOR%1").arg(i), FieldType::Double);
    for (int i = 0; i < 8; ++i)
        set.addColumn(QStringLiteral("PR_QTDE%1").arg(i), FieldType::Int32);
    for (int i = 0; i < 2; ++i)
        set.addColumn(QStringLiteral("PR_FLAG%1").arg(i), FieldType::Boolean);
    for (int i = 0; i < 4; ++i)
        set.addColumn(QStringLiteral("PR_DATA%1").arg(i), FieldType::Date);
    set.reserveRows(rows);
    for (int r = 0; r < rows; ++r) {
        const qsizetype row = set.appendRow();
        int c = 0;
        set.setText(row, c++, QString::number(100000 + r));
        set.setText(row, c++, QStringLiteral("JUNTA DO CABEÇOTE MOTOR %1 1.6 16V").arg(r % 977));
        for (; c < 24; ++c)
            set.setText(row, c,
                        c % 3 == 0 ? QStringLiteral("S")
                                   : QStringLiteral("FORNECEDOR %1").arg((r + c) % 311));
        for (; c < 46; ++c)
            set.setDouble(row, c, (r % 1000) * 1.37 + c * 0.01);
        for (; c < 54; ++c)
            set.setInteger(row, c, (r * 7 + c) % 5000);
        for (; c < 56; ++c)
            set.setBool(row, c, (r + c) % 2 == 0);
        for (; c < 60; ++c)
            set.setDate(row, c, QDate(2020, 1, 1).addDays((r + c) % 1500));
    }
    DataSetContainer container;
    container.add(std::move(set));
    return container;
}

void BM_DecodeCatalogue(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray json = catalogue(rows).toJson();
    for (auto _ : state) {
        const DataSetContainer decoded = DataSetContainer::fromJson(json);
        benchmark::DoNotOptimize(decoded.at(0).rowCount());
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.SetBytesProcessed(state.iterations() * json.size());
}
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
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0)
        return writeFile(argv[2], argc >= 4 ? std::atoi(argv[3]) : 100000);
    if (argc >= 3 && std::strcmp(argv[1], "decode") == 0)
        return decodeFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
