#include "Rounding.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

using u128 = unsigned __int128;

// Decimal digits of an unsigned 128-bit integer.
QByteArray toDecimal(u128 value)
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
    n = std::clamp(n, 0, 20);
    if (!std::isfinite(x))
        return QString::number(x);

    const bool negative = std::signbit(x) && x != 0;
    int exponent = 0;
    // |x| = mantissa * 2^(exponent - 53) with an integer mantissa of at most 53 bits.
    const double fraction = std::frexp(std::fabs(x), &exponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int shift = exponent - 53;

    QByteArray digits;
    u128 pow5 = 1;
    for (int i = 0; i < n; ++i)
        pow5 *= 5;
    // |x| * 10^n = mantissa * 5^n * 2^(shift + n), exact in 128 bits for n <= 20.
    const u128 scaled = u128(mantissa) * pow5;
    const int binaryShift = shift + n;
    if (binaryShift >= 0) {
        if (binaryShift > 127 - 53 - 47) {
            // Far beyond any money value: the number has no fraction to round.
            char text[400];
            auto res = std::to_chars(text, text + sizeof text, x, std::chars_format::fixed, n);
            return QString::fromLatin1(text, int(res.ptr - text));
        }
        digits = toDecimal(scaled << binaryShift);
    } else {
        const int right = -binaryShift;
        u128 whole = 0;
        bool roundUp = false;
        if (right < 128) {
            whole = scaled >> right;
            const u128 remainder = scaled & ((u128(1) << right) - 1);
            roundUp = remainder >= (u128(1) << (right - 1));
        }
        digits = toDecimal(whole + (roundUp ? 1 : 0));
    }

    if (digits.size() <= n)
        digits.prepend(QByteArray(n - digits.size() + 1, '0'));
    if (n > 0)
        digits.insert(digits.size() - n, '.');
    const bool allZero = digits.count('0') + (n > 0 ? 1 : 0) == digits.size();
    if (negative && !allZero)
        digits.prepend('-');
    return QString::fromLatin1(digits);
}

double RoundTo(double x, int n)
{
    const QByteArray text = FixedDecimalText(x, n).toLatin1();
    double value = 0;
    std::from_chars(text.constData(), text.constData() + text.size(), value);
    return value;
}
