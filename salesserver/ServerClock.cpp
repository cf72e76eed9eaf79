/*
 * Supplies the server's current time and reads and writes the "dd/MM/yyyy HH:mm:ss.zzz" mark text.
 * A clock built with a valid start adds the milliseconds its timer has counted to that start.
 * Otherwise it reads the local wall clock and relabels it as UTC, so arithmetic ignores daylight
 * saving. ParseMark checks a text's shape with a regular expression and hands its parts to
 * MarkMoment, which builds the value.
 */
#include "ServerClock.h"

#include <QRegularExpression>

namespace salesserver {

ServerClock::ServerClock() = default;

// An invalid start leaves m_fixed false, so now() falls back to the wall clock.
ServerClock::ServerClock(const QDateTime& start) : m_start(start), m_fixed(start.isValid())
{
    m_elapsed.start();
}

QDateTime ServerClock::now() const
{
    if (m_fixed)
        return m_start.addMSecs(m_elapsed.elapsed());
    const QDateTime local = QDateTime::currentDateTime();
    // The same date and time digits are kept; only the time spec changes.
    return QDateTime(local.date(), local.time(), Qt::UTC);
}

QString ServerClock::FormatMark(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"));
}

QDateTime ServerClock::MarkMoment(const QString& dateText, int hours, int minutes, int seconds, int ms)
{
    const QDate date = QDate::fromString(dateText.trimmed(), QStringLiteral("dd/MM/yyyy"));
    const QTime time(hours, minutes, seconds, ms);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QDateTime ServerClock::ParseMark(const QString& mark)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*(\d{2}/\d{2}/\d{4})\s+(\d{1,2}):(\d{2}):(\d{2})(?:[.,](\d{1,3}))?\s*$)"));
    const QRegularExpressionMatch m = form.match(mark);
    if (!m.hasMatch())
        return {};
    // The fraction is padded on the right: ".5" becomes 500 ms and ".05" becomes 50. An hour such
    // as 25 matches the pattern but fails QTime, so the result is invalid.
    return MarkMoment(m.captured(1), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                      m.captured(5).isEmpty() ? 0 : m.captured(5).leftJustified(3, QLatin1Char('0')).toInt());
}

QDateTime ServerClock::ParseCommandLine(const QString& text)
{
    return ParseMark(text);
}

} // namespace salesserver
