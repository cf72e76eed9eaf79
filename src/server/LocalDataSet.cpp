#include "server/LocalDataSet.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace {

struct ColumnType
{
    FieldType type;
    int size;
};

ColumnType TypeOfDeclaration(const QString& declared)
{
    const QString upper = declared.toUpper();
    if (upper.startsWith(QLatin1String("INT")))
        return {FieldType::Int32, 0};
    if (upper.startsWith(QLatin1String("REAL")) || upper.startsWith(QLatin1String("FLOAT")) ||
        upper.startsWith(QLatin1String("DOUBLE")) || upper.startsWith(QLatin1String("NUMERIC")))
        return {FieldType::Double, 0};
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    const QRegularExpressionMatch match = width.match(upper);
    return {FieldType::AnsiString, match.hasMatch() ? match.captured(1).toInt() : 0};
}

} // namespace

// A computed column has no declared type: it takes the kind of its value in the first row, so a
// computed number travels as a number.
static ColumnType TypeOfValue(sqlite3_stmt* handle, int column, bool hasRow)
{
    switch (hasRow ? sqlite3_column_type(handle, column) : SQLITE_NULL) {
    case SQLITE_INTEGER:
        return {FieldType::Int64, 0};
    case SQLITE_FLOAT:
        return {FieldType::Double, 0};
    default:
        return {FieldType::AnsiString, 0};
    }
}

DataSet LocalDataSet(store::Database& db, const QString& name, const QString& sql,
                     const store::Params& params)
{
    store::Statement statement = db.prepare(sql);
    statement.bindAll(params);
    sqlite3_stmt* handle = statement.handle();
    bool hasRow = statement.step();
    DataSet set(name);
    for (int c = 0; c < statement.columnCount(); ++c) {
        const char* declared = sqlite3_column_decltype(handle, c);
        const ColumnType type =
            declared ? TypeOfDeclaration(QString::fromUtf8(declared)) : TypeOfValue(handle, c, hasRow);
        set.addColumn(statement.columnName(c), type.type, type.size);
    }
    for (; hasRow; hasRow = statement.step()) {
        const qsizetype row = set.appendRow();
        for (int c = 0; c < set.columnCount(); ++c) {
            const QVariant value = statement.value(c);
            if (value.isValid() && !value.isNull())
                set.set(row, c, value);
        }
    }
    return set;
}
