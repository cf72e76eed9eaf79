/*
 * Generates reproducible demo identity numbers: CPF and CNPJ with their two check digits, and
 * state registrations whose check digits follow a per-state rule table. DemoRandom supplies every
 * random digit, so one seed always yields the same numbers. A state's rule gives its length, fixed
 * prefix, ordered check steps and display mask. CompleteStateRegistration runs the steps over a
 * digit string, and MakeStateRegistration fills the free positions at random, completes them and
 * applies the mask.
 */
#include "DemoDocuments.h"

#include <QHash>
#include <vector>

namespace salesserver {

// Advances the state by a fixed increment and scrambles the new state with two xor-shift-multiply
// rounds and a final xor-shift; m_state alone decides the sequence, so a copied DemoRandom replays
// the same values.
std::uint64_t DemoRandom::next()
{
    std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double DemoRandom::real(double low, double high)
{
    // Keeps the top 53 bits of next(), the width of a double's mantissa, and divides by 2^53 to
    // get a fraction in [0, 1); for low 10 and high 20, a fraction of 0.25 gives 12.5.
    return low + (high - low) * double(next() >> 11) / double(1ULL << 53);
}

QString DemoRandom::digits(int count)
{
    // Each character is '0' plus below(10); a count of zero or less returns an empty string.
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + below(10));
    return text;
}

namespace {

// Takes a 1-based position to match the rule table; the position must lie within the text.
int digitAt(const QString& text, int position) // 1-based
{
    return text[position - 1].digitValue();
}

// Pairs positions[i] with weights[i], so both lists must have the same length; for positions {1,
// 2} with weights {3, 2} over "47", the sum is 3*4 + 2*7 = 26.
int weightedSum(const QString& digits, const std::vector<int>& positions, const std::vector<int>& weights)
{
    int sum = 0;
    for (size_t i = 0; i < positions.size(); ++i)
        sum += weights[i] * digitAt(digits, positions[i]);
    return sum;
}

// Turns a weighted sum into a check digit: remainders 0 and 1 give 0, and any other remainder r
// gives 11 - r, so a sum of 100 (remainder 1) gives 0 and a sum of 105 (remainder 6) gives 5.
int mod11(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// Lists the 1-based positions first..last inclusive; range(1, 8) gives the eight positions before
// a ninth check digit.
std::vector<int> range(int first, int last)
{
    std::vector<int> positions;
    for (int i = first; i <= last; ++i)
        positions.push_back(i);
    return positions;
}

// Lists weights from `from` down to `to` inclusive; descending(9, 2) gives 9, 8, ..., 2, eight
// weights that line up with range(1, 8).
std::vector<int> descending(int from, int to)
{
    std::vector<int> weights;
    for (int w = from; w >= to; --w)
        weights.push_back(w);
    return weights;
}

// Selects how applyRule turns a step's weighted sum into one digit; MinasFirst ignores the
// positions and weights and reads the digits itself.
enum class Rule
{
    Mod11,
    Times10,
    Mod9,
    OneMinus,
    SaoPaulo,
    MinasFirst
};

// One check digit: the weighted sum of some positions, a rule, and the position it fills.
struct CheckStep
{
    // 1-based positions read for the sum; they may include positions that an earlier step filled.
    std::vector<int> positions;
    // One weight per entry of positions, in the same order.
    std::vector<int> weights;
    Rule rule;
    // 1-based position that the computed digit is written to.
    int target;
};

struct StateRule
{
    // Total digit count; CompleteStateRegistration refuses input of any other length.
    int length;
    // Fixed leading digits that MakeStateRegistration starts every number with; empty when the
    // leading digits are free.
    QString prefix;
    // Run in order, so a step may read a digit that a previous step wrote.
    std::vector<CheckStep> steps;
    // Display pattern in which each '9' takes the next digit; an empty mask means the digits are
    // shown plain.
    QString mask;
    QString allowedNext; // digits allowed right after the prefix (keeps AP and BA on their plain rules)
};

int minasFirstDigit(const QString& d)
{
    // Inserts a '0' after the third digit, turning positions 1..11 into twelve digits; mid(3, 8)
    // takes digits 4..11.
    const QString x = d.left(3) + QLatin1Char('0') + d.mid(3, 8); // X1..X12
    int total = 0;
    for (int i = 0; i < 12; ++i) {
        // Weights alternate 1, 2 from the first digit, and a two-digit product adds its own
        // digits, so a 7 at an even index counts 7 and at an odd index counts 14, which adds up to
        // 1 + 4 = 5.
        const int product = x[i].digitValue() * (i % 2 == 0 ? 1 : 2);
        total += product / 10 + product % 10;
    }
    // Rounds up to the next multiple of ten: a total of 43 gives 7, and a total of 40 gives 0.
    return total % 10 == 0 ? 0 : 10 - total % 10;
}

int applyRule(const CheckStep& step, const QString& digits)
{
    // MinasFirst has no positions or weights, so the weighted sum is skipped for it.
    const int sum = step.rule == Rule::MinasFirst ? 0 : weightedSum(digits, step.positions, step.weights);
    switch (step.rule) {
    case Rule::Mod11:
        return mod11(sum);
    case Rule::Times10: {
        // Multiplies the sum by ten before taking the remainder, and a result of 10 becomes 0; a
        // sum of 23 gives 230 % 11 = 10, hence 0.
        const int x = (sum * 10) % 11;
        return x == 10 ? 0 : x;
    }
    case Rule::Mod9:
        return sum % 9;
    case Rule::OneMinus: {
        // Remainder 0 gives 1 and remainder 1 gives 0; any other remainder r gives 11 - r, as in
        // Mod11.
        const int r = sum % 11;
        return r < 2 ? 1 - r : 11 - r;
    }
    case Rule::SaoPaulo: {
        // Uses the remainder itself as the digit, with 10 becoming 0; a sum of 142 leaves 10 and
        // so gives 0.
        const int r = sum % 11;
        return r == 10 ? 0 : r;
    }
    case Rule::MinasFirst:
        return minasFirstDigit(digits);
    }
    // Reached only if rule holds a value outside the enum.
    return 0;
}

const QHash<QString, StateRule>& stateRules()
{
    // Built once, on first use, through a function-local static whose initialization the language
    // makes thread-safe; later calls return the same table.
    static const QHash<QString, StateRule> rules = [] {
        // The common one-step rule: eight digits weighted 9 down to 2 fill position 9 by Mod11.
        const CheckStep std9{range(1, 8), descending(9, 2), Rule::Mod11, 9};
        const std::vector<int> w13a{4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        const std::vector<int> w13b{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        // Two steps, the second of which weights all twelve digits, including the one the first
        // step has just written at position 12.
        const std::vector<CheckStep> thirteen{{range(1, 11), w13a, Rule::Mod11, 12},
                                              {range(1, 12), w13b, Rule::Mod11, 13}};
        const QString mask9 = QStringLiteral("99.999.999-9");
        QHash<QString, StateRule> r;
        r.insert(QStringLiteral("AC"),
                 {13, QStringLiteral("01"), thirteen, QStringLiteral("99.999.999/999-99"), {}});
        r.insert(QStringLiteral("AL"),
                 {9, QStringLiteral("24"), {{range(1, 8), descending(9, 2), Rule::Times10, 9}}, mask9, {}});
        r.insert(QStringLiteral("AM"), {9, {}, {std9}, mask9, {}});
        r.insert(QStringLiteral("AP"), {9, QStringLiteral("03"), {std9}, mask9, QStringLiteral("23456789")});
        // The second step fills position 8 from a sum that includes position 9, so it must run
        // after the first step, which writes position 9 from positions 1..7.
        r.insert(QStringLiteral("BA"), {9,
                                        QStringLiteral("1"),
                                        {{range(1, 7), descending(8, 2), Rule::Mod11, 9},
                                         {{1, 2, 3, 4, 5, 6, 7, 9}, descending(9, 2), Rule::Mod11, 8}},
                                        {},
                                        QStringLiteral("679")});
        r.insert(QStringLiteral("CE"), {9, {}, {std9}, QStringLiteral("99999999-9"), {}});
        r.insert(QStringLiteral("DF"),
                 {13, QStringLiteral("07"), thirteen, QStringLiteral("99.999.999/999-99"), {}});
        r.insert(QStringLiteral("ES"), {9, {}, {std9}, QStringLiteral("999.999.99-9"), {}});
        r.insert(QStringLiteral("GO"), {9, QStringLiteral("15"), {std9}, mask9, {}});
        r.insert(QStringLiteral("MA"), {9, QStringLiteral("12"), {std9}, mask9, {}});
        // The first step leaves its positions and weights empty because MinasFirst reads digits
        // 1..11 directly; the second step then weights all twelve digits, including the one just
        // written.
        r.insert(QStringLiteral("MG"),
                 {13,
                  {},
                  {{{}, {}, Rule::MinasFirst, 12},
                   {range(1, 12), {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 13}},
                  QStringLiteral("999.999.999/9999"),
                  {}});
        r.insert(QStringLiteral("MS"), {9, QStringLiteral("28"), {std9}, mask9, {}});
        r.insert(QStringLiteral("MT"), {11,
                                        {},
                                        {{range(1, 10), {3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 11}},
                                        QStringLiteral("9999999999-9"),
                                        {}});
        r.insert(QStringLiteral("PA"), {9, QStringLiteral("15"), {std9}, QStringLiteral("99-999999-9"), {}});
        r.insert(QStringLiteral("PB"), {9, {}, {std9}, mask9, {}});
        // No mask, so the nine digits are returned plain; position 8 is computed before std9 reads
        // it for position 9.
        r.insert(QStringLiteral("PE"),
                 {9, {}, {{range(1, 7), descending(8, 2), Rule::Mod11, 8}, std9}, {}, {}});
        r.insert(QStringLiteral("PI"), {9, {}, {std9}, mask9, {}});
        r.insert(QStringLiteral("PR"), {10,
                                        {},
                                        {{range(1, 8), {3, 2, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 9},
                                         {range(1, 9), {4, 3, 2, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 10}},
                                        QStringLiteral("999.99999-99"),
                                        {}});
        r.insert(QStringLiteral("RJ"), {8,
                                        {},
                                        {{range(1, 7), {2, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 8}},
                                        QStringLiteral("99.999.99-9"),
                                        {}});
        r.insert(QStringLiteral("RN"),
                 {9, QStringLiteral("20"), {{range(1, 8), descending(9, 2), Rule::Times10, 9}}, mask9, {}});
        // Only positions 4..8 count here, weighted 6 down to 2; positions 1..3 take part in no
        // check.
        r.insert(QStringLiteral("RO"), {9, {}, {{range(4, 8), descending(6, 2), Rule::OneMinus, 9}}, {}, {}});
        r.insert(QStringLiteral("RR"), {9,
                                        QStringLiteral("24"),
                                        {{range(1, 8), {1, 2, 3, 4, 5, 6, 7, 8}, Rule::Mod9, 9}},
                                        QStringLiteral("99999999-9"),
                                        {}});
        r.insert(QStringLiteral("RS"), {10,
                                        {},
                                        {{range(1, 9), {2, 9, 8, 7, 6, 5, 4, 3, 2}, Rule::Mod11, 10}},
                                        QStringLiteral("999/999999-9"),
                                        {}});
        r.insert(QStringLiteral("SC"), {9, {}, {std9}, QStringLiteral("999.999.999"), {}});
        r.insert(QStringLiteral("SE"), {9, {}, {std9}, QStringLiteral("99999999-9"), {}});
        // Check digits sit at positions 9 and 12; the second step's sum includes the ninth digit
        // that the first step wrote.
        r.insert(QStringLiteral("SP"),
                 {12,
                  {},
                  {{range(1, 8), {1, 3, 4, 5, 6, 7, 8, 10}, Rule::SaoPaulo, 9},
                   {range(1, 11), {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}, Rule::SaoPaulo, 12}},
                  QStringLiteral("999.999.999.999"),
                  {}});
        r.insert(QStringLiteral("TO"), {9, {}, {std9}, {}, {}});
        return r;
    }();
    return rules;
}

// Replaces each '9' of the mask with the next digit and copies every other character; the mask's
// '9' count must equal the digit count, otherwise the digits come back unmasked. With mask9,
// 241234567 becomes 24.123.456-7.
QString applyMask(const QString& mask, const QString& digits)
{
    if (mask.isEmpty() || mask.count(QLatin1Char('9')) != digits.size())
        return digits;
    QString out;
    int next = 0;
    for (QChar c : mask)
        out += c == u'9' ? digits[next++] : c;
    return out;
}

// Weights the digits by index, so weightsFrom needs at least body.size() entries, and reduces the
// sum with mod11.
QString checkDigits(const QString& body, const std::vector<int>& weightsFrom)
{
    int sum = 0;
    for (int i = 0; i < body.size(); ++i)
        sum += weightsFrom[size_t(i)] * body[i].digitValue();
    return QString::number(mod11(sum));
}

} // namespace

QString CnpjCheckDigits(const QString& twelveDigits)
{
    // The second digit is computed over the twelve digits plus the first check digit, hence
    // thirteen weights.
    const QString first = checkDigits(twelveDigits, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    const QString second = checkDigits(twelveDigits + first, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    return first + second;
}

QString CpfCheckDigits(const QString& nineDigits)
{
    // Weights 10..2 over the nine digits give the first digit, then weights 11..2 over those nine
    // plus the first check digit give the second.
    const QString first = checkDigits(nineDigits, descending(10, 2));
    const QString second = checkDigits(nineDigits + first, descending(11, 2));
    return first + second;
}

QString FormatCnpj(const QString& d)
{
    // Expects fourteen digits and groups them 2.3.3/4-2; shorter input leaves the later groups
    // short or empty.
    return QStringLiteral("%1.%2.%3/%4-%5")
        .arg(d.mid(0, 2), d.mid(2, 3), d.mid(5, 3), d.mid(8, 4), d.mid(12, 2));
}

QString FormatCpf(const QString& d)
{
    return QStringLiteral("%1.%2.%3-%4").arg(d.mid(0, 3), d.mid(3, 3), d.mid(6, 3), d.mid(9, 2));
}

QString MakeCnpj(DemoRandom& random)
{
    // Eight random digits followed by 0001 form the twelve-digit body that the check digits are
    // computed from.
    const QString body = random.digits(8) + QStringLiteral("0001");
    return FormatCnpj(body + CnpjCheckDigits(body));
}

QString MakeCpf(DemoRandom& random)
{
    const QString body = random.digits(9);
    return FormatCpf(body + CpfCheckDigits(body));
}

QString CompleteStateRegistration(const QString& state, const QString& digits)
{
    // Upper-cases the state before the lookup, so "sp" finds the same rule as "SP".
    const auto it = stateRules().find(state.toUpper());
    if (it == stateRules().end() || digits.size() != it->length)
        return {};
    QString result = digits;
    // Overwrites each target position with the step's digit, in step order, so later steps see the
    // digits that earlier ones wrote; whatever was at a target position before is discarded.
    for (const CheckStep& step : it->steps)
        result[step.target - 1] = QChar(u'0' + applyRule(step, result));
    return result;
}

QString MakeStateRegistration(const QString& state, DemoRandom& random)
{
    const auto it = stateRules().find(state.toUpper());
    if (it == stateRules().end())
        return {};
    // Repeats until the number is not a single digit repeated throughout; each pass draws fresh
    // random digits.
    for (;;) {
        QString digits = it->prefix;
        // States with allowedNext also fix one digit right after the prefix, drawn from that list.
        if (!it->allowedNext.isEmpty())
            digits += random.pick(it->allowedNext);
        // Fills the rest up to the state's length, so the completion below always gets the right
        // length; the check positions receive random digits that completion then overwrites.
        digits += random.digits(it->length - int(digits.size()));
        const QString full = CompleteStateRegistration(state, digits);
        if (full.count(full[0]) != full.size()) // one repeated digit is never valid
            return applyMask(it->mask, full);
    }
}

} // namespace salesserver
