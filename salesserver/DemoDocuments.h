#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

namespace salesserver {

// A small deterministic random source (splitmix64), so that a seed gives the same data on every
// platform and library version.
class DemoRandom
{
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t next();
    int below(int n) { return n <= 0 ? 0 : int(next() % std::uint64_t(n)); } // 0 .. n-1
    int between(int low, int high) { return low + below(high - low + 1); }   // low .. high
    double real(double low, double high);                                    // [low, high)
    bool chance(int percent) { return below(100) < percent; }
    QString digits(int count);
    template <typename List> auto pick(const List& list) { return list[below(int(list.size()))]; }

private:
    std::uint64_t m_state;
};

// Check digits of CNPJ (from the first 12 digits) and CPF (from the first 9 digits).
QString CnpjCheckDigits(const QString& twelveDigits);
QString CpfCheckDigits(const QString& nineDigits);
QString FormatCnpj(const QString& fourteenDigits); // 99.999.999/9999-99
QString FormatCpf(const QString& elevenDigits);    // 999.999.999-99
QString MakeCnpj(DemoRandom& random);              // formatted, valid
QString MakeCpf(DemoRandom& random);               // formatted, valid

// State registrations (IE): the digits of `digits` (of the state's length) with every check-digit
// position recomputed by the state's rule; empty for an unknown state or a wrong length.
QString CompleteStateRegistration(const QString& state, const QString& digits);
// A valid registration for the state, written with the state's mask when it has one.
QString MakeStateRegistration(const QString& state, DemoRandom& random);

} // namespace salesserver
