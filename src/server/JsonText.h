#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

class QJsonValue;

// JSON text as the server link writes it: compact, ASCII only. Characters below 32 and
// above 127 are written as \uXXXX escapes (one per UTF-16 unit); numbers in C form.

void AppendJsonString(QByteArray& out, QStringView text);
// The same from UTF-8 bytes (valid UTF-8; the escapes are those of the UTF-16 units).
void AppendJsonUtf8(QByteArray& out, QByteArrayView utf8);
// Shortest text that reads back as the same double; NaN and infinities throw ServerError.
void AppendJsonNumber(QByteArray& out, double value);
void AppendJsonInteger(QByteArray& out, qint64 value);
void AppendJsonValue(QByteArray& out, const QJsonValue& value);
QByteArray ToAsciiJson(const QJsonValue& value);
// The first `limit` bytes of ToAsciiJson(value), for a message: written without recursion and
// only as far as the limit, whatever the value's depth and size.
QByteArray JsonPreview(const QJsonValue& value, qsizetype limit);
