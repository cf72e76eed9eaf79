#pragma once

#include <QDateTime>
#include <QElapsedTimer>

namespace salesserver {

// The server's clock. Times are plain wall-clock values without a zone (kept as UTC-spec QDateTime so
// that arithmetic ignores daylight saving). With a fixed start (--now) the clock starts there and
// advances with real time, so that tests get reproducible dates and still see time move forward.
class ServerClock
{
public:
    ServerClock();
    explicit ServerClock(const QDateTime& start);

    QDateTime now() const;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    QDate today() const { return now().date(); }

    // "dd/mm/yyyy hh:nn:ss.zzz", the form of the incremental catalogue mark.
    static QString FormatMark(const QDateTime& moment);
    // The moment a client sends back: the mark's date text and the four time parts. Invalid when the
    // date does not read (for example "INICIAL").
    static QDateTime MarkMoment(const QString& dateText, int hours, int minutes, int seconds, int ms);
    // A whole mark text "dd/mm/yyyy hh:nn:ss[.zzz]"; invalid when it does not read.
    static QDateTime ParseMark(const QString& mark);
    // "dd/mm/yyyy hh:nn:ss" as given on the command line; invalid when it does not read.
    static QDateTime ParseCommandLine(const QString& text);
    static QDateTime FromMs(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC); }

private:
    QDateTime m_start;
    QElapsedTimer m_elapsed;
    bool m_fixed = false;
};

} // namespace salesserver
