#include "catalogue/TCheckDoc.h"

#include <span>
#include <utility>
#include <vector>

namespace {

// The characters of a number written either with its punctuation at the given (1-based) positions
// or bare with `bare` characters; empty when the text has neither shape.
QString StripShape(const QString& text, qsizetype bare, std::span<const std::pair<int, char>> punctuation)
{
    const qsizetype formatted = bare + qsizetype(punctuation.size());
    if (text.size() == bare)
        return text;
    if (text.size() != formatted)
        return {};
    QString result;
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (next < qsizetype(punctuation.size()) && punctuation[size_t(next)].first == i + 1) {
            if (text[i] != QLatin1Char(punctuation[size_t(next)].second))
                return {};
            ++next;
            continue;
        }
        result += text[i];
    }
    return result;
}

bool AllSame(const QString& text)
{
    return !text.isEmpty() && text.count(text[0]) == text.size();
}

// 0 when the remainder is below 2, else 11 minus it.
int Mod11Digit(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// Value of a character in the check-digit sums: its code minus 48, so '0'..'9' are 0..9 and
// 'A'..'Z' are 17..42. -1 for any character not allowed at that place.
int CharValue(QChar c, bool lettersAllowed)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (lettersAllowed && c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
        return c.unicode() - '0';
    return -1;
}

// Checks the trailing check digits: each is Mod11Digit of the weights over the characters before it.
bool CheckDigits(const QString& chars, int letterPositions, std::span<const std::span<const int>> weights)
{
    std::vector<int> values;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const int v = CharValue(chars[i], i < letterPositions);
        if (v < 0)
            return false;
        values.push_back(v);
    }
    for (const std::span<const int> w : weights) {
        int sum = 0;
        for (size_t i = 0; i < w.size(); ++i)
            sum += w[i] * values[i];
        if (Mod11Digit(sum) != values[w.size()])
            return false;
    }
    return true;
}

} // namespace

bool TCheckDoc::ValidaDocumento(const QString& SText, TMode Tipo)
{
    FInput = SText;
    FMode = Tipo;
    return FMode == moCPF ? checkCpf() : checkCnpj();
}

bool TCheckDoc::checkCnpj() const
{
    static constexpr std::pair<int, char> punctuation[] = {{3, '.'}, {7, '.'}, {11, '/'}, {16, '-'}};
    static constexpr int w1[] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::span<const int> weights[] = {w1, w2};
    const QString chars = StripShape(FInput, 14, punctuation);
    return chars.size() == 14 && !AllSame(chars) && CheckDigits(chars, 12, weights);
}

bool TCheckDoc::checkCpf() const
{
    static constexpr std::pair<int, char> punctuation[] = {{4, '.'}, {8, '.'}, {12, '-'}};
    static constexpr int w1[] = {10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int w2[] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr std::span<const int> weights[] = {w1, w2};
    const QString digits = StripShape(FInput, 11, punctuation);
    return digits.size() == 11 && !AllSame(digits) && CheckDigits(digits, 0, weights);
}

bool ValidateDocument(const QString& text, TMode kind)
{
    TCheckDoc check;
    return check.ValidaDocumento(text, kind);
}
