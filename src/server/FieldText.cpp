/*
 * Converts field values between text and typed values for the container's reader and writer. It
 * sorts field types into integer and floating kinds, parses dates and date-times from a wire or
 * display form, writes zero-padded wire dates, parses doubles and booleans, and formats doubles.
 * Each parser has a QStringView and a QByteArrayView overload; the date parsers share templates
 * that read code units through unitAt and fixed-width digit runs through digitsAt. malformed ends
 * reading by throwing ServerError.
 */
#include "FieldText.h"

#include "ServerError.h"

#include <algorithm>
#include <cmath>

namespace fieldtext {

bool isIntegerType(FieldType type)
{
    return type == FieldType::Int32 || type == FieldType::Int64;
}

bool isFloatType(FieldType type)
{
    return type == FieldType::Double || type == FieldType::Currency || type == FieldType::FmtBCD;
}

char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}

char16_t unitAt(QByteArrayView text, qsizetype i)
{
    // Casts through unsigned char so that bytes at or above 0x80 become large values that fail the
    // digit test, instead of negative ones.
    return char16_t(static_cast<unsigned char>(text[i]));
}

// Digits of a fixed-width number inside a text; -1 when any character is not a digit.
template <typename View> int digitsAt(View text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = unitAt(text, i);
        if (c < u'0' || c > u'9')
            return -1;
        // Accumulates left to right, so the digits "0", "4" with count 2 give 4.
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyymmdd" (the wire form) or "dd/mm/yyyy" (the program's display form).
template <typename View> QDate parseDateIn(View text)
{
    // The wire form reads year, month and day from offsets 0, 4 and 6. A non-digit month or day
    // gives -1, which QDate treats as invalid.
    if (text.size() == 8)
        return QDate(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
    if (text.size() == 10 && unitAt(text, 2) == u'/' && unitAt(text, 5) == u'/')
        return QDate(digitsAt(text, 6, 4), digitsAt(text, 3, 2), digitsAt(text, 0, 2));
    return {};
}

// "yyyymmddThhnnss" with optional "zzz"; a date alone is midnight.
template <typename View> QDateTime parseDateTimeIn(View text)
{
    // A 10-character text is parsed whole as a display date; otherwise only the first 8 characters
    // are parsed as a wire date, or fewer if the text is shorter, which fails the size test in
    // parseDateIn.
    const QDate date = parseDateIn(text.first(text.size() == 10 ? 10 : std::min<qsizetype>(8, text.size())));
    if (!date.isValid())
        return {};
    if (text.size() == 8 || text.size() == 10)
        return QDateTime(date, QTime(0, 0));
    // After the 8 date characters, the text must have 'T' at offset 8, then hh, nn and ss at
    // offsets 9, 11 and 13, and with 18 characters the milliseconds at 15..17.
    if ((text.size() != 15 && text.size() != 18) || unitAt(text, 8) != u'T')
        return {};
    const int ms = text.size() == 18 ? digitsAt(text, 15, 3) : 0;
    const QTime time(digitsAt(text, 9, 2), digitsAt(text, 11, 2), digitsAt(text, 13, 2), ms);
    return time.isValid() ? QDateTime(date, time) : QDateTime();
}

QDate parseDate(QStringView text)
{
    return parseDateIn(text);
}

QDate parseDate(QByteArrayView text)
{
    return parseDateIn(text);
}

QDateTime parseDateTime(QStringView text)
{
    return parseDateTimeIn(text);
}

QDateTime parseDateTime(QByteArrayView text)
{
    return parseDateTimeIn(text);
}

void appendPadded(QByteArray& out, int value, int width)
{
    char buffer[8];
    // Fills the digits from the right, so value 7 with width 2 gives "07".
    for (int i = width - 1; i >= 0; --i) {
        buffer[i] = char('0' + value % 10);
        value /= 10;
    }
    out.append(QByteArrayView(buffer, width));
}

void appendWireDate(QByteArray& out, QDate date)
{
    appendPadded(out, date.year(), 4);
    appendPadded(out, date.month(), 2);
    appendPadded(out, date.day(), 2);
}

bool parseDouble(QStringView text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    // Rejects infinity and NaN even when the text converts, so only finite numbers pass.
    return ok && std::isfinite(*value);
}

bool parseDouble(QByteArrayView text, double* value)
{
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

bool parseBool(QStringView text, bool* value)
{
    // Trims and uppercases the text, then hands its UTF-8 bytes to the byte overload so both forms
    // accept the same words.
    return parseBool(QByteArrayView(text.trimmed().toString().toUpper().toUtf8()), value);
}

bool parseBool(QByteArrayView text, bool* value)
{
    const QByteArray upper = text.trimmed().toByteArray().toUpper();
    if (upper == "TRUE" || upper == "T" || upper == "S" || upper == "1") {
        *value = true;
        return true;
    }
    // Empty or blank text counts as false rather than as an error.
    if (upper == "FALSE" || upper == "F" || upper == "N" || upper == "0" || upper.isEmpty()) {
        *value = false;
        return true;
    }
    return false;
}

QString numberText(double value)
{
    // Uses the shortest digits that read back to the same double, so 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void malformed(const QString& detail)
{
    throw ServerError(QStringLiteral("Conjunto de dados inválido recebido do servidor: %1").arg(detail));
}

} // namespace fieldtext
