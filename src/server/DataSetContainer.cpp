/*
 * Keeps named tables in memory, converts their values, and looks them up in a container. A DataSet
 * holds its columns, a name index that ignores case, and rows stored row-major in one vector of
 * 8-byte cells with a parallel vector of NULL flags. Texts are appended to one shared UTF-8
 * buffer, and each text cell records an offset and a length into it. Writes go through
 * writableCell, which clears the NULL flag; set() first converts a QVariant to the column's type
 * and throws ServerError when it can't. FieldRef reads one cell back in the type the caller asks
 * for.
 */
#include "DataSetContainer.h"

#include "FieldText.h"
#include "ServerError.h"
#include "common/Text.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Date-times are stored as a Julian day times this value plus the milliseconds since midnight.
constexpr qint64 kMsecsPerDay = 86400000;

struct TypeName
{
    FieldType type;
    const char* name;
};

// FieldTypeName and FieldTypeFromName both scan this table in order. A type missing from it gets
// an empty name, and its wire name is not recognised.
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
    // Only hours, minutes and seconds are formatted; milliseconds are dropped from this text.
    const QTime time = value.time();
    char clock[16];
    const int size =
        std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", time.hour(), time.minute(), time.second());
    return DateDmyText(value.date()) + u' ' + QLatin1String(clock, size);
}

} // namespace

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
        // The match is exact and case-sensitive, unlike column names.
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
        // Booleans are stored as integers, so any nonzero value shows as "True".
        return m_set.integerAt(m_row, m_column) ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return DateDmyText(m_set.dateAt(m_row, m_column));
    case FieldType::DateTime: {
        const QDateTime value = m_set.dateTimeAt(m_row, m_column);
        // An invalid date-time shows as empty text.
        return value.isValid() ? DateTimeText(value) : QString();
    }
    }
    // Reached only for a type that matches no case above.
    return {};
}

double FieldRef::asDouble() const
{
    if (isNull())
        return 0;
    const FieldType type = m_set.column(m_column).type;
    // Float kinds are read directly, and integer kinds and Boolean are widened to double. Date and
    // DateTime columns match no branch and throw.
    if (isFloatType(type))
        return m_set.doubleAt(m_row, m_column);
    if (isIntegerType(type) || type == FieldType::Boolean)
        return double(m_set.integerAt(m_row, m_column));
    if (IsTextType(type)) {
        const QByteArrayView text = m_set.textUtf8(m_row, m_column);
        double value = 0;
        // Blank or whitespace-only text reads as 0. Text that doesn't parse falls through to the
        // throw: "  " gives 0, "abc" throws.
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
    // Integer and Boolean columns are returned without going through double, so Int64 values above
    // 2^53 keep full precision.
    if (isIntegerType(type) || type == FieldType::Boolean)
        return m_set.integerAt(m_row, m_column);
    const double value = asDouble();
    // 9.2e18 is just below the qint64 limit of about 9.22e18, so the cast below can't overflow.
    // Values at or above this size throw.
    if (std::abs(value) >= 9.2e18)
        throw ServerError(QStringLiteral("Valor \"%1\" do campo %2 fora do limite")
                              .arg(asString(), m_set.column(m_column).name));
    // Truncates toward zero: 3.9 gives 3, -3.9 gives -3, and the text "12.7" gives 12.
    return qint64(std::trunc(value));
}

int FieldRef::asInt() const
{
    const qint64 value = asInt64();
    // The range is checked after the 64-bit read, so 3000000000 throws instead of wrapping.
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
    // Only text that parseBool accepts converts. Date, DateTime and unparsable text throw.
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
    // For a DateTime column the time of day is dropped.
    if (type == FieldType::DateTime)
        return m_set.dateTimeAt(m_row, m_column).date();
    if (IsTextType(type)) {
        // The text is trimmed before parsing; an invalid result falls through to the throw.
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
    // A Date column is widened to midnight of that day.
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
    // Texts come back as QString, integer kinds as qint64, float kinds as double, Boolean as bool
    // and Date as QDate. Every other type goes to asDateTime.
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
    // Cells are row-major with a stride equal to the column count, so adding a column after rows
    // exist would shift every stored row.
    if (m_rowCount > 0)
        throw ServerError(QStringLiteral("Campo %1 incluído depois das linhas em %2").arg(name, m_name));
    // The key is upper-cased, so "Nome" and "NOME" collide and the second one throws. An empty
    // name is rejected too.
    const QString key = name.toUpper();
    if (name.isEmpty() || m_byUpperName.contains(key))
        throw ServerError(QStringLiteral("Campo \"%1\" repetido ou sem nome em %2").arg(name, m_name));
    // The index is recorded before push_back, so it equals the new column's position.
    m_byUpperName.insert(key, int(m_columns.size()));
    m_columns.push_back({name, type, size});
}

int DataSet::findColumn(QAnyStringView name) const
{
    // The name is upper-cased the same way as in addColumn; the result is -1 when absent.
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
    // A new row gets zeroed cells with every flag set to NULL. It returns the count before the
    // increment: on an empty set it returns 0 and rowCount becomes 1.
    Cell empty;
    empty.i = 0;
    m_cells.insert(m_cells.end(), m_columns.size(), empty);
    m_null.insert(m_null.end(), m_columns.size(), true);
    return m_rowCount++;
}

void DataSet::reserveRows(qsizetype rows)
{
    // Reserves only cells and flags for the current column count; the text buffer is not reserved.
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
    // Columns are paired by position, up to the smaller column count. NULL source fields stay NULL
    // in the new row.
    for (int c = 0; c < columnCount() && c < source.columnCount(); ++c) {
        if (source.isNull(row, c))
            continue;
        // Texts are copied into this set's buffer because the source offsets point into the
        // source's own buffer. Other kinds are copied as the raw 8-byte cell.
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
    // The bounds are checked here; raw readers such as isNull and integerAt index without
    // checking.
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        throw ServerError(
            QStringLiteral("Linha %1, campo %2 fora dos limites de %3").arg(row).arg(column).arg(m_name));
    return FieldRef(*this, row, column);
}

DataSet::Cell& DataSet::writableCell(qsizetype row, int column)
{
    const qsizetype index = cellIndex(row, column);
    // Every typed setter goes through this function, so storing any value makes the field
    // non-NULL.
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
    // Only the flag changes; the old cell content stays and is ignored by readers that check
    // isNull.
    m_null[cellIndex(row, column)] = true;
}

void DataSet::setText(qsizetype row, int column, QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    setTextUtf8(row, column, utf8.constData(), utf8.size());
}

void DataSet::setTextUtf8(qsizetype row, int column, const char* utf8, qsizetype length)
{
    // Offsets and lengths are 32-bit, so the buffer is capped at the quint32 maximum. The check
    // comes before writableCell, so a failing call leaves the field unchanged.
    if (qsizetype(m_texts.size()) + length > qsizetype(std::numeric_limits<quint32>::max()))
        throw ServerError(QStringLiteral("Conjunto de dados %1 grande demais").arg(m_name));
    Cell& cell = writableCell(row, column);
    // Each call appends at the end of the buffer, so replacing a text leaves the old bytes there
    // until clearRows.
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
    // An invalid date stores NULL instead of a day number.
    if (!value.isValid())
        return setNull(row, column);
    writableCell(row, column).i = value.toJulianDay();
}

void DataSet::setDateTime(qsizetype row, int column, const QDateTime& value)
{
    if (!value.isValid())
        return setNull(row, column);
    // Noon on 2000-01-01 (Julian day 2451545) gives 2451545 × 86400000 + 43200000 =
    // 211813531200000.
    writableCell(row, column).i =
        value.date().toJulianDay() * kMsecsPerDay + value.time().msecsSinceStartOfDay();
}

QByteArrayView DataSet::textUtf8(qsizetype row, int column) const
{
    const Cell& cell = m_cells[cellIndex(row, column)];
    // The view points into the shared buffer, and appending the next text may reallocate that
    // buffer.
    return QByteArrayView(m_texts.constData() + cell.text.offset, cell.text.length);
}

QDate DataSet::dateAt(qsizetype row, int column) const
{
    return QDate::fromJulianDay(integerAt(row, column));
}

QDateTime DataSet::dateTimeAt(qsizetype row, int column) const
{
    const qint64 value = integerAt(row, column);
    // The reverse split: 211813531200000 / 86400000 gives day 2451545, leaving 43200000 ms, which
    // is 12:00.
    const qint64 day = value / kMsecsPerDay;
    return QDateTime(QDate::fromJulianDay(day),
                     QTime::fromMSecsSinceStartOfDay(int(value - day * kMsecsPerDay)));
}

void DataSet::set(qsizetype row, int column, const QVariant& value)
{
    // The same bounds check as field(), done before any write.
    if (row < 0 || row >= m_rowCount || column < 0 || column >= columnCount())
        throw ServerError(
            QStringLiteral("Linha %1, campo %2 fora dos limites de %3").arg(row).arg(column).arg(m_name));
    // An invalid or null QVariant stores NULL for any column type.
    if (!value.isValid() || value.isNull())
        return setNull(row, column);
    const FieldType type = m_columns[column].type;
    const int typeId = value.typeId();
    // Strings and byte arrays both count as text for the parsing branches below.
    const bool isText = typeId == QMetaType::QString || typeId == QMetaType::QByteArray;
    if (IsTextType(type)) {
        // A double written into a text column is formatted by numberText rather than
        // QVariant::toString.
        if (typeId == QMetaType::Double)
            return setText(row, column, numberText(value.toDouble()));
        return setText(row, column, value.toString());
    }
    if (isIntegerType(type) || type == FieldType::Boolean) {
        // A bool goes into integer and Boolean columns as 1 or 0.
        if (typeId == QMetaType::Bool)
            return setInteger(row, column, value.toBool() ? 1 : 0);
        // A Boolean column parses text with parseBool; text for integer columns takes the numeric
        // path below.
        if (type == FieldType::Boolean && isText) {
            bool flag = false;
            if (!parseBool(value.toString(), &flag))
                throwConversion(column, value.toString());
            return setBool(row, column, flag);
        }
        bool ok = false;
        // Every numeric input passes through double first. It must be finite, whole and below
        // 9.2e18 in size, so "12" is accepted and "12.5" throws.
        const double number = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(number) || std::trunc(number) != number || std::abs(number) >= 9.2e18)
            throwConversion(column, value.toString());
        // Integer inputs such as qint64 are read with toLongLong to avoid losing precision in the
        // double. Text and double inputs use the checked double.
        const qint64 integer = isText || typeId == QMetaType::Double ? qint64(number) : value.toLongLong();
        // Only Int32 has a narrower range; Int64 is bounded only by the 9.2e18 check.
        if (type == FieldType::Int32 && (integer < INT32_MIN || integer > INT32_MAX))
            throwConversion(column, value.toString());
        // For a Boolean column any nonzero whole number is true, so 2 stores true.
        if (type == FieldType::Boolean)
            return setBool(row, column, integer != 0);
        return setInteger(row, column, integer);
    }
    if (isFloatType(type)) {
        bool ok = false;
        // Float columns accept any finite number, with text trimmed first.
        const double number = isText ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            throwConversion(column, value.toString());
        return setDouble(row, column, number);
    }
    if (type == FieldType::Date) {
        // A Date column accepts a QDate, the date part of a QDateTime, or parsed text.
        const QDate date = typeId == QMetaType::QDate       ? value.toDate()
                           : typeId == QMetaType::QDateTime ? value.toDateTime().date()
                                                            : parseDate(value.toString().trimmed());
        if (!date.isValid())
            throwConversion(column, value.toString());
        return setDate(row, column, date);
    }
    // The only type left is DateTime. A QDate input becomes midnight, and other inputs are parsed
    // as text.
    const QDateTime dateTime = typeId == QMetaType::QDateTime ? value.toDateTime()
                               : typeId == QMetaType::QDate   ? QDateTime(value.toDate(), QTime(0, 0))
                                                              : parseDateTime(value.toString().trimmed());
    if (!dateTime.isValid())
        throwConversion(column, value.toString());
    setDateTime(row, column, dateTime);
}

bool DataSet::operator==(const DataSet& other) const
{
    // Names compare with case, then columns compare in order by name, type and size before any
    // values are checked.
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
            // The NULL flags must match. The contents of NULL cells are skipped because setNull
            // leaves old data in them.
            if (isNull(r, c) != other.isNull(r, c))
                return false;
            if (isNull(r, c))
                continue;
            const FieldType type = m_columns[c].type;
            // Texts compare as bytes, so different buffer offsets don't matter. Floats compare
            // with ==, and all other kinds compare as stored integers.
            const bool same = IsTextType(type)    ? textUtf8(r, c) == other.textUtf8(r, c)
                              : isFloatType(type) ? doubleAt(r, c) == other.doubleAt(r, c)
                                                  : integerAt(r, c) == other.integerAt(r, c);
            if (!same)
                return false;
        }
    }
    return true;
}

DataSet& DataSetContainer::add(DataSet dataSet)
{
    // The returned reference points into m_sets, so a later add that reallocates the vector
    // invalidates it.
    m_sets.push_back(std::move(dataSet));
    return m_sets.back();
}

const DataSet* DataSetContainer::find(QAnyStringView name) const
{
    // Names compare without case; when two sets share a name, the first one is returned.
    for (const DataSet& set : m_sets)
        if (QAnyStringView::compare(set.name(), name, Qt::CaseInsensitive) == 0)
            return &set;
    return nullptr;
}

const DataSet& RequireSingle(const DataSetContainer& container, const QString& message)
{
    // Both an empty container and one with several sets throw with `message`.
    if (container.count() != 1)
        throw ServerError(message);
    return container.at(0);
}
