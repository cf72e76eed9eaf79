/*
 * Tests the item pricing calculator in three ways: a table of hand-worked inputs, a step-by-step
 * reference implementation compared bit for bit on seeded random lines, and pinned cases where
 * long double evaluation of a discount step gives another cent than plain double. The pure
 * function CalculateItemPrice is the baseline. The TDadosItemPedido object is checked against it
 * through its constructor, SetValores and single setters, including which setters recalculate. A
 * replaced global operator new counts this thread's allocations, so the last test can show that
 * repeated pricing allocates nothing.
 */
#include "orders/TDadosItemPedido.h"

#include "common/Rounding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <random>
#include <set>

namespace {

// Gives NF and OS the same list price and leaves CodFat at the input's default; every table row
// built with nf expects the whole quantity on the NF side.
ItemPriceInput nf(double list, TDesconto cascade = {}, double quantity = 1)
{
    ItemPriceInput in;
    in.Quantidade = quantity;
    in.ValorTabela = list;
    in.ValorTabelaOS = list;
    in.DescontoNF = std::move(cascade);
    return in;
}

// Sets the NF price pn and the OS price po separately, with empty discount cascades, so split
// codes can be tested with unequal prices.
ItemPriceInput withCode(const char* code, double quantity, double pn, double po)
{
    ItemPriceInput in;
    in.CodFat = code;
    in.Quantidade = quantity;
    in.ValorTabela = pn;
    in.ValorTabelaOS = po;
    return in;
}

// Takes the input by value, lets the lambda change it and returns the copy, so a table row can
// adjust one helper's result inline.
template <typename F> ItemPriceInput with(ItemPriceInput in, F change)
{
    change(in);
    return in;
}

struct Case
{
    const char* name;
    ItemPriceInput in;
    ItemPriceResult expected;
};

// The name tags each failure with its table row; all five outputs are checked even when a row only
// concerns one of them.
void expectResult(const ItemPriceResult& got, const ItemPriceResult& want, const char* name)
{
    // Every output is a rounded value or a quotient of them: they must match exactly.
    EXPECT_EQ(got.QtdeNF, want.QtdeNF) << name;
    EXPECT_EQ(got.VlrNF, want.VlrNF) << name;
    EXPECT_EQ(got.QtdeOS, want.QtdeOS) << name;
    EXPECT_EQ(got.VlrOS, want.VlrOS) << name;
    EXPECT_EQ(got.VlrLiq, want.VlrLiq) << name;
}

// The same discount step in plain double arithmetic, to show where the 80-bit evaluation matters.
double plainDoubleStep(double value, double percent, int decimals)
{
    // volatile makes the product and the quotient each pass through a double variable, so each is
    // rounded to 53 bits in turn; ApplyDiscountStep is expected to differ from this only in that
    // respect.
    volatile double product = value * percent;
    volatile double part = product / 100;
    return RoundTo(value - part, decimals);
}

// One pinned discount step: a price less a percentage, rounded to two decimals.
struct StepCase
{
    double value;
    double percent;
    double extended; // expected result (checked with exact rational arithmetic)
    double plain;    // what plain double arithmetic gives
};

// Found with findExtendedDifferences() below; the expected values were confirmed outside the
// program by exact rational arithmetic with 64-bit and 53-bit significands.
const StepCase kExtendedCases[] = {
    {0.50, 7, 0.47, 0.46},     {0.35, 10, 0.32, 0.31},    {15.05, 10, 13.54, 13.55},
    {20.30, 15, 17.25, 17.26}, {31.15, 10, 28.04, 28.03}, {115.50, 7, 107.42, 107.41},
};

// Prices in cents up to `maxCents` and the given percentages whose two-decimal result differs.
std::set<std::pair<long, double>> findExtendedDifferences(long maxCents,
                                                          std::initializer_list<double> percents)
{
    // Keyed by whole cents rather than by the double price, so the caller can look up a case by
    // lround(price * 100).
    std::set<std::pair<long, double>> found;
    for (long cents = 1; cents <= maxCents; ++cents)
        for (const double d : percents) {
            // The nearest double to the price, for example 1505 cents gives 15.05.
            const double v = cents / 100.0;
            if (ApplyDiscountStep(v, d, 2) != plainDoubleStep(v, d, 2))
                found.insert({cents, d});
        }
    return found;
}

} // namespace

TEST(TDadosItemPedido, CalculatorTable)
{
    // Worked rows: 30/70 split of 10 at prices 10 and 12 gives QtdeNF round(3) = 3 and QtdeOS 7,
    // and VlrLiq (3*10 + 7*12) / 10 = 11.4; value split 13070 at 10 and 12 gives NF round(0.3*10)
    // = 3 and OS round(0.7*12) = 8.4.
    const std::vector<Case> cases = {
        {"all NF, cascade 10 and 5", nf(100, {10, 5}, 2), {2, 85.5, 0, 0, 85.5}},
        {"promotion skips discounts, surcharge, state and cash still apply",
         with(nf(100, {10, -2}),
              [](ItemPriceInput& i) {
                  // With a promotion and no DescontoPromocao, the positive 10 in the cascade is
                  // skipped, but the -2 still applies because negative steps are surcharges.
                  i.ValorPromocao = 90;
                  i.DescontoAdicionalUF = 5;
                  i.DescontoAvista = 3;
              }),
         // 90 -> 91.8 (surcharge) -> 87.21 (state) -> 84.5937 (cash) -> 84.59
         {1, 84.59, 0, 0, 84.59}},
        {"promotion with DescontoPromocao takes the discounts",
         with(nf(100, {10, 5}),
              [](ItemPriceInput& i) {
                  i.ValorPromocao = 90;
                  i.DescontoPromocao = true;
              }),
         {1, 76.95, 0, 0, 76.95}},
        {"negative promotion is no promotion",
         with(nf(100, {10}), [](ItemPriceInput& i) { i.ValorPromocao = -5; }),
         {1, 90, 0, 0, 90}},
        {"surcharges",
         with(nf(100, {-10}), [](ItemPriceInput& i) { i.DescontoAdicionalUF = -5; }),
         {1, 115.5, 0, 0, 115.5}},
        {"state then cash discount",
         with(nf(100),
              [](ItemPriceInput& i) {
                  i.DescontoAdicionalUF = 10;
                  i.DescontoAvista = 5;
              }),
         {1, 85.5, 0, 0, 85.5}},
        {"quantity split 30/70",
         with(withCode("03070", 10, 10, 12), [](ItemPriceInput& i) { i.Embalagem = 1; }),
         {3, 10, 7, 12, 11.4}},
        {"quantity split rounds the NF half up",
         with(withCode("03070", 5, 10, 10), [](ItemPriceInput& i) { i.Embalagem = 1; }),
         {2, 10, 3, 10, 10}},
        {"quantity split without packaging", withCode("03070", 5, 10, 10), {2, 10, 3, 10, 10}},
        {"quantity split, fractional packaging",
         with(withCode("03070", 5, 10, 10), [](ItemPriceInput& i) { i.Embalagem = 0.5; }),
         {1.5, 10, 3.5, 10, 10}},
        {"quantity split, packaging integral at 4 decimals",
         with(withCode("03070", 5, 10, 10), [](ItemPriceInput& i) { i.Embalagem = 2.00001; }),
         {2, 10, 3, 10, 10}},
        {"quantity split, QtdeOS is the rest",
         with(withCode("03070", 1, 10, 20), [](ItemPriceInput& i) { i.Embalagem = 0.25; }),
         {0.3, 10, 0.7, 20, 17}},
        {"quantity split mean is not rounded",
         with(withCode("03070", 3, 10, 10.01), [](ItemPriceInput& i) { i.Embalagem = 1; }),
         // QtdeNF = round(0.9) = 1, QtdeOS = 2: (10 + 20.02) / 3
         {1, 10, 2, 10.01, 30.02 / 3}},
        {"value split, same prices", withCode("13070", 2, 10, 10), {2, 3, 2, 7, 10}},
        {"value split, different prices", withCode("13070", 2, 10, 12), {2, 3, 2, 8.4, 11.4}},
        // round(5.005 stored below the half) = 5.00; the OS part is the rest, 5.01, not round(5.005).
        {"value split, OS part is the rest", withCode("15050", 1, 10.01, 10.01), {1, 5, 1, 5.01, 10.01}},
        {"value split, promotion makes the prices differ",
         with(withCode("13070", 1, 10, 10), [](ItemPriceInput& i) { i.ValorPromocao = 9; }),
         {1, 2.7, 1, 7, 9.7}},
        {"all OS",
         with(withCode("00000", 3, 100, 50),
              [](ItemPriceInput& i) {
                  // DescontoNF is present but has no effect, since 00000 leaves the NF price at 0;
                  // the 9-step OS cascade takes 50 to 45.
                  i.DescontoNF = {10};
                  i.DescontoOS = {10, 0, 0, 0, 0, 0, 0, 0, 0};
              }),
         {0, 0, 3, 45, 45}},
        {"all OS, promotion without DescontoPromocao",
         with(withCode("00000", 1, 100, 50),
              [](ItemPriceInput& i) {
                  // Without DescontoPromocao the OS promotion price 40 skips the 10 % step; the
                  // next row turns it on and gets 36.
                  i.ValorPromocaoOS = 40;
                  i.DescontoOS = {10};
              }),
         {0, 0, 1, 40, 40}},
        {"all OS, promotion with DescontoPromocao",
         with(withCode("00000", 1, 100, 50),
              [](ItemPriceInput& i) {
                  i.ValorPromocaoOS = 40;
                  i.DescontoOS = {10};
                  i.DescontoPromocao = true;
              }),
         {0, 0, 1, 36, 36}},
        {"NF promotion does not gate the OS cascade",
         with(withCode("13070", 1, 10, 20),
              [](ItemPriceInput& i) {
                  // The NF promotion is 10, so the NF 10 % step is skipped, yet the OS step still
                  // runs: each side is gated only by its own promotion.
                  i.ValorPromocao = 10;
                  i.DescontoNF = {10};
                  i.DescontoOS = {10};
              }),
         // NF 3 (discount skipped), OS round(0.7 * 20) = 14 -> 12.6
         {1, 3, 1, 12.6, 15.6}},
        {"exact tie rounds away from zero", nf(0.25, {50}), {1, 0.13, 0, 0, 0.13}},
        {"negative exact tie rounds away from zero", nf(0.25, {150}), {1, -0.13, 0, 0, -0.13}},
        {"value just below the half rounds down", nf(2.01, {50}), {1, 1, 0, 0, 1}},
        {"no cascade still rounds to DecimaisArred", nf(10.555), {1, 10.55, 0, 0, 10.55}},
        {"final rounding to DecimaisPreco",
         with(nf(0.03125), [](ItemPriceInput& i) { i.DecimaisArred = 5; }),
         {1, 0.0313, 0, 0, 0.0313}},
        {"DecimaisArred 0",
         with(nf(10.5, {0}), [](ItemPriceInput& i) { i.DecimaisArred = 0; }),
         {1, 11, 0, 0, 11}},
    };
    // Each row's result is compared with its expected values; a failing row is reported by its
    // name and the loop carries on.
    for (const Case& c : cases)
        expectResult(CalculateItemPrice(c.in), c.expected, c.name);
}

// Even with a price, a surcharge and a cash discount, every code must give zeros, so VlrLiq never
// comes from dividing by a zero quantity.
TEST(TDadosItemPedido, ZeroQuantityGivesZeros)
{
    for (const char* code : {"10000", "00000", "03070", "13070", "15050"}) {
        ItemPriceInput in = withCode(code, 0, 10, 12);
        in.DescontoNF = {-10};
        in.DescontoAvista = 5;
        expectResult(CalculateItemPrice(in), {0, 0, 0, 0, 0}, code);
    }
}

TEST(TDadosItemPedido, CodFatValidation)
{
    // The accepted codes start with 0 or 1, followed by two two-digit percentages that add to 100
    // (30+70, 99+01, 90+10), or are 10000 or 00000. The rejected ones break the length, the
    // digits, the leading 0 or 1, or the sum (30+71).
    for (const char* code : {"10000", "00000", "03070", "13070", "19901", "09010"})
        EXPECT_TRUE(IsValidCodFat(code)) << code;
    for (const char* code : {"", "1000", "03071", "23070", "0A070", "130700", " 3070"})
        EXPECT_FALSE(IsValidCodFat(code)) << code;
    // An unreadable code is a value split with zero parts, never a crash.
    const ItemPriceResult r = CalculateItemPrice(withCode("1XX", 2, 10, 12));
    expectResult(r, {2, 0, 2, 0, 0}, "unreadable code");
}

TEST(TDadosItemPedido, ExtendedPrecisionSteps)
{
    for (const StepCase& c : kExtendedCases) {
        // For example 15.05 less 10 must give 13.54, while the plain double step gives 13.55.
        EXPECT_EQ(ApplyDiscountStep(c.value, c.percent, 2), c.extended) << c.value << " less " << c.percent;
        // The pinned case only means something while plain double arithmetic gives another cent.
        EXPECT_EQ(plainDoubleStep(c.value, c.percent, 2), c.plain) << c.value << " less " << c.percent;
        // Through the whole calculator.
        const ItemPriceResult r = CalculateItemPrice(nf(c.value, {c.percent}));
        // With quantity 1, VlrLiq equals VlrNF, so both must carry the extended result.
        EXPECT_EQ(r.VlrNF, c.extended) << c.value;
        EXPECT_EQ(r.VlrLiq, c.extended) << c.value;
    }
}

TEST(TDadosItemPedido, SearchFindsThePinnedExtendedCases)
{
    // Searches every price from 0.01 to 120.00 at 7, 10 and 15 %; all pinned prices lie in that
    // range.
    const auto found = findExtendedDifferences(12000, {7, 10, 15});
    // lround recovers the cents key, for example 115.50 gives 11550.
    for (const StepCase& c : kExtendedCases)
        EXPECT_TRUE(found.count({std::lround(c.value * 100), c.percent})) << c.value << " less " << c.percent;
    // Not a rarity: real prices hit it.
    EXPECT_GT(found.size(), 100u);
}

TEST(TDadosItemPedido, ObjectMatchesThePureFunction)
{
    ItemPriceInput in = with(withCode("03070", 7, 12.34, 15.5), [](ItemPriceInput& i) {
        i.ValorPromocao = 11.99;
        // Cascades of different lengths (8 NF, 9 OS) with a surcharge and zero steps mixed in.
        i.DescontoNF = {3, 2.5, -1, 0, 0, 0, 0, 4};
        i.DescontoOS = {3, 2.5, -1, 0, 0, 0, 0, 4, 0};
        i.DescontoPromocao = true;
        i.DescontoAvista = 2;
        i.Embalagem = 1;
        i.DescontoAdicionalUF = -1.5;
    });
    const ItemPriceResult want = CalculateItemPrice(in);
    // The pure function itself is checked by the table; here the three ways in must agree with it.
    EXPECT_GT(want.VlrNF, 0);
    // 30 % of quantity 7 is 2.1; packaging 1 is integral, so it rounds to 0 decimals and gives 2.
    EXPECT_EQ(want.QtdeNF, 2);
    // The constructor takes all fifteen inputs in the same order as SetValores.
    const TDadosItemPedido created(in.CodFat, in.Quantidade, in.ValorTabela, in.ValorPromocao,
                                   in.ValorTabelaOS, in.ValorPromocaoOS, in.DescontoNF, in.DescontoOS,
                                   in.DecimaisArred, in.DescontoPromocao, in.DescontoAvista, in.Embalagem,
                                   in.DecimaisQtde, in.DecimaisPreco, in.DescontoAdicionalUF);
    expectResult(created.Resultado(), want, "constructor");
    // Constructed with other settings than the input, so SetValores must overwrite every field.
    TDadosItemPedido fed(2, false);
    fed.SetValores(in.CodFat, in.Quantidade, in.ValorTabela, in.ValorPromocao, in.ValorTabelaOS,
                   in.ValorPromocaoOS, in.DescontoNF, in.DescontoOS, in.DecimaisArred, in.DescontoPromocao,
                   in.DescontoAvista, in.Embalagem, in.DecimaisQtde, in.DecimaisPreco,
                   in.DescontoAdicionalUF);
    expectResult(fed.Resultado(), want, "SetValores");
    EXPECT_EQ(fed.VlrNF(), want.VlrNF);
    EXPECT_EQ(fed.VlrLiq(), want.VlrLiq);
}

TEST(TDadosItemPedido, WindowDefaultState)
{
    // The two arguments seed DecimaisArred and DescontoPromocao. The rest default to code 10000,
    // quantity 1, 2 quantity decimals and 4 price decimals, so the untouched result is quantity 1
    // at price 0.
    const TDadosItemPedido calc(3, true);
    EXPECT_EQ(calc.Entrada().CodFat, "10000");
    EXPECT_EQ(calc.Entrada().Quantidade, 1);
    EXPECT_EQ(calc.Entrada().DecimaisArred, 3);
    EXPECT_TRUE(calc.Entrada().DescontoPromocao);
    EXPECT_EQ(calc.Entrada().DecimaisQtde, 2);
    EXPECT_EQ(calc.Entrada().DecimaisPreco, 4);
    expectResult(calc.Resultado(), {1, 0, 0, 0, 0}, "default");
}

TEST(TDadosItemPedido, EverySetterButAdicionalUFRecalculates)
{
    using Setter = std::function<void(TDadosItemPedido&)>;
    struct SetterCase
    {
        const char* name;
        Setter set;
        double vlrNF; // with the pending 10 % state discount applied
    };
    // Base: list 100, cascade [10]: 90; a pending 10 % state discount makes 81 at the next recalculation.
    const SetterCase cases[] = {
        {"CodFat", [](auto& c) { c.SetCodFat("10000"); }, 81},
        {"Quantidade", [](auto& c) { c.SetQuantidade(2); }, 81},
        {"ValorTabela", [](auto& c) { c.SetValorTabela(200); }, 162},
        {"ValorPromocao", [](auto& c) { c.SetValorPromocao(50); }, 40.5},
        {"ValorTabelaOS", [](auto& c) { c.SetValorTabelaOS(1); }, 81},
        {"ValorPromocaoOS", [](auto& c) { c.SetValorPromocaoOS(1); }, 81},
        {"DescontoNF", [](auto& c) { c.SetDescontoNF({20}); }, 72},
        {"DescontoOS", [](auto& c) { c.SetDescontoOS({20}); }, 81},
        {"DecimaisArred", [](auto& c) { c.SetDecimaisArred(0); }, 81},
        {"DescontoPromocao", [](auto& c) { c.SetDescontoPromocao(false); }, 81},
        {"DescontoAvista", [](auto& c) { c.SetDescontoAvista(50); }, 40.5},
        {"Embalagem", [](auto& c) { c.SetEmbalagem(3); }, 81},
        {"DecimaisQtde", [](auto& c) { c.SetDecimaisQtde(3); }, 81},
        {"DecimaisPreco", [](auto& c) { c.SetDecimaisPreco(2); }, 81},
    };
    for (const SetterCase& c : cases) {
        // A new object for each case, so the only change pending before the setter is the state
        // discount.
        TDadosItemPedido calc(2, true);
        calc.SetValorTabela(100);
        calc.SetDescontoNF({10});
        ASSERT_EQ(calc.VlrNF(), 90);
        calc.SetDescontoAdicionalUF(10);
        EXPECT_EQ(calc.VlrNF(), 90) << "SetDescontoAdicionalUF must not recalculate";
        EXPECT_EQ(calc.Entrada().DescontoAdicionalUF, 10);
        c.set(calc);
        EXPECT_EQ(calc.VlrNF(), c.vlrNF) << c.name;
    }
}

namespace {

// The rules step by step, every step rounding: the calculator may skip only what changes nothing.
ItemPriceResult ReferencePrice(const ItemPriceInput& in)
{
    ItemPriceResult r;
    // A promotion counts only when positive; zero or negative falls back to the list price.
    const double pn = in.ValorPromocao > 0 ? in.ValorPromocao : in.ValorTabela;
    const double po = in.ValorPromocaoOS > 0 ? in.ValorPromocaoOS : in.ValorTabelaOS;
    // Digits 2–3 are the NF part and 4–5 the OS part, for example 03070 gives 30 and 70;
    // unreadable digits come out as 0, which the '1XX' row expects.
    const int pp = in.CodFat.mid(1, 2).toInt();
    const int qq = in.CodFat.mid(3, 2).toInt();
    // Evaluated in long double and narrowed once, so part/100*x carries a single double rounding.
    const auto percentOf = [](int part, double x) {
        return static_cast<double>(static_cast<long double>(part) / 100 * static_cast<long double>(x));
    };
    if (in.CodFat == "10000") {
        r.QtdeNF = in.Quantidade;
        r.VlrNF = pn;
    } else if (in.CodFat == "00000") {
        r.QtdeOS = in.Quantidade;
        r.VlrOS = po;
    } else if (in.CodFat.startsWith('0')) {
        // Packaging is judged integral after rounding to 4 decimals, so 2.00001 counts as 2 and
        // the NF quantity rounds to whole units.
        const double package = RoundTo(in.Embalagem, 4);
        r.QtdeNF =
            RoundTo(percentOf(pp, in.Quantidade), package == std::trunc(package) ? 0 : in.DecimaisQtde);
        // QtdeOS is the rest, not a rounded share: quantity 1 at 30 % with packaging 0.25 gives
        // 0.3 and 0.7.
        r.QtdeOS = static_cast<double>(static_cast<long double>(in.Quantidade) - r.QtdeNF);
        r.VlrNF = pn;
        r.VlrOS = po;
    } else {
        // In a value split both sides carry the full quantity and the price is divided instead.
        r.QtdeNF = r.QtdeOS = in.Quantidade;
        r.VlrNF = RoundTo(percentOf(pp, pn), in.DecimaisArred);
        // With equal prices the OS price is the remainder, so the two halves add back to pn: 10.01
        // at 50 % rounds 5.005 (stored below the half) to 5, leaving 5.01.
        r.VlrOS = po == pn ? static_cast<double>(static_cast<long double>(pn) - r.VlrNF)
                           : RoundTo(percentOf(qq, po), in.DecimaisArred);
    }
    for (const double d : in.DescontoNF)
        if (in.ValorPromocao <= 0 || in.DescontoPromocao || d < 0)
            r.VlrNF = ApplyDiscountStep(r.VlrNF, d, in.DecimaisArred);
    // The state discount comes after the whole cascade, and the cash discount after it, each step
    // rounded to DecimaisArred.
    r.VlrNF = ApplyDiscountStep(r.VlrNF, in.DescontoAdicionalUF, in.DecimaisArred);
    for (const double d : in.DescontoOS)
        if (in.ValorPromocaoOS <= 0 || in.DescontoPromocao || d < 0)
            r.VlrOS = ApplyDiscountStep(r.VlrOS, d, in.DecimaisArred);
    r.VlrOS = ApplyDiscountStep(r.VlrOS, in.DescontoAdicionalUF, in.DecimaisArred);
    // The last step rounds to DecimaisArred and the result is rounded again to DecimaisPreco, for
    // example 0.03125 at 5 decimals becomes 0.0313.
    r.VlrNF = RoundTo(ApplyDiscountStep(r.VlrNF, in.DescontoAvista, in.DecimaisArred), in.DecimaisPreco);
    r.VlrOS = RoundTo(ApplyDiscountStep(r.VlrOS, in.DescontoAvista, in.DecimaisArred), in.DecimaisPreco);
    // The weighted total is kept in long double and divided by the full quantity without rounding:
    // (10 + 2*10.01) / 3 in the split row.
    const long double total =
        static_cast<long double>(r.QtdeNF) * r.VlrNF + static_cast<long double>(r.QtdeOS) * r.VlrOS;
    r.VlrLiq = static_cast<double>(total / in.Quantidade);
    return r;
}

std::vector<ItemPriceInput> RandomLines(int count)
{
    // A fixed seed gives the same lines on every run, so a failure can be reproduced.
    std::mt19937 random(1213);
    const char* const codes[] = {"10000", "00000", "03070", "05050", "13070", "15050", "19901"};
    // 0 is listed three times out of eleven, so about a quarter of the steps change nothing.
    const double discounts[] = {0, 0, 0, 2, 3.5, 5, 7, 10, 12.5, -2, -7.25};
    std::vector<ItemPriceInput> lines;
    for (int i = 0; i < count; ++i) {
        ItemPriceInput in;
        in.CodFat = codes[random() % std::size(codes)];
        // Three lines in four get a whole quantity from 1 to 50; the rest get 0.01 to 9.99.
        in.Quantidade = random() % 4 ? double(1 + random() % 50) : (1 + random() % 999) / 100.0;
        in.ValorTabela = (1 + random() % 500000) / 100.0;
        // Half the lines share the NF price; the others get an OS price in thousandths, from 0.001
        // to 500.000.
        in.ValorTabelaOS = random() % 2 ? in.ValorTabela : (1 + random() % 500000) / 1000.0;
        // One line in three has a promotion at 87 % of the list price.
        in.ValorPromocao = random() % 3 ? 0 : in.ValorTabela * 0.87;
        in.ValorPromocaoOS = random() % 5 ? 0 : in.ValorTabelaOS * 0.91;
        for (int d = 0; d < 8; ++d)
            in.DescontoNF.push_back(discounts[random() % std::size(discounts)]);
        // Every line gets 8 NF steps and 9 OS steps, the last OS step being 0.
        in.DescontoOS = in.DescontoNF;
        in.DescontoOS.push_back(0);
        in.DecimaisArred = int(random() % 5);
        in.DescontoPromocao = random() % 2;
        in.DescontoAvista = discounts[random() % std::size(discounts)];
        in.Embalagem = random() % 2 ? 1 : 0.5;
        in.DecimaisPreco = int(random() % 6);
        // One line in four has a 1.5 % state surcharge.
        in.DescontoAdicionalUF = random() % 4 ? 0 : -1.5;
        lines.push_back(in);
    }
    return lines;
}

// Counts the allocations of this thread while `counting` is set.
thread_local bool counting = false;
thread_local int allocations = 0;

} // namespace

// Replaces the global operator new for the whole test binary; it counts only while counting is
// set. A zero size asks malloc for 1 byte, so that new still returns a distinct non-null pointer,
// and a failed malloc throws bad_alloc as operator new must.
void* operator new(std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// Memory comes from malloc in the replaced new, so both delete forms must release it with free.
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(TDadosItemPedido, EveryLineMatchesTheRulesAppliedStepByStep)
{
    for (const ItemPriceInput& in : RandomLines(5000)) {
        const ItemPriceResult want = ReferencePrice(in);
        const ItemPriceResult got = CalculateItemPrice(in);
        // bit_cast compares the exact bits, so a difference in the last unit, or 0 against -0,
        // fails where == might pass.
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.VlrNF), std::bit_cast<std::uint64_t>(want.VlrNF))
            << in.CodFat.toStdString() << " " << in.ValorTabela;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.VlrOS), std::bit_cast<std::uint64_t>(want.VlrOS))
            << in.CodFat.toStdString() << " " << in.ValorTabelaOS;
        ASSERT_EQ(got.QtdeNF, want.QtdeNF);
        ASSERT_EQ(got.QtdeOS, want.QtdeOS);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(got.VlrLiq), std::bit_cast<std::uint64_t>(want.VlrLiq));
    }
}

TEST(TDadosItemPedido, PricingAllocatesNothing)
{
    const std::vector<ItemPriceInput> lines = RandomLines(200);
    TDadosItemPedido calculator(2, false);
    // Every random line has 8 NF and 9 OS steps, so once these sizes are reached, later SetValores
    // calls need no new storage.
    calculator.SetValores(lines[0]); // the cascades take their size once
    // Counting starts only after the lines and the calculator exist, so only the pricing calls
    // themselves are measured.
    counting = true;
    double sum = 0;
    for (const ItemPriceInput& in : lines) {
        // Each result is added to the sum, and the sum must be finite at the end.
        sum += CalculateItemPrice(in).VlrLiq;
        calculator.SetValores(in.CodFat, in.Quantidade, in.ValorTabela, in.ValorPromocao, in.ValorTabelaOS,
                              in.ValorPromocaoOS, in.DescontoNF, in.DescontoOS, in.DecimaisArred,
                              in.DescontoPromocao, in.DescontoAvista, in.Embalagem, in.DecimaisQtde,
                              in.DecimaisPreco, in.DescontoAdicionalUF);
        sum += calculator.VlrLiq();
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(std::isfinite(sum));
}
