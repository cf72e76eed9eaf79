#pragma once

#include <QString>
#include <limits>
#include <span>

// Discount steps are evaluated in the x87 extended type and stored to double after each step;
// prices would differ in the last cent on a compiler whose long double is another type.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit x87 extended type (use GCC or MinGW-w64)");

// x with n decimals in C-locale fixed notation ("-1234.50"), rounded on the exact binary
// value of x with halves away from zero: 0.125 gives "0.13", while 1.005 (stored just below
// the half) gives "1.00". n is 0..20.
QString FixedDecimalText(double x, int n);

// round(x, n): the value of FixedDecimalText read back as a double, computed without the text
// (the rounding is decided in integers and the nearest double to the decimal built directly).
// Every rounding of money, quantities and discounts in the program goes through this function.
double RoundTo(double x, int n);

// True when a value that RoundTo gave with at most n decimals is certain to come back unchanged
// from RoundTo(v, n): its decimal times 10^n is still far inside the 53 bits of a double, so the
// rounding finds nothing to change. Lets a chain of roundings skip the ones that cannot act.
inline bool RoundingKeeps(double v, int n)
{
    constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
    return n >= 0 && n <= 20 && (v < 0 ? -v : v) * kPow10[n] < 0x1p51;
}

// One discount step: v - v * d / 100 evaluated in the 80-bit type, stored to double, then
// rounded to `decimals` (a zero step only rounds). Every discount of the program goes through it.
double ApplyDiscountStep(double value, double percent, int decimals);

// What a cascade does with its zero and negative percentages: the order calculator applies them
// (a negative one is a surcharge), the product list and the pickers skip them.
enum class NonPositiveSteps
{
    Apply,
    Skip,
};

// The steps of a cascade in order.
double ApplyDiscountCascade(double value, std::span<const double> percents, int decimals,
                            NonPositiveSteps nonPositive);
