#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

class QCollator;

// Only the decimal digits 0-9 of the text.
QString KeepDigits(const QString& text);

// 7-bit ASCII: accents are folded ("Ação" -> "Acao"); any other non-ASCII character becomes '?'.
QString ToAscii(const QString& text);

// Optionally ToAscii first, then only the printable ASCII characters from the blank to '}',
// without '"', '&', '\'', '^', '`' and '|' (texts that go into import files and server filters).
QString KeepPrintable(const QString& text, bool toAscii);

// The text without any of the characters in `chars`.
QString RemoveChars(const QString& text, const QString& chars);

// An at sign with a non-empty name before it and at least five characters after it, a dot after
// it that is not among the last two characters, and only ASCII letters, digits, '_', '-' and '.'
// on both sides.
bool IsValidEmail(const QString& text);

// The trimmed text holds only the digits 0-9 (an empty text is true).
bool IsDigits(const QString& text);

// Dates as "dd/mm/yyyy" and "yyyymmdd", written without Qt's locale machinery (they are written
// for every row of a synchronisation); nothing for an invalid date.
void AppendDateDmy(QByteArray& out, QDate date);
void AppendDateYmd(QByteArray& out, QDate date);
QString DateDmyText(QDate date);
QString DateYmdText(QDate date);

// The order of texts in every grid: the Brazilian Portuguese collation, ignoring case ("ÓLEO"
// before "VELA"). One object shared by the thread that owns the grids.
const QCollator& PortugueseCollator();
