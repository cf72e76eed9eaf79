/*
 * Filters text down to digits, ASCII or printable characters, checks e-mail and digit-only texts,
 * writes dates as fixed-width day-month-year or year-month-day text, and keeps one
 * case-insensitive Brazilian Portuguese collator. The functions stand alone, except that
 * KeepPrintable may go through ToAscii and the Date*Text functions wrap the Append forms.
 */
#include "Text.h"

#include <QCollator>
#include <QList>
#include <QLocale>
#include <algorithm>

namespace {

bool IsAsciiDigit(QChar c)
{
    // Only '0' to '9' count; other Unicode digits do not, unlike QChar::isDigit.
    return c >= u'0' && c <= u'9';
}

bool IsEmailChar(QChar c)
{
    return IsAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' ||
           c == u'-' || c == u'.';
}

bool AllEmailChars(QStringView part)
{
    return std::all_of(part.begin(), part.end(), IsEmailChar);
}

} // namespace

QString KeepDigits(const QString& text)
{
    QString result;
    for (QChar c : text)
        if (IsAsciiDigit(c))
            result += c;
    return result;
}

QString ToAscii(const QString& text)
{
    // Most texts are plain ASCII already: they are their own result, with no decomposition.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text;
    QString result;
    // NFD splits a letter from its accents, so "ã" becomes "a" plus a non-spacing mark that the
    // loop drops. A character with no ASCII base, such as "ß", becomes '?', and a surrogate pair
    // read by toUcs4 becomes a single '?'.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    result.reserve(decomposed.size());
    for (const uint code : decomposed.toUcs4()) {
        if (code < 0x80)
            result += QChar(char16_t(code));
        else if (QChar::category(code) != QChar::Mark_NonSpacing)
            result += u'?';
    }
    return result;
}

QString KeepPrintable(const QString& text, bool toAscii)
{
    static const QString refused = QStringLiteral("\"&'^`|");
    QString result;
    // The range ' ' to '}' drops control characters, '~', DEL and everything above it, and the
    // refused list removes six more. With toAscii set, an accented letter keeps its base letter
    // instead of being dropped.
    for (QChar c : toAscii ? ToAscii(text) : text)
        if (c >= u' ' && c <= u'}' && !refused.contains(c))
            result += c;
    return result;
}

QString RemoveChars(const QString& text, const QString& chars)
{
    QString result;
    for (QChar c : text)
        if (!chars.contains(c))
            result += c;
    return result;
}

bool IsValidEmail(const QString& text)
{
    const qsizetype at = text.indexOf(u'@');
    // No '@' gives -1 and a leading '@' gives 0, so both fail. Only the first '@' splits the text;
    // a second one lands in the domain and fails AllEmailChars.
    if (at <= 0)
        return false;
    const QStringView name = QStringView(text).left(at);
    const QStringView domain = QStringView(text).mid(at + 1);
    const qsizetype dot = domain.indexOf(u'.');
    // The domain needs at least five characters and its first dot at least two characters from its
    // end: "ab.cd" passes, "abc.d" fails (3 < 5 - 2 is false).
    return domain.size() >= 5 && dot >= 0 && dot < domain.size() - 2 && AllEmailChars(name) &&
           AllEmailChars(domain);
}

bool IsDigits(const QString& text)
{
    const QString trimmed = text.trimmed();
    // A blank text trims to empty, and all_of over an empty range is true, so "" and "  " count as
    // digits.
    return std::all_of(trimmed.begin(), trimmed.end(), IsAsciiDigit);
}

void AppendDateDmy(QByteArray& out, QDate date)
{
    if (!date.isValid())
        return;
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    // Years outside 0..9999 do not fit four digits, so QDate::toString formats them instead.
    if (year < 0 || year > 9999) {
        out.append(date.toString(QStringLiteral("dd/MM/yyyy")).toUtf8());
        return;
    }
    // Each part is zero-padded digit by digit, with no locale involved: day 5 gives "05" and year
    // 987 gives "0987".
    const char text[10] = {char('0' + day / 10),    char('0' + day % 10),        '/',
                           char('0' + month / 10),  char('0' + month % 10),      '/',
                           char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                           char('0' + year % 10)};
    out.append(text, 10);
}

void AppendDateYmd(QByteArray& out, QDate date)
{
    if (!date.isValid())
        return;
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 0 || year > 9999) {
        out.append(date.toString(QStringLiteral("yyyyMMdd")).toUtf8());
        return;
    }
    // The same digits as AppendDateDmy, in year, month, day order with no separators, so the texts
    // sort in date order.
    const char text[8] = {char('0' + year / 1000), char('0' + year / 100 % 10), char('0' + year / 10 % 10),
                          char('0' + year % 10),   char('0' + month / 10),      char('0' + month % 10),
                          char('0' + day / 10),    char('0' + day % 10)};
    out.append(text, 8);
}

QString DateDmyText(QDate date)
{
    QByteArray text;
    AppendDateDmy(text, date);
    // An invalid date appends nothing, so the result is empty.
    return QString::fromLatin1(text);
}

QString DateYmdText(QDate date)
{
    QByteArray text;
    AppendDateYmd(text, date);
    return QString::fromLatin1(text);
}

const QCollator& PortugueseCollator()
{
    // Built on the first call and shared by every caller afterwards; texts that differ only in
    // case compare equal.
    static const QCollator collator = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}
