#include "Rounding.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>

// The quotient below is exact only when doubles are computed in double precision (SSE2), not in
// the x87 registers.
static_assert(FLT_EVAL_METHOD == 0, "double arithmetic must round to double (build for SSE2)");

namespace {

using u128 = unsigned __int128;

constexpr int kMaxDecimals = 20;

constexpr std::array<std::uint64_t, kMaxDecimals + 1> kPow5 = [] {
    std::array<std::uint64_t, kMaxDecimals + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxDecimals; ++i)
        p[i] = p[i - 1] * 5;
    return p;
}();

// 10^n for n <= 20: every one of them is an exact double.
constexpr std::array<double, kMaxDecimals + 1> kPow10 = [] {
    std::array<double, kMaxDecimals + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= kMaxDecimals; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

// A finite double as |x| = mantissa * 2^shift, exactly.
struct Binary
{
    bool negative;
    std::uint64_t mantissa;
    int shift;
};

Binary Decompose(double x)
{
    const auto bits = std::bit_cast<std::uint64_t>(x);
    const int biased = int((bits >> 52) & 0x7ff);
    std::uint64_t mantissa = bits & ((std::uint64_t(1) << 52) - 1);
    int shift = -1074; // zero and subnormals
    if (biased != 0) {
        mantissa |= std::uint64_t(1) << 52;
        shift = biased - 1075;
    }
    return {(bits >> 63) != 0, mantissa, shift};
}

// |x| * 10^n rounded to a whole number, halves up, decided on the exact binary value. Only for
// shift + n < 0, where |x| * 10^n may have a fraction; mantissa * 5^n fits 128 bits for n <= 20.
u128 RoundedUnits(const Binary& b, int n)
{
    const u128 scaled = u128(b.mantissa) * kPow5[n];
    const int right = -(b.shift + n);
    if (right >= 128)
        return 0;
    const u128 whole = scaled >> right;
    const u128 remainder = scaled & ((u128(1) << right) - 1);
    return whole + (remainder >= (u128(1) << (right - 1)) ? 1 : 0);
}

// Decimal digits of an unsigned 128-bit integer.
QByteArray ToDecimal(u128 value)
{
    char buffer[48];
    int pos = sizeof buffer;
    do {
        buffer[--pos] = char('0' + int(value % 10));
        value /= 10;
    } while (value != 0);
    return QByteArray(buffer + pos, int(sizeof buffer) - pos);
}

} // namespace

QString FixedDecimalText(double x, int n)
{
    n = std::clamp(n, 0, kMaxDecimals);
    if (!std::isfinite(x))
        return QString::number(x);

    const Binary b = Decompose(x);
    QByteArray digits;
    const int binaryShift = b.shift + n;
    if (binaryShift >= 0) {
        // |x| * 10^n is a whole number: x has no digits to round away.
        if (binaryShift > 127 - 53 - 47) {
            // Far beyond any money value.
            char text[400];
            auto res = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, n);
            return QString::fromLatin1(text, int(res.ptr - text));
        }
        digits = ToDecimal((u128(b.mantissa) * kPow5[n]) << binaryShift);
    } else {
        digits = ToDecimal(RoundedUnits(b, n));
    }

    if (digits.size() <= n)
        digits.prepend(QByteArray(n - digits.size() + 1, '0'));
    if (n > 0)
        digits.insert(digits.size() - n, '.');
    const bool allZero = digits.count('0') + (n > 0 ? 1 : 0) == digits.size();
    if (b.negative && !allZero)
        digits.prepend('-');
    return QString::fromLatin1(digits);
}

double RoundTo(double x, int n)
{
    n = std::clamp(n, 0, kMaxDecimals);
    if (std::isnan(x))
        return std::numeric_limits<double>::quiet_NaN();
    if (std::isinf(x))
        return x;
    const Binary b = Decompose(x);
    if (b.shift + n >= 0 && b.mantissa != 0)
        return x; // already whole at n decimals: the text reads back as x itself
    const u128 units = RoundedUnits(b, n);
    if (units == 0)
        return 0.0; // "0.00" has no sign
    if (units < (u128(1) << 53)) {
        // Both operands are exact, so the quotient is the double nearest to the decimal, as reading
        // the decimal text would give.
        const double magnitude = double(std::uint64_t(units)) / kPow10[n];
        return b.negative ? -magnitude : magnitude;
    }
    const QByteArray text = FixedDecimalText(x, n).toLatin1();
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}

double ApplyDiscountStep(double value, double percent, int decimals)
{
    // A zero step leaves a finite value as it is before the rounding (most steps of a cascade).
    if (percent == 0 && std::isfinite(value))
        return RoundTo(value, decimals);
    const long double v = value;
    return RoundTo(static_cast<double>(v - v * static_cast<long double>(percent) / 100), decimals);
}

double ApplyDiscountCascade(double value, std::span<const double> percents, int decimals,
                            NonPositiveSteps nonPositive)
{
    for (const double percent : percents)
        if (percent > 0 || nonPositive == NonPositiveSteps::Apply)
            value = ApplyDiscountStep(value, percent, decimals);
    return value;
}
