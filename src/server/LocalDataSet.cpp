/*
 * Turns the rows of a local SQL query into a DataSet. Each column is named after the query's
 * column and typed from its declared SQL type, or from its value in the first row when no type is
 * declared. Every row is then copied, with null cells left unset.
 */
#include "server/LocalDataSet.h"

#include <QRegularExpression>

namespace {

struct ColumnType
{
    FieldType type;
    int size;
};

ColumnType TypeOfDeclaration(const QString& declared)
{
    const QString upper = declared.toUpper();
    // This is a prefix match, so INTEGER and INT both give Int32.
    if (upper.startsWith(QLatin1String("INT")))
        return {FieldType::Int32, 0};
    if (upper.startsWith(QLatin1String("REAL")) || upper.startsWith(QLatin1String("FLOAT")) ||
        upper.startsWith(QLatin1String("DOUBLE")) || upper.startsWith(QLatin1String("NUMERIC")))
        return {FieldType::Double, 0};
    // A width in parentheses becomes the text column's size: VARCHAR(40) gives 40, and TEXT with
    // no width gives 0.
    static const QRegularExpression width(QStringLiteral("\\((\\d+)\\)"));
    const QRegularExpressionMatch match = width.match(upper);
    return {FieldType::AnsiString, match.hasMatch() ? match.captured(1).toInt() : 0};
}

// A computed column has no declared type: it takes the kind of its value in the first row, so a
// computed number travels as a number.
ColumnType TypeOfValue(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::LongLong:
        return {FieldType::Int64, 0};
    case QMetaType::Double:
        return {FieldType::Double, 0};
    default:
        return {FieldType::AnsiString, 0};
    }
}

} // namespace

DataSet LocalDataSet(store::Database& db, const QString& name, const QString& sql,
                     const store::Params& params)
{
    store::Statement statement = db.prepare(sql);
    statement.bindAll(params);
    // The first step runs before the columns are built, so a computed column can be typed from row
    // one. That same row is then the first one copied below.
    bool hasRow = statement.step();
    DataSet set(name);
    for (int c = 0; c < statement.columnCount(); ++c) {
        const QString declared = statement.declaredType(c);
        const ColumnType type = !declared.isEmpty() ? TypeOfDeclaration(declared)
                                                    : TypeOfValue(hasRow ? statement.value(c) : QVariant());
        set.addColumn(statement.columnName(c), type.type, type.size);
    }
    for (; hasRow; hasRow = statement.step()) {
        const qsizetype row = set.appendRow();
        for (int c = 0; c < set.columnCount(); ++c) {
            const QVariant value = statement.value(c);
            // An invalid or null value is skipped, which leaves the cell as appendRow created it.
            if (value.isValid() && !value.isNull())
                set.set(row, c, value);
        }
    }
    return set;
}
