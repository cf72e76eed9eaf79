#include "sync/ImportMapping.h"

#include "server/ServerError.h"

#include <cmath>
#include <sqlite3.h>

namespace datasync {

namespace {

ColumnMap Make(const QString& column, Conv conv, const QString& field, int width = 0)
{
    ColumnMap map;
    map.column = column;
    map.conv = conv;
    map.field = field;
    map.width = width;
    return map;
}

// A converted value before binding: NULL, a text (borrowed from the answer, or owned), a double
// or an integer.
struct Converted
{
    enum class Kind
    {
        Null,
        Text,
        Real,
        Integer
    } kind = Kind::Null;
    QStringView borrowedText; // used while ownedText is null
    QString ownedText;
    double real = 0;
    qint64 integer = 0;

    QStringView text() const { return ownedText.isNull() ? borrowedText : QStringView(ownedText); }

    static Converted null() { return {}; }
    static Converted borrowed(QStringView text)
    {
        Converted c;
        c.kind = Kind::Text;
        c.borrowedText = text;
        return c;
    }
    static Converted owned(QString text)
    {
        Converted c;
        c.kind = Kind::Text;
        c.ownedText = text.isNull() ? QString(QLatin1String("")) : std::move(text);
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
    static Converted fromVariant(const QVariant& value)
    {
        if (!value.isValid() || value.isNull())
            return null();
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            return whole(value.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return number(value.toDouble());
        default:
            return owned(value.toString());
        }
    }
};

// The field's text: borrowed for text columns, formatted for the others.
Converted FieldText(const DataSet& set, qsizetype row, int column)
{
    if (set.isNull(row, column))
        return Converted::null();
    if (IsTextType(set.column(column).type))
        return Converted::borrowed(set.textView(row, column));
    return Converted::owned(set.field(row, column).asString());
}

Converted Cut(const Converted& value, int width, bool trim)
{
    if (value.kind != Converted::Kind::Text)
        return value;
    QStringView text = value.text();
    if (width > 0 && text.size() > width)
        text = text.first(width);
    if (trim)
        text = text.trimmed();
    return value.ownedText.isNull() ? Converted::borrowed(text) : Converted::owned(text.toString());
}

Converted Convert(const ColumnMap& map, const DataSet& set, qsizetype row, int first, int second,
                  const ImportContext& context)
{
    switch (map.conv) {
    case Conv::Value: {
        if (set.isNull(row, first))
            return Converted::null();
        const FieldType type = set.column(first).type;
        if (IsTextType(type))
            return Converted::borrowed(set.textView(row, first));
        if (type == FieldType::Int32 || type == FieldType::Int64 || type == FieldType::Boolean)
            return Converted::whole(set.integerAt(row, first));
        if (type == FieldType::Date)
            return Converted::owned(DateDmyText(set.dateAt(row, first)));
        if (type == FieldType::DateTime)
            return Converted::owned(
                set.dateTimeAt(row, first).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        return Converted::number(set.doubleAt(row, first));
    }
    case Conv::Text:
        return Cut(FieldText(set, row, first), map.width, false);
    case Conv::TrimmedText:
        return Cut(FieldText(set, row, first), map.width, true);
    case Conv::Number:
        return Converted::number(set.field(row, first).asDouble());
    case Conv::Integer:
        return Converted::whole(set.field(row, first).asInt64());
    case Conv::DateDmy:
    case Conv::DateYmd: {
        const QDate date = set.field(row, first).asDate();
        if (!date.isValid())
            return Converted::null();
        return Converted::owned(map.conv == Conv::DateDmy ? DateDmyText(date) : DateYmdText(date));
    }
    case Conv::Code:
        return Converted::owned(CodeText(set.field(row, first).asInt64(), map.digits));
    case Conv::CodeOrNull: {
        const FieldRef field = set.field(row, first);
        if (field.asString().trimmed().isEmpty())
            return Converted::null();
        return Converted::owned(CodeText(field.asInt64(), map.digits));
    }
    case Conv::CodeName: {
        const QString text = CodeText(set.field(row, first).asInt64(), map.digits) + QLatin1Char('-') +
                             set.field(row, second).asString().trimmed();
        return Converted::owned(LeftText(text, map.width));
    }
    case Conv::Constant:
        return Converted::fromVariant(map.constant);
    case Conv::RowNumber:
        return Converted::whole(context.rowNumber);
    case Conv::Custom:
        return Converted::fromVariant(map.custom(CustomArgs{set, row, first, second, context}));
    }
    return Converted::null();
}

bool ReadsField(Conv conv)
{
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
    map.optional = true;
    return map;
}

QString LeftText(QStringView text, int width)
{
    return (width > 0 && text.size() > width ? text.first(width) : text).toString();
}

QString CodeText(qint64 value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

QString DateDmyText(QDate date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString DateYmdText(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

MappedWrite::MappedWrite(store::Database& db, const TableWrite& write, const DataSet& set) : m_set(set)
{
    for (const ColumnMap& map : write.columns)
        if (addBound(map))
            m_columns << map.column;
    QStringList keys;
    for (const ColumnMap& map : write.keys)
        if (addBound(map))
            keys << map.column + QStringLiteral(" = ?");
    QString sql;
    switch (write.kind) {
    case TableWrite::Kind::Insert:
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(write.table, m_columns.join(QLatin1Char(',')),
                       QStringList(m_columns.size(), QStringLiteral("?")).join(QLatin1Char(',')));
        break;
    case TableWrite::Kind::Update: {
        QStringList sets;
        for (const QString& column : std::as_const(m_columns))
            sets << column + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(write.table, sets.join(QStringLiteral(", ")), keys.join(QStringLiteral(" AND ")));
        break;
    }
    case TableWrite::Kind::Delete:
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(write.table, keys.join(QStringLiteral(" AND ")));
        break;
    }
    m_statement = db.prepare(sql);
}

bool MappedWrite::addBound(const ColumnMap& map)
{
    int first = -1;
    int second = -1;
    if (ReadsField(map.conv) && !map.field.isEmpty()) {
        first = m_set.findColumn(map.field);
        if (first < 0 && map.optional)
            return false;
        first = m_set.columnIndex(map.field); // throws naming the missing field
    }
    if (!map.field2.isEmpty())
        second = m_set.columnIndex(map.field2);
    m_bound.push_back({&map, first, second});
    return true;
}

void MappedWrite::bindValue(int parameter, const Bound& bound, qsizetype row, const ImportContext& context)
{
    sqlite3_stmt* stmt = m_statement.handle();
    const Converted value = Convert(*bound.map, m_set, row, bound.first, bound.second, context);
    int rc = SQLITE_OK;
    switch (value.kind) {
    case Converted::Kind::Null:
        rc = sqlite3_bind_null(stmt, parameter);
        break;
    case Converted::Kind::Text:
        // An empty text is stored as NULL, as everywhere in the program.
        if (value.text().isEmpty())
            rc = sqlite3_bind_null(stmt, parameter);
        else
            rc = sqlite3_bind_text16(stmt, parameter, value.text().utf16(), int(value.text().size() * 2),
                                     SQLITE_TRANSIENT);
        break;
    case Converted::Kind::Real:
        // A whole number binds as an integer, so that text columns holding codes read "12", not "12.0".
        if (std::trunc(value.real) == value.real && std::abs(value.real) < 9.0e15)
            rc = sqlite3_bind_int64(stmt, parameter, qint64(value.real));
        else
            rc = sqlite3_bind_double(stmt, parameter, value.real);
        break;
    case Converted::Kind::Integer:
        rc = sqlite3_bind_int64(stmt, parameter, value.integer);
        break;
    }
    if (rc != SQLITE_OK)
        throw store::DbError(QString::fromUtf8(sqlite3_errstr(rc)), rc);
}

void MappedWrite::write(qsizetype row, const ImportContext& context)
{
    for (size_t i = 0; i < m_bound.size(); ++i)
        bindValue(int(i) + 1, m_bound[i], row, context);
    m_statement.execute();
}

qsizetype LoadRows(store::Database& db, const TableWrite& write, const DataSet& set, ImportContext context,
                   const RowProgress& progress, const RowFilter& filter)
{
    if (set.isEmpty())
        return 0;
    MappedWrite statement(db, write, set);
    qsizetype written = 0;
    for (qsizetype row = 0; row < set.rowCount(); ++row) {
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

QVariant MappedValue(const ColumnMap& map, const DataSet& set, qsizetype row, const ImportContext& context)
{
    const int first = ReadsField(map.conv) && !map.field.isEmpty() ? set.columnIndex(map.field) : -1;
    const int second = map.field2.isEmpty() ? -1 : set.columnIndex(map.field2);
    const Converted value = Convert(map, set, row, first, second, context);
    switch (value.kind) {
    case Converted::Kind::Null:
        return {};
    case Converted::Kind::Text:
        return value.text().isEmpty() ? QVariant() : QVariant(value.text().toString());
    case Converted::Kind::Real:
        return value.real;
    case Converted::Kind::Integer:
        return value.integer;
    }
    return {};
}

} // namespace datasync
