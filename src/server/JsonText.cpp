#include "JsonText.h"

#include "ServerError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <charconv>
#include <cmath>
#include <vector>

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

void AppendJsonUtf8(QByteArray& out, QByteArrayView utf8)
{
    out.append('"');
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c == '"' || c == '\\') {
            out.append('\\');
            out.append(char(c));
            ++p;
        } else if (c < 32) {
            appendUnicodeEscape(out, c);
            ++p;
        } else if (c < 0x80) {
            // A run of plain characters goes in at once.
            const auto* run = p;
            while (p < end && *p >= 32 && *p < 0x80 && *p != '"' && *p != '\\')
                ++p;
            out.append(reinterpret_cast<const char*>(run), p - run);
        } else {
            // The lead byte sets the count of continuation bytes, and 0x3F >> extra keeps its
            // payload bits: for C3 A9, extra is 1, the mask 0x1F leaves 3, and (3 << 6) | 0x29
            // gives 0xE9.
            const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
            char32_t point = c & (0x3F >> extra);
            for (int i = 1; i <= extra && p + i < end; ++i)
                point = (point << 6) | (p[i] & 0x3F);
            p += extra + 1;
            if (point > 0xFFFF) {
                point -= 0x10000;
                appendUnicodeEscape(out, char16_t(0xD800 + (point >> 10)));
                appendUnicodeEscape(out, char16_t(0xDC00 + (point & 0x3FF)));
            } else {
                appendUnicodeEscape(out, char16_t(point));
            }
        }
    }
    out.append('"');
}

void AppendJsonNumber(QByteArray& out, double value)
{
    if (!std::isfinite(value))
        throw ServerError(QStringLiteral("Valor numérico inválido para envio ao servidor"));
    char buffer[32];
    // Called without a format, to_chars writes the shortest text that reads back as the same
    // double, and 32 bytes hold any such text.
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
        // toInteger yields 0 for a non-integral double, so the comparison fails and 2.5 goes to
        // AppendJsonNumber, while 3.0 is written as 3. The bound stays below 2^53, where the round
        // trip is exact, and -0.0 compares equal to 0, so it is written as 0.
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

// Each Level holds its own copy of an open array or object and the index of its next child, so
// nesting depth costs vector entries instead of stack frames.
QByteArray JsonPreview(const QJsonValue& value, qsizetype limit)
{
    struct Level
    {
        QJsonArray array;
        QJsonObject object;
        bool isObject = false;
        qsizetype next = 0;
    };
    QByteArray out;
    std::vector<Level> open;
    const auto begin = [&](const QJsonValue& v) {
        if (v.isArray()) {
            out.append('[');
            open.push_back({v.toArray(), {}, false, 0});
        } else if (v.isObject()) {
            out.append('{');
            open.push_back({{}, v.toObject(), true, 0});
        } else if (v.isString()) {
            // A string is cut to limit UTF-16 units before escaping, because its written form is
            // never shorter than that.
            AppendJsonString(out, QStringView(v.toString()).left(limit));
        } else {
            AppendJsonValue(out, v);
        }
    };
    begin(value);
    // Writing stops once the output reaches the limit, but the last element written may run past
    // it, and the truncate below removes that overshoot.
    while (!open.empty() && out.size() < limit) {
        Level& top = open.back();
        const qsizetype size = top.isObject ? top.object.size() : top.array.size();
        // When all children are written, or there were none, the bracket closes, so an empty array
        // yields [].
        if (top.next == size) {
            out.append(top.isObject ? '}' : ']');
            open.pop_back();
            continue;
        }
        if (top.next > 0)
            out.append(',');
        const qsizetype index = top.next++;
        QJsonValue element;
        if (top.isObject) {
            const auto it = top.object.begin() + index;
            AppendJsonString(out, it.key());
            out.append(':');
            element = it.value();
        } else {
            element = top.array.at(index);
        }
        begin(element); // may add a level: `top` is not used after this
    }
    if (out.size() > limit)
        out.truncate(limit);
    return out;
}
