/*
 * Copies the columns of a server answer DataSet into SQLite tables. Each ColumnMap builder
 * describes one table column: which answer field it reads and how that field is converted. Convert
 * turns a field into a Converted value (NULL, UTF-8 text view, double or integer), and AsBound
 * normalises that value before it is bound. MappedWrite prepares one INSERT, UPDATE, DELETE or
 * Match statement from a TableWrite, with parameters numbered in binding order, and binds each
 * answer row into it. For Match it walks the stored rows in rowid order beside the load and
 * compares values in C++, asking SQLite only when a comparison is Unsure. For an UPDATE with one
 * text key, holdRows loads the table into memory. writeChanged then skips rows that already hold
 * the answer's values, and resetRowsNotReceived resets the rows the answer never mentioned.
 */
#include "sync/ImportMapping.h"

#include "server/ServerError.h"
#include "store/StoredValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace datasync {

namespace {

ColumnMap Make(const QString& column, Conv conv, const QString& field, int width = 0)
{
    // A width of 0 means no cut, because LeftUtf8 and LeftText return the whole text for a width
    // of 0 or less.
    ColumnMap map;
    map.column = column;
    map.conv = conv;
    map.field = field;
    map.width = width;
    return map;
}

// Unicode white space as QString::trimmed() sees it, for a code point.
bool IsSpace(char32_t point)
{
    // ASCII takes a fast path: space plus '\t' to '\r' (tab, line feed, vertical tab, form feed,
    // carriage return). Any other code point goes to QChar::isSpace.
    return point < 0x80 ? (point == ' ' || (point >= '\t' && point <= '\r')) : QChar::isSpace(point);
}

// The code point that starts at `p` (valid UTF-8) and its length in bytes.
char32_t DecodeAt(const unsigned char* p, const unsigned char* end, int* length)
{
    const unsigned char c = *p;
    if (c < 0x80) {
        *length = 1;
        return c;
    }
    // The lead byte gives the number of continuation bytes, and the mask keeps its payload bits.
    // For "é" = C3 A9: extra is 1, point = C3 & 0x1F = 0x03, then (0x03 << 6) | (A9 & 0x3F) =
    // 0xE9.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t point = c & (0x3F >> extra);
    // The loop stops at end, so a sequence cut short by the end of the text never reads past it.
    for (int i = 1; i <= extra && p + i < end; ++i)
        point = (point << 6) | (p[i] & 0x3F);
    *length = extra + 1;
    return point;
}

// A converted value before binding: NULL, a UTF-8 text (borrowed from the answer row, or written
// into the column's scratch buffer), a double or an integer.
struct Converted
{
    enum class Kind
    {
        Null,
        Text,
        Real,
        Integer
    } kind = Kind::Null;
    // A view only: the bytes belong to the answer row or to a scratch buffer that must outlive the
    // binding.
    QByteArrayView text;
    double real = 0;
    qint64 integer = 0;

    static Converted null() { return {}; }
    static Converted utf8(QByteArrayView text)
    {
        Converted c;
        c.kind = Kind::Text;
        c.text = text;
        return c;
    }
    static Converted number(double value)
    {
        Converted c;
        c.kind = Kind::Real;
        c.real = value;
        return c;
    }
    static Converted whole(qint64 value)
    {
        Converted c;
        c.kind = Kind::Integer;
        c.integer = value;
        return c;
    }
    // A value of a custom conversion or a constant; texts go to `scratch`.
    static Converted fromVariant(const QVariant& value, QByteArray& scratch)
    {
        if (!value.isValid() || value.isNull())
            return null();
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            // A bool is bound as the integer 0 or 1.
            return whole(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return number(value.toDouble());
        default:
            // Any other type, such as a QString or QDate, is bound as its toString() text. The
            // text lives in scratch, so the view stays valid until this column's next conversion.
            scratch = value.toString().toUtf8();
            return utf8(scratch);
        }
    }
};

// The field's text: borrowed for text columns, formatted into `scratch` for the others.
Converted FieldText(const DataSet& set, qsizetype row, int column, QByteArray& scratch)
{
    if (set.isNull(row, column))
        return Converted::null();
    // A text column is borrowed without a copy. Other types are formatted with asString() into
    // scratch.
    if (IsTextType(set.column(column).type))
        return Converted::utf8(set.textUtf8(row, column));
    scratch = set.field(row, column).asString().toUtf8();
    return Converted::utf8(scratch);
}

Converted Cut(const Converted& value, int width, bool trim)
{
    if (value.kind != Converted::Kind::Text)
        return value;
    // The width cut comes before the trim, so leading spaces count toward the width. "  abc" with
    // width 4 becomes "  ab" and then "ab".
    QByteArrayView text = LeftUtf8(value.text, width);
    if (trim)
        text = TrimmedUtf8(text);
    return Converted::utf8(text);
}

void AppendDigits(QByteArray& out, qint64 value, int digits)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    const int length = int(result.ptr - buffer);
    if (value < 0)
        out.append('-');
    // Zeros pad the number so that the minus sign plus the digits reach `digits`. 7 with 3 gives
    // "007"; -7 with 3 gives "-07".
    for (int i = length; i < digits - (value < 0 ? 1 : 0); ++i)
        out.append('0');
    out.append(buffer, length);
}

Converted Code(qint64 value, int digits, QByteArray& scratch)
{
    scratch.resize(0);
    AppendDigits(scratch, value, digits);
    return Converted::utf8(scratch);
}

Converted Convert(const ColumnMap& map, const DataSet& set, qsizetype row, int first, int second,
                  const ImportContext& context, QByteArray& scratch)
{
    switch (map.conv) {
    // The column's own type decides the value. Texts are borrowed, whole types and booleans become
    // integers, dates become day/month/year text, date-times become their formatted text, and
    // anything else becomes a double.
    case Conv::Value: {
        if (set.isNull(row, first))
            return Converted::null();
        const FieldType type = set.column(first).type;
        if (IsTextType(type))
            return Converted::utf8(set.textUtf8(row, first));
        if (type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Boolean)
            return Converted::whole(set.integerAt(row, first));
        if (type == FieldType::Date) {
            scratch.resize(0);
            AppendDateDmy(scratch, set.dateAt(row, first));
            return Converted::utf8(scratch);
        }
        if (type == FieldType::DateTime) {
            scratch = set.field(row, first).asString().toUtf8(); // "dd/MM/yyyy hh:mm:ss"
            return Converted::utf8(scratch);
        }
        return Converted::number(set.doubleAt(row, first));
    }
    case Conv::Text:
        return Cut(FieldText(set, row, first, scratch), map.width, false);
    case Conv::TrimmedText:
        return Cut(FieldText(set, row, first, scratch), map.width, true);
    case Conv::Number:
        return Converted::number(set.field(row, first).asDouble());
    case Conv::Integer:
        return Converted::whole(set.field(row, first).asInt64());
    case Conv::DateDmy:
    case Conv::DateYmd: {
        const QDate date = set.field(row, first).asDate();
        // An invalid or missing date is bound as NULL rather than as an empty text.
        if (!date.isValid())
            return Converted::null();
        scratch.resize(0);
        if (map.conv == Conv::DateDmy)
            AppendDateDmy(scratch, date);
        else
            AppendDateYmd(scratch, date);
        return Converted::utf8(scratch);
    }
    case Conv::Code:
        return Code(set.field(row, first).asInt64(), map.digits, scratch);
    // A blank field becomes NULL and anything else becomes a padded code. "  " gives NULL, while
    // "12" with 4 digits gives "0012".
    case Conv::CodeOrNull: {
        const FieldRef field = set.field(row, first);
        const bool blank = IsTextType(set.column(first).type)
                               ? TrimmedUtf8(set.textUtf8(row, first)).isEmpty()
                               : field.asString().trimmed().isEmpty();
        if (blank)
            return Converted::null();
        return Code(field.asInt64(), map.digits, scratch);
    }
    // The result is the padded code, a dash and the trimmed name, cut to width. Code 5 with 3
    // digits and name " Ana " gives "005-Ana".
    case Conv::CodeName: {
        scratch.resize(0);
        AppendDigits(scratch, set.field(row, first).asInt64(), map.digits);
        scratch.append('-');
        if (IsTextType(set.column(second).type) && !set.isNull(row, second))
            scratch.append(TrimmedUtf8(set.textUtf8(row, second)));
        else
            scratch.append(set.field(row, second).asString().trimmed().toUtf8());
        return Converted::utf8(LeftUtf8(scratch, map.width));
    }
    case Conv::Constant:
        return Converted::fromVariant(map.constant, scratch);
    case Conv::RowNumber:
        return Converted::whole(context.rowNumber);
    case Conv::Custom:
        // The custom function receives the answer row and both field indexes, and its QVariant is
        // converted like a constant.
        return Converted::fromVariant(map.custom(CustomArgs{set, row, first, second, context}), scratch);
    }
    return Converted::null();
}

bool ReadsField(Conv conv)
{
    // Constants and row numbers read no answer field, so addBound does not look up a field for
    // them.
    return conv != Conv::Constant && conv != Conv::RowNumber;
}

} // namespace

ColumnMap Val(const QString& column, const QString& field)
{
    return Make(column, Conv::Value, field);
}
ColumnMap Txt(const QString& column, const QString& field, int width)
{
    return Make(column, Conv::Text, field, width);
}
ColumnMap Trim(const QString& column, const QString& field, int width)
{
    return Make(column, Conv::TrimmedText, field, width);
}
ColumnMap Num(const QString& column, const QString& field)
{
    return Make(column, Conv::Number, field);
}
ColumnMap Int(const QString& column, const QString& field)
{
    return Make(column, Conv::Integer, field);
}
ColumnMap Dmy(const QString& column, const QString& field)
{
    return Make(column, Conv::DateDmy, field);
}
ColumnMap Ymd(const QString& column, const QString& field)
{
    return Make(column, Conv::DateYmd, field);
}
ColumnMap Code(const QString& column, const QString& field, int digits)
{
    ColumnMap map = Make(column, Conv::Code, field);
    map.digits = digits;
    return map;
}
ColumnMap CodeOrNull(const QString& column, const QString& field, int digits)
{
    ColumnMap map = Make(column, Conv::CodeOrNull, field);
    map.digits = digits;
    return map;
}
ColumnMap CodeName(const QString& column, const QString& codeField, int digits, const QString& nameField,
                   int width)
{
    ColumnMap map = Make(column, Conv::CodeName, codeField, width);
    map.digits = digits;
    map.field2 = nameField;
    return map;
}
ColumnMap Const(const QString& column, const QVariant& value)
{
    ColumnMap map = Make(column, Conv::Constant, {});
    map.constant = value;
    return map;
}
ColumnMap RowNo(const QString& column)
{
    return Make(column, Conv::RowNumber, {});
}
ColumnMap Fn(const QString& column, CustomFn custom, const QString& field, const QString& field2)
{
    ColumnMap map = Make(column, Conv::Custom, field);
    map.custom = custom;
    map.field2 = field2;
    return map;
}
ColumnMap Optional(ColumnMap map)
{
    // Optional and KeepEmpty change a copy, so they can wrap any builder: Optional(Txt(...)).
    map.optional = true;
    return map;
}
ColumnMap KeepEmpty(ColumnMap map)
{
    map.keepEmptyText = true;
    return map;
}

QString LeftText(QStringView text, int width)
{
    // The width counts UTF-16 units, as LeftUtf8 does, so a text cut either way ends at the same
    // character.
    return (width > 0 && text.size() > width ? text.first(width) : text).toString();
}

QByteArrayView LeftUtf8(QByteArrayView text, int width)
{
    // A text of `width` bytes or fewer has no more characters than that.
    if (width <= 0 || text.size() <= width)
        return text;
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    const auto* p = begin;
    int units = 0;
    while (p < end) {
        int length = 1;
        const char32_t point = DecodeAt(p, end, &length);
        // Code points above 0xFFFF take two UTF-16 units, matching QString::size(). "ação" with
        // width 2 keeps "aç", which is 3 bytes, and stops at "ã".
        units += point > 0xFFFF ? 2 : 1;
        // A character that would pass the width is left out whole, so width 1 with a four-byte
        // character first gives an empty view.
        if (units > width)
            break;
        p += length;
    }
    return text.first(p - begin);
}

// The result is a view into the same bytes. The start moves forward one decoded character at a
// time; the end steps back over continuation bytes (10xxxxxx) to each character's lead byte before
// decoding it.
QByteArrayView TrimmedUtf8(QByteArrayView text)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    int length = 1;
    while (begin < end && IsSpace(DecodeAt(begin, end, &length)))
        begin += length;
    while (end > begin) {
        const auto* last = end - 1;
        while (last > begin && (*last & 0xC0) == 0x80)
            --last;
        if (!IsSpace(DecodeAt(last, end, &length)))
            break;
        end = last;
    }
    return QByteArrayView(reinterpret_cast<const char*>(begin), end - begin);
}

namespace {

// A converted value as it is bound: an empty text is NULL unless the column keeps it, and a whole
// number is an integer, so that text columns holding codes read "12", not "12.0".
Converted AsBound(const Converted& value, bool keepEmptyText)
{
    if (value.kind == Converted::Kind::Text && value.text.isEmpty() && !keepEmptyText)
        return Converted::null();
    // Reals within 9.0e15 with no fraction become integers: 12.0 binds as 12, while 12.5 stays a
    // real.
    if (value.kind == Converted::Kind::Real && std::trunc(value.real) == value.real &&
        std::abs(value.real) < 9.0e15)
        return Converted::whole(qint64(value.real));
    return value;
}

// Whether a double is exactly the integer: whole and within the integers, as SQLite compares them.
bool SameNumber(qint64 integer, double real)
{
    // The bounds are the qint64 range, so the cast to qint64 below only sees a value that fits.
    return real >= -9223372036854775808.0 && real < 9223372036854775808.0 && std::trunc(real) == real &&
           qint64(real) == integer;
}

// A text that any numeric column reads as this integer: an optional minus and up to 18 digits.
std::optional<qint64> PlainInteger(QByteArrayView text)
{
    // At most 18 digits always fits a qint64, so from_chars cannot overflow. "+5", " 5" and "5.0"
    // fail the parse or the end check, while "007" reads as 7.
    const qsizetype digits = text.size() - (text.startsWith('-') ? 1 : 0);
    if (digits < 1 || digits > 18)
        return std::nullopt;
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

QString CodeText(qint64 value, int digits)
{
    QByteArray text;
    AppendDigits(text, value, digits);
    // Latin-1 is enough because AppendDigits writes only digits and a minus sign.
    return QString::fromLatin1(text);
}

MappedWrite::MappedWrite(store::Database& db, const TableWrite& write, const DataSet& set,
                         const ExtraCondition& extra)
    : m_set(&set)
{
    // Parameters are numbered in binding order: the columns, the keys, then the extra condition.
    const auto parameter = [this] { return QStringLiteral("?%1").arg(m_bound.size()); };
    QStringList values;
    for (const ColumnMap& map : write.columns)
        if (addBound(map)) {
            m_columns << map.column;
            values << parameter();
        }
    QStringList keys;
    for (const ColumnMap& map : write.keys)
        if (addBound(map))
            keys << map.column + QStringLiteral(" = ") + parameter();
    if (!extra.sql.isEmpty())
        keys << QStringLiteral("(%1)").arg(extra.sql);
    QString sql;
    switch (write.kind) {
    case TableWrite::Kind::Insert:
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(write.table, m_columns.join(QLatin1Char(',')), values.join(QLatin1Char(',')));
        break;
    case TableWrite::Kind::Update: {
        // A row that already holds the values is left alone, so that no page is written for it.
        QStringList sets;
        QStringList differs;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            // With columns A and B and key K this gives "UPDATE T SET A = ?1, B = ?2 WHERE K = ?3
            // AND (A IS NOT ?1 OR B IS NOT ?2)". IS NOT treats two NULLs as equal.
            sets << m_columns[i] + QStringLiteral(" = ") + values[i];
            differs << m_columns[i] + QStringLiteral(" IS NOT ") + values[i];
        }
        if (!differs.isEmpty())
            keys << QStringLiteral("(%1)").arg(differs.join(QStringLiteral(" OR ")));
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(write.table, sets.join(QStringLiteral(", ")), keys.join(QStringLiteral(" AND ")));
        break;
    }
    case TableWrite::Kind::Delete:
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(write.table, keys.join(QStringLiteral(" AND ")));
        break;
    case TableWrite::Kind::Match: {
        // Match has no keys; the rowid takes the parameter after the columns: "SELECT 1 FROM T
        // WHERE A IS ?1 COLLATE BINARY AND rowid = ?2". The extra value is not bound for Match,
        // because the stored rows' condition column already carries it.
        Q_ASSERT(write.keys.empty());
        QStringList same;
        for (qsizetype i = 0; i < m_columns.size(); ++i)
            same << m_columns[i] + QStringLiteral(" IS ") + values[i] + QStringLiteral(" COLLATE BINARY");
        same << QStringLiteral("rowid = ?%1").arg(m_bound.size() + 1) << keys;
        sql =
            QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(write.table, same.join(QStringLiteral(" AND ")));
        prepareStoredRows(db, write, extra.sql);
        break;
    }
    }
    m_statement = db.prepare(sql);
    m_hasExtra = !extra.sql.isEmpty();
    // Each bound column has its own scratch buffer, so the texts of all columns stay valid
    // together until the statement runs.
    m_scratch.resize(m_bound.size());
    // Constants are converted once; the extra condition's value stays bound for every row.
    ImportContext none;
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (m_bound[i].map->conv == Conv::Constant)
            bindValue(int(i) + 1, i, 0, none);
    if (!extra.sql.isEmpty() && write.kind != TableWrite::Kind::Match)
        m_statement.bindInteger(int(m_bound.size()) + 1, extra.value);
}

MappedWrite::Affinity MappedWrite::AffinityOf(const QString& declaredType)
{
    // Declared types map to affinities in the order SQLite uses, and the first match wins:
    // "VARCHAR(50)" is Text, "DECIMAL(10,2)" is Numeric, and an empty type or "BLOB" is None.
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT")))
        return Affinity::Numeric;
    if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("CLOB")) ||
        type.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (type.isEmpty() || type.contains(QLatin1String("BLOB")))
        return Affinity::None;
    return Affinity::Numeric; // REAL, NUMERIC and the rest
}

// The table's rows in rowid order: the rowid, the compared columns and whether the row meets the
// condition.
void MappedWrite::prepareStoredRows(store::Database& db, const TableWrite& write, const QString& condition)
{
    QStringList read{QStringLiteral("rowid")};
    // The last column read is the condition's value per row, or 1 when there is none. matches
    // reads it at index m_bound.size() + 1.
    read << m_columns << (condition.isEmpty() ? QStringLiteral("1") : QStringLiteral("(%1)").arg(condition));
    m_stored = db.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid >= 1 ORDER BY rowid")
                              .arg(read.join(QLatin1Char(',')), write.table));
    for (size_t i = 0; i < m_bound.size(); ++i)
        m_bound[i].affinity = AffinityOf(m_stored.declaredType(int(i) + 1));
}

bool MappedWrite::addBound(const ColumnMap& map)
{
    int first = -1;
    int second = -1;
    if (ReadsField(map.conv) && !map.field.isEmpty()) {
        first = m_set->findColumn(map.field);
        // An optional field that is missing leaves the column out of the statement. A required one
        // reaches columnIndex, and the second field is always required.
        if (first < 0 && map.optional)
            return false;
        first = m_set->columnIndex(map.field); // throws naming the missing field
    }
    if (!map.field2.isEmpty())
        second = m_set->columnIndex(map.field2);
    // The address of the ColumnMap is kept, so the TableWrite has to outlive this MappedWrite.
    m_bound.push_back({&map, first, second});
    return true;
}

void MappedWrite::bindValue(int parameter, size_t index, qsizetype row, const ImportContext& context)
{
    const Bound& bound = m_bound[index];
    // The value is converted into this column's own scratch buffer, which keeps the bound text
    // alive until execute.
    const Converted value =
        AsBound(Convert(*bound.map, *m_set, row, bound.first, bound.second, context, m_scratch[index]),
                bound.map->keepEmptyText);
    switch (value.kind) {
    case Converted::Kind::Null:
        return m_statement.bindNull(parameter);
    case Converted::Kind::Text:
        // The text lives in the answer row or in the scratch buffer until the row is written.
        return m_statement.bindUtf8(parameter, value.text);
    case Converted::Kind::Real:
        return m_statement.bindReal(parameter, value.real);
    case Converted::Kind::Integer:
        return m_statement.bindInteger(parameter, value.integer);
    }
}

void MappedWrite::bindRow(qsizetype row, const ImportContext& context)
{
    // Constants were bound once in the constructor and are skipped here.
    for (size_t i = 0; i < m_bound.size(); ++i)
        if (m_bound[i].map->conv != Conv::Constant)
            bindValue(int(i) + 1, i, row, context);
}

void MappedWrite::write(qsizetype row, const ImportContext& context)
{
    bindRow(row, context);
    m_statement.execute();
}

// The stored rows are read once, in order, beside the load; the row at `rowid` is under the cursor
// afterwards when there is one.
bool MappedWrite::seekStoredRow(qint64 rowid)
{
    // The cursor only moves forward, so the rowids asked for must not decrease. With stored rowids
    // 1, 3, 5: seeking 3 finds it, seeking 4 stops on 5 and answers false, and seeking 5 then
    // answers true without a step.
    while (m_storedLeft && m_storedRowid < rowid) {
        m_storedLeft = m_stored.step();
        if (m_storedLeft)
            m_storedRowid = store::ColumnInteger(m_stored, 0);
    }
    return m_storedLeft && m_storedRowid == rowid;
}

MappedWrite::StoredCell MappedWrite::CellAt(const store::Statement& statement, int column)
{
    StoredCell cell;
    cell.type = store::ColumnType(statement, column);
    switch (cell.type) {
    case store::StoredType::Integer:
        cell.integer = store::ColumnInteger(statement, column);
        break;
    case store::StoredType::Real:
        cell.real = store::ColumnReal(statement, column);
        break;
    case store::StoredType::Text:
        cell.text = store::ColumnUtf8(statement, column);
        break;
    case store::StoredType::Blob:
    case store::StoredType::Null:
        break;
    }
    return cell;
}

// The bound value against the stored one as `column IS value COLLATE BINARY` compares them, where
// that needs none of SQLite's conversions between texts and numbers; the rest is Unsure.
MappedWrite::Comparison MappedWrite::compareStored(size_t index, qsizetype row, const ImportContext& context,
                                                   const StoredCell& cell)
{
    const Bound& bound = m_bound[index];
    // The conversion uses m_compared, not the column's scratch, so texts already bound for this
    // row stay intact.
    const Converted value =
        AsBound(Convert(*bound.map, *m_set, row, bound.first, bound.second, context, m_compared),
                bound.map->keepEmptyText);
    using store::StoredType;
    const StoredType type = cell.type;
    const auto same = [](bool equal) { return equal ? Comparison::Same : Comparison::Differs; };
    // A stored number against an integer, compared by value as SQLite compares numbers.
    const auto sameInteger = [&](qint64 integer) {
        if (type == StoredType::Integer)
            return same(cell.integer == integer);
        return same(type == StoredType::Real && SameNumber(integer, cell.real));
    };
    switch (value.kind) {
    case Converted::Kind::Null:
        return same(type == StoredType::Null);
    case Converted::Kind::Text:
        // A stored text kept its bytes: a value of the same bytes stays a text in any column.
        if (type == StoredType::Text)
            return same(cell.text == value.text);
        // A stored number is compared with a text only in a numeric column. A stored NULL or blob
        // never equals a text.
        if (bound.affinity != Affinity::Numeric || (type != StoredType::Integer && type != StoredType::Real))
            return Comparison::Differs;
        // A numeric column compares a text that reads as a number as that number.
        if (const std::optional<qint64> integer = PlainInteger(value.text))
            return sameInteger(*integer);
        return Comparison::Unsure;
    case Converted::Kind::Integer:
        // An integer bound into a text column is stored as its decimal text: 12 is Same as a
        // stored "12" but Differs from "012".
        if (bound.affinity == Affinity::Text) {
            if (type != StoredType::Text)
                return Comparison::Differs;
            char digits[24];
            const auto written = std::to_chars(digits, digits + sizeof digits, value.integer);
            return same(cell.text == QByteArrayView(digits, written.ptr - digits));
        }
        return sameInteger(value.integer);
    case Converted::Kind::Real:
        if (std::isnan(value.real))
            return Comparison::Unsure; // bound as NULL
        if (bound.affinity == Affinity::Text)
            return type == StoredType::Text ? Comparison::Unsure : Comparison::Differs; // its text form
        // AsBound has already turned whole reals within 9.0e15 into integers, so the reals that
        // reach here are fractional or very large.
        if (type == StoredType::Real)
            return same(cell.real == value.real);
        return same(type == StoredType::Integer && SameNumber(cell.integer, value.real));
    }
    return Comparison::Unsure;
}

bool MappedWrite::matches(const DataSet& set, qsizetype row, const ImportContext& context, qint64 rowid)
{
    // Each call may bring a different answer DataSet, which must have the same columns as the one
    // the statement was built from.
    Q_ASSERT(set.columnCount() == m_set->columnCount());
    m_set = &set;
    // A row that is missing, or that fails the extra condition, does not match.
    if (!seekStoredRow(rowid) || store::ColumnInteger(m_stored, int(m_bound.size()) + 1) == 0)
        return false;
    for (size_t i = 0; i < m_bound.size(); ++i) {
        switch (compareStored(i, row, context, CellAt(m_stored, int(i) + 1))) {
        case Comparison::Same:
            continue;
        case Comparison::Differs:
            return false;
        case Comparison::Unsure: {
            // SQLite compares the whole row itself.
            bindRow(row, context);
            m_statement.bindInteger(int(m_bound.size()) + 1, rowid);
            const bool found = m_statement.step();
            m_statement.reset();
            return found;
        }
        }
    }
    return true;
}

bool MappedWrite::holdRows(store::Database& db, const TableWrite& write, const QString& resetDiffers)
{
    // One text key and no further condition: a key then finds its rows by its bytes, as the
    // UPDATE's `key = ?` finds them in a text column of the binary collation.
    if (write.kind != TableWrite::Kind::Update || write.keys.size() != 1 || m_hasExtra ||
        m_bound.size() != size_t(m_columns.size()) + 1 ||
        (write.keys.front().conv != Conv::Text && write.keys.front().conv != Conv::TrimmedText))
        return false;
    const QString sql = TableDefinition(db, write.table);
    // The definition is read in upper case. A table without rowids, or with any collation, could
    // compare keys other than byte by byte, so holding is refused.
    if (sql.isEmpty() || sql.contains(QLatin1String("WITHOUT ROWID")) ||
        sql.contains(QLatin1String("COLLATE")))
        return false;
    const int columns = int(m_columns.size());
    store::Statement read =
        db.prepare(QStringLiteral("SELECT rowid, %1, %2, (%3) FROM %4")
                       .arg(write.keys.front().column, m_columns.join(QLatin1Char(',')),
                            resetDiffers.isEmpty() ? QStringLiteral("0") : resetDiffers, write.table));
    if (AffinityOf(read.declaredType(1)) != Affinity::Text)
        return false;
    for (int i = 0; i < columns; ++i)
        m_bound[size_t(i)].affinity = AffinityOf(read.declaredType(i + 2));
    // Texts are kept as offsets into one growing buffer rather than as views, because appending
    // may move the buffer.
    const auto keepText = [this](QByteArrayView text) {
        const qsizetype offset = m_heldTexts.size();
        m_heldTexts.append(text);
        return offset;
    };
    while (read.step()) {
        HeldRow held;
        held.rowid = store::ColumnInteger(read, 0);
        held.resetDiffers = store::ColumnInteger(read, columns + 2) != 0;
        const StoredCell key = CellAt(read, 1);
        // A NULL, a blob or an empty key equals no key an answer row binds.
        if (key.type == store::StoredType::Text && !key.text.isEmpty()) {
            // The key's size is stored in 16 bits, so one longer key makes the whole table go
            // unheld.
            if (key.text.size() > std::numeric_limits<quint16>::max())
                return forgetHeldRows();
            held.keyOffset = quint32(keepText(key.text));
            held.keySize = quint16(key.text.size());
        }
        for (int i = 0; i < columns; ++i) {
            const StoredCell cell = CellAt(read, i + 2);
            HeldCell kept;
            kept.type = cell.type;
            kept.integer = cell.integer;
            if (cell.type == store::StoredType::Real)
                kept.real = cell.real;
            if (cell.type == store::StoredType::Text) {
                kept.textOffset = keepText(cell.text);
                kept.textSize = quint32(cell.text.size());
            }
            m_heldCells.push_back(kept);
        }
        m_held.push_back(held);
    }
    // Text offsets are stored in 32 bits and row indexes as qint32; past either limit nothing is
    // held.
    if (m_heldTexts.size() > std::numeric_limits<quint32>::max() ||
        m_held.size() > size_t(std::numeric_limits<qint32>::max()))
        return forgetHeldRows();
    for (qint32 held = 0; held < qint32(m_held.size()); ++held)
        if (m_held[size_t(held)].keySize > 0)
            m_heldByKey.push_back(held);
    // Only rows with a key are indexed. The stable sort keeps rowid order among equal keys.
    std::stable_sort(m_heldByKey.begin(), m_heldByKey.end(),
                     [this](qint32 a, qint32 b) { return heldKey(a) < heldKey(b); });
    m_heldTable = write.table;
    m_holding = true;
    return true;
}

// Too much to hold with the offsets kept: the rows go and the load runs every UPDATE.
bool MappedWrite::forgetHeldRows()
{
    m_held = {};
    m_heldCells = {};
    m_heldTexts = {};
    return false;
}

QByteArrayView MappedWrite::heldKey(qint32 held) const
{
    const HeldRow& row = m_held[size_t(held)];
    return QByteArrayView(m_heldTexts.constData() + row.keyOffset, row.keySize);
}

std::pair<const qint32*, const qint32*> MappedWrite::heldRowsOf(QByteArrayView key) const
{
    const auto [first, last] =
        std::equal_range(m_heldByKey.data(), m_heldByKey.data() + m_heldByKey.size(), key,
                         [this](const auto& a, const auto& b) {
                             if constexpr (std::is_same_v<std::decay_t<decltype(a)>, qint32>)
                                 return heldKey(a) < b;
                             else
                                 return a < heldKey(b);
                         });
    return {first, last};
}

MappedWrite::StoredCell MappedWrite::heldCell(qsizetype index) const
{
    // The cells are stored row by row: cell i of held row h is at h * columns + i.
    const HeldCell& held = m_heldCells[size_t(index)];
    StoredCell cell{held.type, 0, 0, {}};
    if (held.type == store::StoredType::Integer)
        cell.integer = held.integer;
    else if (held.type == store::StoredType::Real)
        cell.real = held.real;
    else if (held.type == store::StoredType::Text)
        cell.text = QByteArrayView(m_heldTexts.constData() + held.textOffset, held.textSize);
    return cell;
}

// Whether every row of a key holds the answer row's values, as read.
bool MappedWrite::heldRowsHoldValues(const qint32* first, const qint32* last, qsizetype row,
                                     const ImportContext& context)
{
    const qsizetype columns = m_columns.size();
    for (const qint32* held = first; held != last; ++held) {
        // Once a row has been written, its held values no longer reflect the table.
        if (m_held[size_t(*held)].written)
            return false; // the UPDATE decides again
        for (qsizetype i = 0; i < columns; ++i)
            if (compareStored(size_t(i), row, context, heldCell(*held * columns + i)) != Comparison::Same)
                return false;
    }
    return true;
}

void MappedWrite::writeChanged(const DataSet& set, qsizetype row, const ImportContext& context)
{
    Q_ASSERT(m_holding && set.columnCount() == m_set->columnCount());
    m_set = &set;
    // holdRows requires the single key to be the last bound entry.
    const size_t keyIndex = m_bound.size() - 1;
    const Bound& key = m_bound[keyIndex];
    const Converted value =
        AsBound(Convert(*key.map, *m_set, row, key.first, key.second, context, m_scratch[keyIndex]),
                key.map->keepEmptyText);
    if (value.kind != Converted::Kind::Text)
        return; // NULL: `key = NULL` finds no row
    const auto [first, last] = heldRowsOf(value.text);
    if (first == last)
        return; // no row holds the key
    const bool holds = heldRowsHoldValues(first, last, row, context);
    // Every row of the key counts as received. With rows r1 and r2 under key "A", one differing
    // row means one UPDATE for both, and the UPDATE's IS NOT clause leaves the unchanged one
    // alone.
    for (const qint32* held = first; held != last; ++held) {
        m_held[size_t(*held)].received = true;
        m_held[size_t(*held)].written = m_held[size_t(*held)].written || !holds;
    }
    if (!holds)
        write(row, context);
}

void MappedWrite::resetRowsNotReceived(store::Database& db, const QString& assignments,
                                       const QString& resetDiffers)
{
    Q_ASSERT(m_holding);
    std::optional<store::Statement> reset;
    for (const HeldRow& held : m_held) {
        // Only rows the answer never named, and whose reset condition was true when the table was
        // read, are reset. The statement is prepared only when the first such row comes up.
        if (held.received || !held.resetDiffers)
            continue;
        if (!reset)
            reset = db.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?1 AND (%3)")
                                   .arg(m_heldTable, assignments, resetDiffers));
        reset->bindInteger(1, held.rowid);
        reset->execute();
    }
}

void MappedWrite::write(const DataSet& set, qsizetype row, const ImportContext& context)
{
    Q_ASSERT(set.columnCount() == m_set->columnCount());
    m_set = &set;
    write(row, context);
}

qsizetype LoadRows(store::Database& db, const TableWrite& write, const DataSet& set, ImportContext context,
                   const RowProgress& progress, const RowFilter& filter)
{
    // An empty answer writes nothing, and it is never checked for missing fields.
    if (set.isEmpty())
        return 0;
    MappedWrite statement(db, write, set);
    qsizetype written = 0;
    for (qsizetype row = 0; row < set.rowCount(); ++row) {
        // Row numbers start at 1 and count filtered rows as well; progress is also reported after
        // each filtered row.
        context.rowNumber = row + 1;
        if (!filter || filter(set, row)) {
            statement.write(row, context);
            ++written;
        }
        if (progress)
            progress(row + 1);
    }
    return written;
}

QString TableDefinition(store::Database& db, const QString& table)
{
    // A missing table gives an empty text, which holdRows treats as a refusal.
    return db
        .scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = :NAME"),
                {{QStringLiteral(":NAME"), table}})
        .toString()
        .toUpper();
}

QVariant MappedValue(const ColumnMap& map, const DataSet& set, qsizetype row, const ImportContext& context)
{
    // Unlike MappedWrite, an optional field that is missing throws here too.
    const int first = ReadsField(map.conv) && !map.field.isEmpty() ? set.columnIndex(map.field) : -1;
    const int second = map.field2.isEmpty() ? -1 : set.columnIndex(map.field2);
    QByteArray scratch;
    const Converted value = Convert(map, set, row, first, second, context, scratch);
    switch (value.kind) {
    case Converted::Kind::Null:
        return {};
    // A real is returned as it is, without AsBound's conversion to an integer. An empty text is a
    // null QVariant unless the column keeps empty texts.
    case Converted::Kind::Text:
        if (value.text.isEmpty())
            return map.keepEmptyText ? QVariant(QString(QLatin1String(""))) : QVariant();
        return QString::fromUtf8(value.text);
    case Converted::Kind::Real:
        return value.real;
    case Converted::Kind::Integer:
        return value.integer;
    }
    return {};
}

} // namespace datasync
