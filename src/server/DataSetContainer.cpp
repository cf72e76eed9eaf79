#include "DataSetContainer.h"

#include "FieldText.h"
#include "JsonText.h"
#include "ServerError.h"
#include "common/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

struct TypeName
{
    FieldType type;
    const char* name;
};

constexpr TypeName kTypeNames[] = {
    {FieldType::AnsiString, "AnsiString"}, {FieldType::WideString, "WideString"},
    {FieldType::WideMemo, "WideMemo"},     {FieldType::Int32, "Int32"},
    {FieldType::Int64, "Int64"},           {FieldType::Double, "Double"},
    {FieldType::Currency, "Currency"},     {FieldType::FmtBCD, "FmtBCD"},
    {FieldType::Boolean, "Boolean"},       {FieldType::Date, "Date"},
    {FieldType::DateTime, "DateTime"},
};

// "dd/MM/yyyy hh:mm:ss" as QDateTime writes it, without its locale machinery.
QString DateTimeText(const QDateTime& value)
{
    const QTime time = value.time();
    char clock[16];
    const int size =
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return DateDmyText(value.date()) + u' ' + QLatin1String(clock, size);
}

} // namespace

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
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyymmdd" (the wire form) or "dd/mm/yyyy" (the program's display form).
template <typename View> QDate parseDateIn(View text)
{
    if (text.size() == 8)
        return QDate(digitsAt(text, 0, 4), digitsAt(text, 4, 2), digitsAt(text, 6, 2));
    if (text.size() == 10 && unitAt(text, 2) == u'/' && unitAt(text, 5) == u'/')
        return QDate(digitsAt(text, 6, 4), digitsAt(text, 3, 2), digitsAt(text, 0, 2));
    return {};
}

// "yyyymmddThhnnss" with optional "zzz"; a date alone is midnight.
template <typename View> QDateTime parseDateTimeIn(View text)
{
    const QDate date = parseDateIn(text.first(text.size() == 10 ? 10 : std::min<qsizetype>(8, text.size())));
    if (!date.isValid())
        return {};
    if (text.size() == 8 || text.size() == 10)
        return QDateTime(date, QTime(0, 0));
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
    return parseBool(QByteArrayView(text.trimmed().toString().toUpper().toUtf8()), value);
}

bool parseBool(QByteArrayView text, bool* value)
{
    const QByteArray upper = text.trimmed().toByteArray().toUpper();
    if (upper == "TRUE" || upper == "T" || upper == "S" || upper == "1") {
        *value = true;
        return true;
    }
    if (upper == "FALSE" || upper == "F" || upper == "N" || upper == "0" || upper.isEmpty()) {
        *value = false;
        return true;
    }
    return false;
}

QString numberText(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void malformed(const QString& detail)
{
    throw ServerError(QStringLiteral("Conjunto de dados inválido recebido do servidor: %1").arg(detail));
}

} // namespace fieldtext

using namespace fieldtext;

QString FieldTypeName(FieldType type)
{
    for (const auto& entry : kTypeNames)
        if (entry.type == type)
            return QString::fromLatin1(entry.name);
    return {};
}

bool FieldTypeFromName(QAnyStringView name, FieldType* type)
{
    for (const auto& entry : kTypeNames) {
        if (QAnyStringView::equal(name, QLatin1StringView(entry.name))) {
            *type = entry.type;
            return true;
        }
    }
    return false;
}

bool IsTextType(FieldType type)
{
    return type == FieldType::AnsiString || type == FieldType::WideString || type == FieldType::WideMemo;
}

// ---- FieldRef

bool FieldRef::isNull() const
{
    return m_set.isNull(m_row, m_column);
}

QString FieldRef::asString() const
{
    if (isNull())
        return {};
    switch (m_set.column(m_column).type) {
    case FieldType::AnsiString:
    case FieldType::WideString:
    case FieldType::WideMemo:
        return QString::fromUtf8(m_set.textUtf8(m_row, m_column));
    case FieldType::Int32:
    case FieldType::Int64:
        return QString::number(m_set.integerAt(m_row, m_column));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::FmtBCD:
        return numberText(m_set.doubleAt(m_row, m_column));
    case FieldType::Boolean:
        return m_set.integerAt(m_row, m_column) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return DateDmyText(m_set.dateAt(m_row, m_column));
    case FieldType::DateTime: {
        const QDateTime value = m_set.dateTimeAt(m_row, m_column);
        return value.isValid() ? DateTimeText(value) : QString();
    }
    }
    return {};
}

double FieldRef::asDouble() const
{
    if (isNull())
        return 0;
    const FieldType type = m_set.column(m_column).type;
    if (isFloatType(type))
        return m_set.doubleAt(m_row, m_column);
    if (isIntegerType(type) || type == FieldType::Boolean)
        return double(m_set.integerAt(m_row, m_column));
    if (IsTextType(type)) {
        const QByteArrayView text = m_set.textUtf8(m_row, m_column);
        double value = 0;
        if (text.trimmed().isEmpty())
            return 0;
        if (parseDouble(text, &value))
            return value;
    }
    throw ServerError(QStringLiteral("Valor \"%1\" do campo %2 não é um número")
                          .arg(asString(), m_set.column(m_column).name));
}

qint64 FieldRef::asInt64() const
{
    if (isNull())
        return 0;
    const FieldType type = m_set.column(m_column).type;
    if (isIntegerType(type) || type == FieldType::Boolean)
        return m_set.integerAt(m_row, m_column);
    const double value = asDouble();
    if (std::abs(value) >= 9.2e18)
        throw ServerError(QStringLiteral("Valor \"%1\" do campo %2 fora do limite")
                              .arg(asString(), m_set.column(m_column).name));
    return qint64(std::trunc(value));
}

int FieldRef::asInt() const
{
    const qint64 value = asInt64();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw ServerError(QStringLiteral("Valor %1 do campo %2 fora do limite")
                              .arg(value)
                              .arg(m_set.column(m_column).name));
    return int(value);
}

bool FieldRef::asBool() const
{
    if (isNull())
        return false;
    const FieldType type = m_set.column(m_column).type;
    if (type == FieldType::Boolean || isIntegerType(type))
        return m_set.integerAt(m_row, m_column) != 0;
    if (isFloatType(type))
        return m_set.doubleAt(m_row, m_column) != 0;
    bool value = false;
    if (IsTextType(type) && parseBool(m_set.textUtf8(m_row, m_column), &value))
        return value;
    throw ServerError(
        QStringLiteral("Valor \"%1\" do campo %2 não é lógico").arg(asString(), m_set.column(m_column).name));
}

QDate FieldRef::asDate() const
{
    if (isNull())
        return {};
    const FieldType type = m_set.column(m_column).type;
    if (type == FieldType::Date)
        return m_set.dateAt(m_row, m_column);
    if (type == FieldType::DateTime)
        return m_set.dateTimeAt(m_row, m_column).date();
    if (IsTextType(type)) {
        const QDate date = parseDate(m_set.textUtf8(m_row, m_column).trimmed());
        if (date.isValid())
            return date;
    }
    throw ServerError(QStringLiteral("Valor \"%1\" do campo %2 não é uma data")
                          .arg(asString(), m_set.column(m_column).name));
}

QDateTime FieldRef::asDateTime() const
{
    if (isNull())
        return {};
    const FieldType type = m_set.column(m_column).type;
    if (type == FieldType::DateTime)
        return m_set.dateTimeAt(m_row, m_column);
    if (type == FieldType::Date)
        return QDateTime(m_set.dateAt(m_row, m_column), QTime(0, 0));
    if (IsTextType(type)) {
        const QDateTime value = parseDateTime(m_set.textUtf8(m_row, m_column).trimmed());
        if (value.isValid())
            return value;
    }
    throw ServerError(QStringLiteral("Valor \"%1\" do campo %2 não é uma data e hora")
                          .arg(asString(), m_set.column(m_column).name));
}

QVariant FieldRef::value() const
{
    if (isNull())
        return {};
    const FieldType type = m_set.column(m_column).type;
    if (IsTextType(type))
        return asString();
    if (isIntegerType(type))
        return m_set.integerAt(m_row, m_column);
    if (isFloatType(type))
        return m_set.doubleAt(m_row, m_column);
    if (type == FieldType::Boolean)
        return asBool();
    if (type == FieldType::Date)
        return asDate();
    return asDateTime();
}

// ---- DataSet

void DataSet::addColumn(const QString& name, FieldType type, int size)
{
    if (m_rowCount > 0)
        throw ServerError(QStringLiteral("Campo %1 incluído depois das linhas em %2").arg(name, m_name));
    const QString key = name.toUpper();
    if (name.isEmpty() || m_byUpperName.contains(key))
        throw ServerError(QStringLiteral("Campo \"%1\" repetido ou sem nome em %2").arg(name, m_name));
    m_byUpperName.insert(key, int(m_columns.size()));
    m_columns.push_back({name, type, size});
}

int DataSet::findColumn(QAnyStringView name) const
{
    return m_byUpperName.value(name.toString().toUpper(), -1);
}

int DataSet::columnIndex(QAnyStringView name) const
{
    const int index = findColumn(name);
    if (index < 0)
        throw ServerError(QStringLiteral("Campo %1 não encontrado em %2").arg(name.toString(), m_name));
    return index;
}

qsizetype DataSet::appendRow()
{
    Cell empty;
    empty.i = 0;
    m_cells.insert(m_cells.end(), m_columns.size(), empty);
    m_null.insert(m_null.end(), m_columns.size(), true);
    return m_rowCount++;
}

void DataSet::reserveRows(qsizetype rows)
{
    m_cells.reserve(size_t(rows) * m_columns.size());
    m_null.reserve(size_t(rows) * m_columns.size());
}

void DataSet::clearRows()
{
    m_cells.clear();
    m_null.clear();
    m_texts.resize(0); // keeps the capacity
    m_rowCount = 0;
}

qsizetype DataSet::appendRowFrom(const DataSet& source, qsizetype row)
{
    const qsizetype target = appendRow();
    for (int c = 0; c < columnCount() && c < source.columnCount(); ++c) {
        if (source.isNull(row, c))
            continue;
        if (IsTextType(m_columns[c].type)) {
            const QByteArrayView text = source.textUtf8(row, c);
            setTextUtf8(target, c, text.data(), text.size());
        } else {
            writableCell(target, c) = source.m_cells[source.cellIndex(row, c)];
        }
    }
    return target;
}

FieldRef DataSet::field(qsizetype row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        throw ServerError(
            QStringLiteral("Linha %1, campo %2 fora dos limites de %3").arg(row).arg(column).arg(m_name));
    return FieldRef(*this, row, column);
}

DataSet::Cell& DataSet::writableCell(qsizetype row, int column)
{
    const qsizetype index = cellIndex(row, column);
    m_null[index] = false;
    return m_cells[index];
}

void DataSet::throwConversion(int column, const QString& shown) const
{
    throw ServerError(QStringLiteral("Valor \"%1\" inválido para o campo %2 (%3)")
                          .arg(shown, m_columns[column].name, FieldTypeName(m_columns[column].type)));
}

void DataSet::setNull(qsizetype row, int column)
{
    m_null[cellIndex(row, column)] = true;
}

void DataSet::setText(qsizetype row, int column, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    setTextUtf8(row, column, utf8.constData(), utf8.size());
}

void DataSet::setTextUtf8(qsizetype row, int column, const char* utf8, qsizetype length)
{
    if (qsizetype(m_texts.size()) + length > qsizetype(std::numeric_limits<quint32>::max()))
        throw ServerError(QStringLiteral("Conjunto de dados %1 grande demais").arg(m_name));
    Cell& cell = writableCell(row, column);
    cell.text.offset = quint32(m_texts.size());
    cell.text.length = quint32(length);
    m_texts.append(utf8, length);
}

void DataSet::setInteger(qsizetype row, int column, qint64 value)
{
    writableCell(row, column).i = value;
}

void DataSet::setDouble(qsizetype row, int column, double value)
{
    writableCell(row, column).d = value;
}

void DataSet::setBool(qsizetype row, int column, bool value)
{
    writableCell(row, column).i = value ? 1 : 0;
}

void DataSet::setDate(qsizetype row, int column, QDate value)
{
    if (!value.isValid())
        return setNull(row, column);
    writableCell(row, column).i = value.toJulianDay();
}

void DataSet::setDateTime(qsizetype row, int column, const QDateTime& value)
{
    if (!value.isValid())
        return setNull(row, column);
    writableCell(row, column).i =
        value.date().toJulianDay() * kMsecsPerDay + value.time().msecsSinceStartOfDay();
}

QByteArrayView DataSet::textUtf8(qsizetype row, int column) const
{
    const Cell& cell = m_cells[cellIndex(row, column)];
    return QByteArrayView(m_texts.constData() + cell.text.offset, cell.text.length);
}

QDate DataSet::dateAt(qsizetype row, int column) const
{
    return QDate::fromJulianDay(integerAt(row, column));
}

QDateTime DataSet::dateTimeAt(qsizetype row, int column) const
{
    const qint64 value = integerAt(row, column);
    const qint64 day = value / kMsecsPerDay;
    return QDateTime(QDate::fromJulianDay(day),
                     QTime::fromMSecsSinceStartOfDay(int(value - day * kMsecsPerDay)));
}

void DataSet::set(qsizetype row, int column, const QVariant& value)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        throw ServerError(
            QStringLiteral("Linha %1, campo %2 fora dos limites de %3").arg(row).arg(column).arg(m_name));
    if (!value.isValid() || value.isNull())
        return setNull(row, column);
    const FieldType type = m_columns[column].type;
    const int typeId = value.typeId();
    const bool isText = typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
    if (IsTextType(type)) {
        if (typeId == QMetaType::Double)
            return setText(row, column, numberText(value.toDouble()));
        return setText(row, column, value.toString());
    }
    if (isIntegerType(type) || type == FieldType::Boolean) {
        if (typeId == QMetaType::Bool)
            return setInteger(row, column, value.toBool() ? 1 : 0);
        if (type == FieldType::Boolean && isText) {
            bool flag = false;
            if (!parseBool(value.toString(), &flag))
                throwConversion(column, value.toString());
            return setBool(row, column, flag);
        }
        bool ok = false;
        const double number = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 9.2e18)
            throwConversion(column, value.toString());
        const qint64 integer = isText || typeId == QMetaType::Double ? qint64(number) : value.toLongLong();
        if (type == FieldType::Int32 && (integer < INT32_MIN || integer > INT32_MAX))
            throwConversion(column, value.toString());
        if (type == FieldType::Boolean)
            return setBool(row, column, integer != 0);
        return setInteger(row, column, integer);
    }
    if (isFloatType(type)) {
        bool ok = false;
        const double number = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throwConversion(column, value.toString());
        return setDouble(row, column, number);
    }
    if (type == FieldType::Date) {
        const QDate date = typeId == QMetaType::QDate       ? value.toDate()
                           : typeId == QMetaType::QDateTime ? value.toDateTime().date()
                                                            : parseDate(value.toString().trimmed());
        if (!date.isValid())
            throwConversion(column, value.toString());
        return setDate(row, column, date);
    }
    const QDateTime dateTime = typeId == QMetaType::QDateTime ? value.toDateTime()
                               : typeId == QMetaType::QDate   ? QDateTime(value.toDate(), QTime(0, 0))
                                                              : parseDateTime(value.toString().trimmed());
    if (!dateTime.isValid())
        throwConversion(column, value.toString());
    setDateTime(row, column, dateTime);
}

bool DataSet::operator==(const DataSet& other) const
{
    if (m_name != other.m_name || m_rowCount != other.m_rowCount ||
        m_columns.size() != other.m_columns.size())
        return false;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const Column& a = m_columns[c];
        const Column& b = other.m_columns[c];
        if (a.name != b.name || a.type != b.type || a.size != b.size)
            return false;
    }
    for (qsizetype r = 0; r < m_rowCount; ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            if (isNull(r, c) != other.isNull(r, c))
                return false;
            if (isNull(r, c))
                continue;
            const FieldType type = m_columns[c].type;
            const bool same = IsTextType(type)    ? textUtf8(r, c) == other.textUtf8(r, c)
                              : isFloatType(type) ? doubleAt(r, c) == other.doubleAt(r, c)
                                                  : integerAt(r, c) == other.integerAt(r, c);
            if (!same)
                return false;
        }
    }
    return true;
}

// ---- DataSetContainer: JSON writing

namespace {

void appendField(QByteArray& out, const DataSet& set, qsizetype row, int column)
{
    switch (set.column(column).type) {
    case FieldType::AnsiString:
    case FieldType::WideString:
    case FieldType::WideMemo:
        AppendJsonUtf8(out, set.textUtf8(row, column));
        break;
    case FieldType::Int32:
    case FieldType::Int64:
        AppendJsonInteger(out, set.integerAt(row, column));
        break;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::FmtBCD:
        AppendJsonNumber(out, set.doubleAt(row, column));
        break;
    case FieldType::Boolean:
        out.append(set.integerAt(row, column) ? "true" : "false");
        break;
    case FieldType::Date:
        out.append('"');
        appendWireDate(out, set.dateAt(row, column));
        out.append('"');
        break;
    case FieldType::DateTime: {
        const QDateTime value = set.dateTimeAt(row, column);
        const QTime time = value.time();
        out.append('"');
        appendWireDate(out, value.date());
        out.append('T');
        appendPadded(out, time.hour(), 2);
        appendPadded(out, time.minute(), 2);
        appendPadded(out, time.second(), 2);
        if (time.msec() != 0)
            appendPadded(out, time.msec(), 3);
        out.append('"');
        break;
    }
    }
}

} // namespace

DataSet& DataSetContainer::add(DataSet dataSet)
{
    m_sets.push_back(std::move(dataSet));
    return m_sets.back();
}

const DataSet* DataSetContainer::find(QAnyStringView name) const
{
    for (const DataSet& set : m_sets)
        if (QAnyStringView::compare(set.name(), name, Qt::CaseInsensitive) == 0)
            return &set;
    return nullptr;
}

QByteArray DataSetContainer::toJson() const
{
    QByteArray out;
    ContainerJsonWriter writer(out);
    writer.begin();
    for (const DataSet& set : m_sets) {
        writer.beginDataSet(set);
        writer.appendRows(set);
        writer.endDataSet();
    }
    writer.end();
    return out;
}

void ContainerJsonWriter::begin()
{
    m_out.append("{\"FDJSONDataSets\":[");
}

void ContainerJsonWriter::beginDataSet(const DataSet& set)
{
    if (m_sets++ > 0)
        m_out.append(',');
    m_out.append("{\"name\":");
    AppendJsonString(m_out, set.name());
    m_out.append(",\"FDBS\":{\"Version\":15,\"Manager\":{\"TableList\":[{\"class\":\"Table\",\"Name\":");
    AppendJsonString(m_out, set.name());
    m_out.append(",\"ColumnList\":[");
    m_keys.clear();
    for (int c = 0; c < set.columnCount(); ++c) {
        const Column& column = set.column(c);
        if (c > 0)
            m_out.append(',');
        m_out.append("{\"class\":\"Column\",\"Name\":");
        AppendJsonString(m_out, column.name);
        m_out.append(",\"DataType\":\"").append(FieldTypeName(column.type).toLatin1()).append('"');
        if (column.size > 0) {
            m_out.append(",\"Size\":");
            AppendJsonInteger(m_out, column.size);
        }
        m_out.append('}');
        QByteArray key;
        AppendJsonString(key, column.name);
        m_keys.push_back(key + ':');
    }
    m_out.append("],\"RowList\":[");
    m_rows = 0;
}

void ContainerJsonWriter::appendRows(const DataSet& set)
{
    for (qsizetype r = 0; r < set.rowCount(); ++r) {
        if (m_rows > 0)
            m_out.append(',');
        m_out.append("{\"RowID\":");
        AppendJsonInteger(m_out, m_rows++);
        m_out.append(",\"Original\":{");
        bool first = true;
        for (int c = 0; c < set.columnCount(); ++c) {
            if (set.isNull(r, c))
                continue; // a missing member reads as NULL
            if (!first)
                m_out.append(',');
            first = false;
            m_out.append(m_keys[size_t(c)]);
            appendField(m_out, set, r, c);
        }
        m_out.append("}}");
    }
}

void ContainerJsonWriter::endDataSet()
{
    m_out.append("]}]}}}");
}

void ContainerJsonWriter::end()
{
    m_out.append("]}");
}

const DataSet& RequireSingle(const DataSetContainer& container, const QString& message)
{
    if (container.count() != 1)
        throw ServerError(message);
    return container.at(0);
}
