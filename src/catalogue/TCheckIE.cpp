#include "catalogue/TCheckIE.h"

#include <QStringList>
#include <initializer_list>

namespace {

// The cleaned number: its characters counted from 1 on the left.
int D(const QString& n, int position)
{
    const QChar c = n[position - 1];
    return c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : 0;
}

bool AllDigits(const QString& n)
{
    for (const QChar c : n)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// Zeros added on the left while the number is shorter than `length`; a longer one stays.
QString Fill(const QString& n, int length)
{
    return n.size() >= length ? n : QString(length - n.size(), QLatin1Char('0')) + n;
}

// Σ weight × digit over the digits from position `first` on.
int Sum(const QString& n, std::initializer_list<int> weights, int first = 1)
{
    int sum = 0;
    int position = first;
    for (const int w : weights)
        sum += w * D(n, position++);
    return sum;
}

// 0 when the remainder is below 2, else 11 minus it.
int Mod11(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 minus the remainder, less 10 when that gives 10 or 11.
int Mod11Minus10(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 1 - r : 11 - r;
}

// (sum × 10) mod 11, with 10 counted as 0.
int Times10Mod11(int sum)
{
    const int x = sum * 10 % 11;
    return x == 10 ? 0 : x;
}

// Modulus 10: 0 when the sum is a multiple of 10, else the distance to the next multiple.
int Mod10(int sum)
{
    return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

#define W9TO2 9, 8, 7, 6, 5, 4, 3, 2

// The most common rule: filled to nine, an optional prefix, weights 9..2 and modulus 11.
bool Nine(const QString& raw, const char* prefix = "")
{
    const QString n = Fill(raw, 9);
    return n.size() == 9 && n.startsWith(QLatin1String(prefix)) && Mod11(Sum(n, {W9TO2})) == D(n, 9);
}

// Thirteen digits with two check digits (AC, DF).
bool Thirteen(const QString& n)
{
    return n.size() == 13 && Mod11(Sum(n, {4, 3, 2, W9TO2})) == D(n, 12) &&
           Mod11(Sum(n, {5, 4, 3, 2, W9TO2})) == D(n, 13);
}

bool AC(const QString& raw)
{
    const QString n = raw.size() <= 8                        ? Fill(raw, 9)
                      : raw.size() >= 10 && raw.size() <= 12 ? Fill(raw, 13)
                                                             : raw;
    if (!n.startsWith(QLatin1String("01")))
        return false;
    if (n.size() == 9)
        return n.mid(2, 2) == QLatin1String("00") || Mod11(Sum(n, {W9TO2})) == D(n, 9);
    return Thirteen(n);
}

bool AL(const QString& n)
{
    return n.size() == 9 && n.startsWith(QLatin1String("24")) && Times10Mod11(Sum(n, {W9TO2})) == D(n, 9);
}

bool AM(const QString& raw)
{
    return Nine(raw);
}

bool AP(const QString& raw)
{
    const QString n = Fill(raw, 9);
    if (n.size() != 9 || !n.startsWith(QLatin1String("03")))
        return false;
    const int number = n.left(8).toInt();
    int p = 0;
    int d = 0;
    if (number >= 3000001 && number <= 3017000) {
        p = 5;
    } else if (number > 3017000 && number <= 3019022) {
        p = 9;
        d = 1;
    }
    const int r = (p + Sum(n, {W9TO2})) % 11;
    const int dv = r == 0 ? d : r == 1 ? 0 : 11 - r;
    return dv == D(n, 9);
}

// BA: the second check digit first, with modulus 10 or 11 by the leading digit `key`.
bool BA(const QString& raw)
{
    const bool eight = raw.size() == 8;
    const QString n = eight ? raw : Fill(raw, 9);
    if (n.size() != 9 && !eight)
        return false;
    const int key = eight ? D(n, 1) : D(n, 2);
    const bool modulus10 = key <= 5 || key == 8;
    const auto digit = [&](int sum) { return modulus10 ? Mod10(sum) : Mod11(sum); };
    if (eight) {
        const int dv2 = digit(Sum(n, {7, 6, 5, 4, 3, 2}));
        const int dv1 = digit(Sum(n, {8, 7, 6, 5, 4, 3}) + 2 * dv2);
        return dv1 == D(n, 7) && dv2 == D(n, 8);
    }
    const int dv2 = digit(Sum(n, {8, 7, 6, 5, 4, 3, 2}));
    const int dv1 = digit(Sum(n, {9, 8, 7, 6, 5, 4, 3}) + 2 * dv2);
    return dv1 == D(n, 8) && dv2 == D(n, 9);
}

bool CE(const QString& raw)
{
    return Nine(raw);
}

// DF issues numbers beginning with 07 and, more recently, 08.
bool DF(const QString& raw)
{
    const QString n = Fill(raw, 13);
    return (n.startsWith(QLatin1String("07")) || n.startsWith(QLatin1String("08"))) && Thirteen(n);
}

bool ES(const QString& raw)
{
    return Nine(raw);
}

// GO numbers begin with 10, 11 or 15, and those issued since 2023 with 20 to 29.
bool GO(const QString& raw)
{
    const QString n = Fill(raw, 9);
    if (n.size() != 9)
        return false;
    const int start = D(n, 1) * 10 + D(n, 2);
    if (start != 10 && start != 11 && start != 15 && (start < 20 || start > 29))
        return false;
    const int r = Sum(n, {W9TO2}) % 11;
    const int number = n.left(8).toInt();
    int dv = 11 - r;
    if (r == 0)
        dv = 0;
    else if (r == 1)
        dv = number >= 10103105 && number <= 10119997 ? 1 : 0;
    return dv == D(n, 9);
}

bool MA(const QString& raw)
{
    return Nine(raw, "12");
}

// MG: the first check digit sums the digits of the products 1, 2, 1, 2, ... over the number with a
// zero put after the three digits of the town.
bool MG(const QString& raw)
{
    const QString n = Fill(raw, 13);
    if (n.size() != 13)
        return false;
    const QString x = n.left(3) + QLatin1Char('0') + n.mid(3);
    int total = 0;
    for (int i = 1; i <= 12; ++i) {
        const int product = D(x, i) * (i % 2 == 1 ? 1 : 2);
        total += product / 10 + product % 10;
    }
    const int dv1 = Mod10(total);
    const int dv2 = Mod11(Sum(n, {3, 2, 11, 10, W9TO2}));
    return dv1 == D(n, 12) && dv2 == D(n, 13);
}

bool MS(const QString& raw)
{
    return Nine(raw, "28");
}

bool MT(const QString& raw)
{
    const QString n = Fill(raw, 11);
    return n.size() == 11 && Mod11(Sum(n, {3, 2, W9TO2})) == D(n, 11);
}

bool PA(const QString& raw)
{
    return Nine(raw, "15");
}

bool PB(const QString& raw)
{
    return Nine(raw);
}

bool PE(const QString& raw)
{
    if (raw.size() > 9) {
        const QString n = Fill(raw, 14);
        return n.size() == 14 && Mod11Minus10(Sum(n, {5, 4, 3, 2, 1, W9TO2})) == D(n, 14);
    }
    const QString n = Fill(raw, 9);
    return Mod11(Sum(n, {8, 7, 6, 5, 4, 3, 2})) == D(n, 8) && Mod11(Sum(n, {W9TO2})) == D(n, 9);
}

bool PI(const QString& raw)
{
    return Nine(raw);
}

bool PR(const QString& raw)
{
    const QString n = Fill(raw, 10);
    return n.size() == 10 && Mod11(Sum(n, {3, 2, 7, 6, 5, 4, 3, 2})) == D(n, 9) &&
           Mod11(Sum(n, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == D(n, 10);
}

bool RJ(const QString& raw)
{
    const QString n = Fill(raw, 8);
    return n.size() == 8 && Mod11(Sum(n, {2, 7, 6, 5, 4, 3, 2})) == D(n, 8);
}

// RN: nine digits, or ten (20.0.999.999-9) with weights 10..2 over the first nine.
bool RN(const QString& raw)
{
    if (raw.size() == 10)
        return raw.startsWith(QLatin1String("20")) && Times10Mod11(Sum(raw, {10, W9TO2})) == D(raw, 10);
    const QString n = Fill(raw, 9);
    return n.size() == 9 && n.startsWith(QLatin1String("20")) && Times10Mod11(Sum(n, {W9TO2})) == D(n, 9);
}

bool RO(const QString& n)
{
    if (n.size() == 9)
        return Mod11Minus10(Sum(n, {6, 5, 4, 3, 2}, 4)) == D(n, 9);
    return n.size() == 14 && Mod11Minus10(Sum(n, {6, 5, 4, 3, 2, W9TO2})) == D(n, 14);
}

bool RR(const QString& raw)
{
    const QString n = Fill(raw, 9);
    return n.size() == 9 && n.startsWith(QLatin1String("24")) &&
           Sum(n, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == D(n, 9);
}

bool RS(const QString& raw)
{
    const QString n = Fill(raw, 10);
    return n.size() == 10 && Mod11(Sum(n, {2, W9TO2})) == D(n, 10);
}

bool SC(const QString& raw)
{
    return Nine(raw);
}

bool SE(const QString& raw)
{
    return Nine(raw);
}

// SP: the remainder itself is the check digit, 10 counting as 0. A rural producer's number is
// "P" followed by twelve digits, checked on its first eight digits.
bool SP(const QString& raw)
{
    const auto digit = [](int sum) { return sum % 11 % 10; };
    if (raw.startsWith(QLatin1Char('P'), Qt::CaseInsensitive)) {
        const QString n = raw.mid(1);
        return n.size() == 12 && AllDigits(n) && digit(Sum(n, {1, 3, 4, 5, 6, 7, 8, 10})) == D(n, 9);
    }
    const QString n = Fill(raw, 12);
    return n.size() == 12 && AllDigits(n) && digit(Sum(n, {1, 3, 4, 5, 6, 7, 8, 10})) == D(n, 9) &&
           digit(Sum(n, {3, 2, 10, W9TO2})) == D(n, 12);
}

bool TO(const QString& n)
{
    if (n.size() == 9)
        return Mod11(Sum(n, {W9TO2})) == D(n, 9);
    if (n.size() != 11)
        return false;
    static const QStringList kinds{"01", "02", "03", "99"};
    return kinds.contains(n.mid(2, 2)) && Mod11(Sum(n.left(2) + n.mid(4, 6), {W9TO2})) == D(n, 11);
}

#undef W9TO2

struct StateRule
{
    const char* uf;
    bool (*check)(const QString& number); // the cleaned number: digits, and for SP a leading P
    const char* mask;
};

const StateRule kStates[] = {
    {"AC", AC, "99.999.999/999-99"},  {"AL", AL, "99.999.999-9"},     {"AM", AM, "99.999.999-9"},
    {"AP", AP, "99.999.999-9"},       {"BA", BA, "999.999-99"},       {"CE", CE, "99999999-9"},
    {"DF", DF, "99.999.999/999-99"},  {"ES", ES, "999.999.99-9"},     {"GO", GO, "99.999.999-9"},
    {"MA", MA, "99.999.999-9"},       {"MG", MG, "999.999.999/9999"}, {"MS", MS, "99.999.999-9"},
    {"MT", MT, "9999999999-9"},       {"PA", PA, "99-999999-9"},      {"PB", PB, "99.999.999-9"},
    {"PE", PE, "99.9.999.9999999-9"}, {"PI", PI, "99.999.999-9"},     {"PR", PR, "999.99999-99"},
    {"RJ", RJ, "99.999.99-9"},        {"RN", RN, "99.999.999-9"},     {"RO", RO, "999.99999-9"},
    {"RR", RR, "99999999-9"},         {"RS", RS, "999/999999-9"},     {"SC", SC, "999.999.999"},
    {"SE", SE, "99999999-9"},         {"SP", SP, "999.999.999.999"},  {"TO", TO, "99.99.999999-9"},
};

const StateRule* FindState(const QString& uf)
{
    for (const StateRule& rule : kStates)
        if (uf == QLatin1String(rule.uf))
            return &rule;
    return nullptr;
}

// Blanks, digits and the separators '.', '-', '/', '_'; for SP also a 'P' before the first digit.
bool PassesCharacterScreen(const QString& ie, const QString& uf)
{
    bool leading = true;
    for (const QChar c : ie) {
        const bool allowed = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char(' ') ||
                             c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('/') ||
                             c == QLatin1Char('_');
        const bool producerMark =
            leading && uf == QLatin1String("SP") && (c == QLatin1Char('P') || c == QLatin1Char('p'));
        if (!allowed && !producerMark)
            return false;
        if (c != QLatin1Char(' '))
            leading = false;
    }
    return true;
}

// Only the digits and the letter P.
QString Clean(const QString& ie)
{
    QString result;
    for (const QChar c : ie)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('P') ||
            c == QLatin1Char('p'))
            result += c.toUpper();
    return result;
}

} // namespace

bool TCheckIE::IsValid(const QString& aIE, const QString& aUF)
{
    FIE = aIE;
    FUF = aUF.trimmed().toUpper();
    if (!PassesCharacterScreen(FIE, FUF))
        return false;
    const QString number = Clean(FIE);
    if (number.isEmpty())
        return true;
    if (number.count(number[0]) == number.size())
        return false;
    const StateRule* rule = FindState(FUF);
    return rule && rule->check(number);
}

QString TCheckIE::GetMask(const QString& aUF) const
{
    const StateRule* rule = FindState(aUF.trimmed().toUpper());
    return rule ? QString::fromLatin1(rule->mask) : QString();
}

bool ValidateStateRegistration(const QString& text, const QString& state)
{
    TCheckIE check;
    return check.IsValid(text, state);
}
