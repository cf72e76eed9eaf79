#pragma once

#include <QString>
#include <limits>

// Discount steps are evaluated in the x87 extended type and stored to double after each step;
// prices would differ in the last cent on a compiler whose long double is another type.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the 80-bit x87 extended type (use GCC or MinGW-w64)");

// x with n decimals in C-locale fixed notation ("-1234.50"), rounded on the exact binary
// value of x with halves away from zero: 0.125 gives "0.13", while 1.005 (stored just below
// the half) gives "1.00". n is 0..20.
QString FixedDecimalText(double x, int n);

// round(x, n): the value of FixedDecimalText read back as a double. Every rounding of money,
// quantities and discounts in the program goes through this function.
double RoundTo(double x, int n);
