// Cost of the number text conversions per value: a catalogue listing formats several prices
// for each of tens of thousands of products.
#include "common/Numbers.h"
#include "common/Text.h"

#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

// Builds 1000 values starting at 0.125 in steps of 12.345, so every value has a fractional part;
// for example, i = 2 gives 24.69 + 0.125 = 24.815.
std::vector<double> Prices()
{
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(i * 12.345 + 0.125);
    return values;
}

void FormatPrice(benchmark::State& state)
{
    const std::vector<double> prices = Prices();
    size_t i = 0;
    // The index wraps with a modulo, so the loop cycles through all 1000 prices however many
    // iterations the library chooses.
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatNumber(2, true, false, prices[i++ % prices.size()]));
    }
}
BENCHMARK(FormatPrice);

void ParsePrice(benchmark::State& state)
{
    // The texts come from FormatNumber with the same arguments FormatPrice times, and they are
    // built outside the timed loop, so only ParseNumber is measured.
    std::vector<QString> texts;
    for (double p : Prices())
        texts.push_back(FormatNumber(2, true, false, p));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseNumber(texts[i++ % texts.size()]));
    }
}
BENCHMARK(ParsePrice);

void FoldDescription(benchmark::State& state)
{
    const QString text = QStringLiteral("PASTILHA DE FREIO DIANTEIRA CERÂMICA - AÇÃO RÁPIDA");
    for (auto _ : state) {
        benchmark::DoNotOptimize(ToAscii(text));
    }
}
BENCHMARK(FoldDescription);

} // namespace

BENCHMARK_MAIN();
