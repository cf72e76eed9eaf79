// Order item calculator: pricings per second over 1 000 varied lines (billing codes, promotions,
// cascades with a few discounts and surcharges, packaging, state and cash discounts), and the
// rounding alone beside its definition through the decimal text.
//
//   build/bench/orders/calculator_bench [--benchmark_filter=...]
#include "common/Rounding.h"
#include "orders/TDadosItemPedido.h"

#include <QByteArray>
#include <benchmark/benchmark.h>
#include <charconv>
#include <random>
#include <vector>

namespace {

std::vector<ItemPriceInput> VariedInputs()
{
    // The fixed seed makes every run build the same 1000 inputs, so timings stay comparable. pick
    // returns an element indexed by random() modulo the array size. chance(30) is true when a draw
    // modulo 100 is below 30, which is about 30% of the time.
    std::mt19937 random(20261213);
    auto pick = [&random](auto const& choices) { return choices[random() % std::size(choices)]; };
    auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    // "10000" appears four times among the eleven entries, so about 4 inputs in 11 get that code.
    const char* const codes[] = {"10000", "10000", "10000", "10000", "00000", "03070",
                                 "05050", "08020", "13070", "15050", "12080"};
    const double discounts[] = {2, 3, 5, 7.5, 10, 12, 15, -2, -5};
    const double packages[] = {1, 1, 1, 0.5, 6, 12, 0.25};
    std::vector<ItemPriceInput> inputs;
    for (int i = 0; i < 1000; ++i) {
        ItemPriceInput in;
        in.CodFat = QString::fromLatin1(pick(codes));
        // About 80% of quantities are whole numbers from 1 to 100. The rest are hundredths from
        // 0.01 to 40.00.
        in.Quantidade = chance(80) ? double(1 + random() % 100) : (1 + random() % 4000) / 100.0;
        in.ValorTabela = (50 + random() % 200000) / 100.0;
        in.ValorTabelaOS = chance(70) ? in.ValorTabela : in.ValorTabela * 0.9;
        if (chance(30))
            in.ValorPromocao = in.ValorTabela * (70 + random() % 25) / 100.0;
        if (chance(10))
            in.ValorPromocaoOS = in.ValorTabelaOS * 0.85;
        // Eight zero slots, then 0 to 3 draws each set a random slot. A repeated slot is
        // overwritten, so fewer slots than draws may end up non-zero. DescontoOS copies these
        // slots and gets a ninth slot, fixed at zero.
        in.DescontoNF.assign(8, 0);
        for (int d = int(random() % 4); d > 0; --d)
            in.DescontoNF[random() % 8] = pick(discounts);
        in.DescontoOS = in.DescontoNF;
        in.DescontoOS.push_back(0);
        // DecimaisArred is 2 in about 80% of inputs, otherwise 3 or 4.
        in.DecimaisArred = chance(80) ? 2 : int(3 + random() % 2);
        in.DescontoPromocao = chance(50);
        in.DescontoAvista = chance(25) ? pick(discounts) : 0;
        in.Embalagem = pick(packages);
        // About 20% of inputs get a state adjustment, split evenly between +1.5 and -1.5.
        in.DescontoAdicionalUF = chance(20) ? (chance(50) ? 1.5 : -1.5) : 0;
        inputs.push_back(std::move(in));
    }
    return inputs;
}

void CalculatorPricing(benchmark::State& state)
{
    const std::vector<ItemPriceInput> inputs = VariedInputs();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CalculateItemPrice(inputs[i]));
        // The index returns to 0 after the last input without a modulo, so the 1000 inputs repeat
        // in order.
        i = i + 1 == inputs.size() ? 0 : i + 1;
    }
    // Reporting one item per iteration lets the library print a rate of pricings per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CalculatorPricing);

// The windows' way in: one SetValores per change of a line.
void CalculatorSetValores(benchmark::State& state)
{
    const std::vector<ItemPriceInput> inputs = VariedInputs();
    // One calculator is built before the loop and reused, so each iteration measures only
    // SetValores replacing the line's values and the read of VlrLiq.
    TDadosItemPedido calculator(2, false);
    size_t i = 0;
    for (auto _ : state) {
        const ItemPriceInput& in = inputs[i];
        calculator.SetValores(in.CodFat, in.Quantidade, in.ValorTabela, in.ValorPromocao, in.ValorTabelaOS,
                              in.ValorPromocaoOS, in.DescontoNF, in.DescontoOS, in.DecimaisArred,
                              in.DescontoPromocao, in.DescontoAvista, in.Embalagem, in.DecimaisQtde,
                              in.DecimaisPreco, in.DescontoAdicionalUF);
        benchmark::DoNotOptimize(calculator.VlrLiq());
        i = i + 1 == inputs.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CalculatorSetValores);

// The fixed seed 7 gives the same amounts every run. random() % 10000000 / 997.0 spans 0 to about
// 10030 with long fractions; for example, 1000 / 997 = 1.003009...
std::vector<double> Amounts()
{
    std::mt19937 random(7);
    std::vector<double> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back((random() % 10000000) / 997.0);
    return values;
}

void Rounding(benchmark::State& state)
{
    const std::vector<double> values = Amounts();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundTo(values[i], 2));
        i = i + 1 == values.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Rounding);

// The definition the rounding keeps: the fixed decimal text read back.
void RoundingThroughText(benchmark::State& state)
{
    const std::vector<double> values = Amounts();
    size_t i = 0;
    for (auto _ : state) {
        // Each value goes through the two-decimal text, as Latin-1 bytes, and back through
        // std::from_chars. This is the path whose cost RoundTo is compared with. If the parse
        // fails, from_chars leaves value unchanged, so it stays at 0.
        const QByteArray text = FixedDecimalText(values[i], 2).toLatin1();
        double value = 0;
        std::from_chars(text.constData(), text.constData() + text.size(), value);
        benchmark::DoNotOptimize(value);
        i = i + 1 == values.size() ? 0 : i + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RoundingThroughText);

} // namespace

BENCHMARK_MAIN();
