#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <stdexcept>

// Raised by the number conversions on malformed text; what() is a Portuguese message.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

// Brazilian number text ("1.234,5") to double: dots (thousands) are dropped, blanks trimmed,
// an empty text reads as 0. Throws ConversionError on anything else that is not a finite number.
double ParseNumber(const QString& text);

// A number a person typed (a command line's argument), read the Brazilian way only: "1.000" is one
// thousand, "1.000,5" and "1000,5" one thousand and a half. Dots stand only between groups of
// three digits, so "1.5" (a decimal point) is refused rather than read as 15; so is empty text.
// Throws ConversionError as ParseNumber does.
double ParseTypedNumber(const QString& text);

// Integer text with optional thousands dots ("1.234"). Throws ConversionError when malformed,
// empty or outside the int range.
int ParseInteger(const QString& text);

// value with `decimals` decimals (rounded by FixedDecimalText): "1.234,50" with thousands dots,
// "1234,50" without; in SQL form "1234.50" (decimal point, never thousands separators).
QString FormatNumber(int decimals, bool thousands, bool sqlForm, double value);

// Reformats a typed number with thousands dots and `decimals` decimals.
// Blank text: "" when blankIsEmpty, else "0" followed by "," and `decimals` zeros.
// keepLeadingZeros: a non-zero value gets back the redundant leading zeros of its integer part
// ("007" -> "007,00"); a zero value is returned as typed, without dots.
// Text that does not convert gives "Erro".
QString FormatDecimalText(const QString& text, int decimals, bool blankIsEmpty, bool keepLeadingZeros);

// A date typed as "d/m/yyyy" (or with a two-digit year) returned as "dd/mm/yyyy"; an invalid date
// gives "". Two-digit years fall within 50 years before and 49 after currentYear.
QString NormalizeDate(const QString& text, int currentYear = QDate::currentDate().year());

// Key codes that edit-field key filters let through besides printable characters.
namespace KeyCode {
inline constexpr char16_t Backspace = 8;
inline constexpr char16_t Enter = 13;
inline constexpr char16_t Escape = 27;
} // namespace KeyCode

// Key filter of numeric fields: the key to insert, or QChar(0) to refuse it. Accepts Backspace,
// Enter, Escape, '"' and digits; with allowSigns also ',', '-' and '.', where '.' becomes ','
// and a comma is refused in an empty field or one that already holds a comma.
QChar FilterDecimalKey(bool allowSigns, QChar key, const QString& currentText);

// Key filter of e-mail fields: Backspace, Enter, Escape, '"', '-', '.', digits, ';', '@',
// ASCII letters and '_'; anything else gives QChar(0).
QChar FilterEmailKey(QChar key);
