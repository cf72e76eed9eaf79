/*
 * Converts between Brazilian-style number and date text and values, and filters keys typed into
 * numeric and e-mail fields. Parsing strips thousands dots, checks the text against a regular
 * expression, swaps the comma for a point and converts with std::from_chars. Formatting starts
 * from FixedDecimalText's point-decimal text and rebuilds it with dots and a comma.
 * FormatDecimalText chains both to reformat typed text, turning any ConversionError into the text
 * "Erro".
 */
#include "Numbers.h"

#include "Rounding.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <limits>

ConversionError::ConversionError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

QString WithoutDots(const QString& text)
{
    QString result = text;
    result.remove(u'.');
    return result.trimmed();
}

QString NotANumberMessage(const QString& text)
{
    return QStringLiteral("'%1' não é um número válido").arg(text);
}

// Adds a thousands dot every three digits of the integer part.
QString GroupThousands(const QString& digits)
{
    QString result;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A dot goes before each digit whose remaining count is a multiple of three: for "1234567"
        // (n 7) dots precede i 1 and i 4, giving "1.234.567".
        if (i > 0 && (n - i) % 3 == 0)
            result += u'.';
        result += digits[i];
    }
    return result;
}

int ExpandTwoDigitYear(int year, int currentYear)
{
    // The year falls in the 100-year window that starts 50 years before currentYear.
    const int base = currentYear - 50;
    // Example with currentYear 2024: base is 1974, so year 30 becomes 1930, which is below 1974
    // and so becomes 2030. Year 80 becomes 1980 and stays.
    year += base / 100 * 100;
    if (year < base)
        year += 100;
    return year;
}

} // namespace

double ParseNumber(const QString& text)
{
    QString plain = WithoutDots(text);
    if (plain.isEmpty())
        return 0;
    // Dots are already gone, so the pattern admits an optional sign, digits with an optional comma
    // part (",5" and "5," included) and an optional exponent.
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+(,\d*)?|,\d+)([eE][+-]?\d+)?$)"));
    if (!pattern.match(plain).hasMatch())
        throw ConversionError(NotANumberMessage(text));
    const QByteArray c = plain.replace(u',', u'.').toLatin1();
    // std::from_chars does not accept a leading '+', so it is stepped over. A leading '-' is left
    // for from_chars to read.
    const char* begin = c.constData() + (c.startsWith('+') ? 1 : 0);
    double value = 0;
    const auto [end, ec] = std::from_chars(begin, c.constData() + c.size(), value);
    // An overflowing exponent such as "1e999" fails with an error or a non-finite value and is
    // refused. The end check refuses text that was only partly read.
    if (ec != std::errc() || end != c.constData() + c.size() || !std::isfinite(value))
        throw ConversionError(NotANumberMessage(text));
    return value;
}

double ParseTypedNumber(const QString& text)
{
    // The pattern is checked before dots are removed, so dots must separate groups of exactly
    // three digits after a first group of one to three. "12.345,6" passes, while "1234.567" fails.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[+-]?(\d{1,3}(\.\d{3})+|\d+)(,\d+)?([eE][+-]?\d+)?$)"));
    if (!pattern.match(text.trimmed()).hasMatch())
        throw ConversionError(NotANumberMessage(text));
    return ParseNumber(text);
}

int ParseInteger(const QString& text)
{
    const QString plain = WithoutDots(text);
    static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d+$)"));
    bool ok = false;
    // toLongLong only runs on text that matches the pattern, so ok stays false for empty or
    // malformed text. It also stays false for digits beyond the qlonglong range.
    const qlonglong value = pattern.match(plain).hasMatch() ? plain.toLongLong(&ok) : 0;
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
    return int(value);
}

QString FormatNumber(int decimals, bool thousands, bool sqlForm, double value)
{
    const QString fixed = FixedDecimalText(value, decimals);
    // Infinite or NaN values come back exactly as FixedDecimalText gives them, with no regrouping.
    if (sqlForm || !std::isfinite(value))
        return fixed;
    const bool negative = fixed.startsWith(u'-');
    const QString unsignedText = negative ? fixed.mid(1) : fixed;
    // The sign is set aside so that grouping counts only digits: "-1234.50" becomes "-1.234,50"
    // with thousands on.
    const qsizetype point = unsignedText.indexOf(u'.');
    QString whole = point < 0 ? unsignedText : unsignedText.left(point);
    if (thousands)
        whole = GroupThousands(whole);
    QString result = negative ? u'-' + whole : whole;
    if (point >= 0)
        result += u',' + unsignedText.mid(point + 1);
    return result;
}

QString FormatDecimalText(const QString& text, int decimals, bool blankIsEmpty, bool keepLeadingZeros)
{
    if (text.trimmed().isEmpty()) {
        if (blankIsEmpty)
            return {};
        return decimals > 0 ? QStringLiteral("0,") + QString(decimals, u'0') : QStringLiteral("0");
    }
    const QString plain = WithoutDots(text);
    double value = 0;
    try {
        // ParseNumber strips dots again, which changes nothing here. A conversion error gives
        // "Erro" instead of propagating.
        value = ParseNumber(plain);
    } catch (const ConversionError&) {
        return QStringLiteral("Erro");
    }
    if (keepLeadingZeros && value == 0)
        return plain;

    QString result = FormatNumber(decimals, true, false, value);
    if (keepLeadingZeros) {
        // Counts the leading zeros of the typed integer part, ignoring the sign and decimals. For
        // "007,5" with 2 decimals, two zeros are put before "7,50", giving "007,50".
        const QString digits = plain.startsWith(u'-') || plain.startsWith(u'+') ? plain.mid(1) : plain;
        const QString whole = digits.left(digits.indexOf(u',') < 0 ? digits.size() : digits.indexOf(u','));
        qsizetype zeros = 0;
        while (zeros < whole.size() && whole[zeros] == u'0')
            ++zeros;
        if (zeros == whole.size() && zeros > 0)
            --zeros; // the formatted value already shows the one zero of "0,5"
        // The zeros go after a leading minus, so "-007" with 2 decimals yields "-007,00".
        result.insert(result.startsWith(u'-') ? 1 : 0, QString(zeros, u'0'));
    }
    return result;
}

QString NormalizeDate(const QString& text, int currentYear)
{
    // Day and month take one or two digits, and the year one, two or four. A three-digit year does
    // not match.
    static const QRegularExpression pattern(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{1,2}|\d{4})$)"));
    const auto match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return {};
    int year = match.captured(3).toInt();
    if (match.capturedLength(3) <= 2)
        year = ExpandTwoDigitYear(year, currentYear);
    // QDate takes year, month and day, while the text puts the day first. Impossible dates such as
    // 31/02 are invalid and give an empty result.
    const QDate date(year, match.captured(2).toInt(), match.captured(1).toInt());
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

namespace {

bool IsControlKey(QChar key)
{
    const char16_t c = key.unicode();
    // The double quote passes both key filters, along with the three key codes.
    return c == KeyCode::Backspace || c == KeyCode::Enter || c == KeyCode::Escape || c == u'"';
}

bool IsAsciiDigit(QChar key)
{
    return key >= u'0' && key <= u'9';
}

bool IsAsciiLetter(QChar key)
{
    return (key >= u'a' && key <= u'z') || (key >= u'A' && key <= u'Z');
}

} // namespace

QChar FilterDecimalKey(bool allowSigns, QChar key, const QString& currentText)
{
    if (IsControlKey(key) || IsAsciiDigit(key))
        return key;
    if (!allowSigns)
        return QChar(0);
    // A minus is accepted at any position and any number of times, because currentText is not
    // consulted for it.
    if (key == u'-')
        return key;
    if (key == u'.' || key == u',') {
        if (currentText.isEmpty() || currentText.contains(u','))
            return QChar(0);
        return QChar(u',');
    }
    return QChar(0);
}

QChar FilterEmailKey(QChar key)
{
    static const QString symbols = QStringLiteral("-.;@_");
    // Letters are ASCII only, so accented letters are refused.
    if (IsControlKey(key) || IsAsciiDigit(key) || IsAsciiLetter(key) || symbols.contains(key))
        return key;
    return QChar(0);
}
