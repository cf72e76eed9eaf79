#include "JsonText.h"

#include "ServerError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <charconv>
#include <cmath>

namespace {

void appendUnicodeEscape(QByteArray& out, char16_t unit)
{
    static constexpr char digits[] = "0123456789abcdef";
    const char escape[6] = {'\\',
                            'u',
                            digits[(unit >> 12) & 0xF],
                            digits[(unit >> 8) & 0xF],
                            digits[(unit >> 4) & 0xF],
                            digits[unit & 0xF]};
    out.append(escape, 6);
}

} // namespace

void AppendJsonString(QByteArray& out, QStringView text)
{
    out.append('"');
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit == u'"' || unit == u'\\') {
            out.append('\\');
            out.append(char(unit));
        } else if (unit < 32 || unit > 127) {
            appendUnicodeEscape(out, unit);
        } else {
            out.append(char(unit));
        }
    }
    out.append('"');
}

void AppendJsonNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value))
        throw ServerError(QStringLiteral("Valor numérico inválido para envio ao servidor"));
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendJsonInteger(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr - buffer);
}

void AppendJsonValue(QByteArray& out, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        break;
    case QJsonValue::Bool:
        out.append(value.toBool() ? "true" : "false");
        break;
    case QJsonValue::Double: {
        // Integers kept by Qt as 64-bit values are written exactly.
        const qint64 integer = value.toInteger();
        if (double(integer) == value.toDouble() && std::abs(value.toDouble()) < 9.0e15)
            AppendJsonInteger(out, integer);
        else
            AppendJsonNumber(out, value.toDouble());
        break;
    }
    case QJsonValue::String:
        AppendJsonString(out, value.toString());
        break;
    case QJsonValue::Array: {
        out.append('[');
        const QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (i > 0)
                out.append(',');
            AppendJsonValue(out, array.at(i));
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: {
        out.append('{');
        const QJsonObject object = value.toObject();
        bool first = true;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            AppendJsonString(out, it.key());
            out.append(':');
            AppendJsonValue(out, it.value());
        }
        out.append('}');
        break;
    }
    }
}

QByteArray ToAsciiJson(const QJsonValue& value)
{
    QByteArray out;
    AppendJsonValue(out, value);
    return out;
}
