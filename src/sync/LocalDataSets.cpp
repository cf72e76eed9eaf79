/*
 * Runs a SQL query on the local database and copies its result into a named DataSet, typing each
 * column from its declared type and appending every row while leaving null cells unset.
 */
#include "sync/LocalDataSets.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace datasync {

namespace {

struct ColumnType
{
    FieldType type;
    int size;
};

// Maps a declared type by prefix: INT gives Int32; REAL, FLOAT, DOUBLE or NUMERIC give Double;
// anything else is AnsiString sized by the first parenthesised number, so "VARCHAR(60)" gives 60
// and "TEXT" gives 0.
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

DataSet LocalDataSet(store::Database& db, const QString& name, const QString& sql,
                     const store::Params& params)
{
    store::Statement statement = db.prepare(sql);
    statement.bindAll(params);
    sqlite3_stmt* handle = statement.handle();
    DataSet set(name);
    std::vector<ColumnType> types;
    for (int c = 0; c < statement.columnCount(); ++c) {
        // Null for a column with no declared type, such as an expression, which then becomes an
        // AnsiString of size 0.
        const char* declared = sqlite3_column_decltype(handle, c);
        types.push_back(TypeOfDeclaration(declared ? QString::fromUtf8(declared) : QString()));
        set.addColumn(statement.columnName(c), types.back().type, types.back().size);
    }
    while (statement.step()) {
        const qsizetype row = set.appendRow();
        for (int c = 0; c < set.columnCount(); ++c) {
            const QVariant value = statement.value(c);
            // Null or invalid values are not written to the new row.
            if (value.isValid() && !value.isNull())
                set.set(row, c, value);
        }
    }
    return set;
}

} // namespace datasync
