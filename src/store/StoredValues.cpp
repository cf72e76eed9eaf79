/*
 * Wraps SQLite's per-column readers and its bind-index lookup on a Statement's handle, and
 * registers one-argument scalar functions backed by std::function. The column readers map SQLite's
 * storage classes to StoredType and return views into the statement's own buffers rather than
 * copies. A registered function is a heap copy owned by the connection. SQLite invokes it through
 * a C callback that passes the first argument in and converts the returned QVariant into an SQLite
 * result.
 */
#include "store/StoredValues.h"

#include <sqlite3.h>

namespace store {

StoredType ColumnType(const Statement& statement, int column)
{
    // Every other code, SQLITE_NULL included, maps to Null.
    switch (sqlite3_column_type(statement.handle(), column)) {
    case SQLITE_INTEGER:
        return StoredType::Integer;
    case SQLITE_FLOAT:
        return StoredType::Real;
    case SQLITE_TEXT:
        return StoredType::Text;
    case SQLITE_BLOB:
        return StoredType::Blob;
    default:
        return StoredType::Null;
    }
}

qint64 ColumnInteger(const Statement& statement, int column)
{
    return sqlite3_column_int64(statement.handle(), column);
}

double ColumnReal(const Statement& statement, int column)
{
    return sqlite3_column_double(statement.handle(), column);
}

QByteArrayView ColumnUtf8(const Statement& statement, int column)
{
    // The text is fetched before the byte count so that the count matches the UTF-8 form after any
    // conversion.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), column));
    return QByteArrayView(text, sqlite3_column_bytes(statement.handle(), column));
}

QByteArrayView ColumnBlob(const Statement& statement, int column)
{
    // A zero-length blob gives a null pointer with size 0, which is an empty view.
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement.handle(), column));
    return QByteArrayView(bytes, sqlite3_column_bytes(statement.handle(), column));
}

int ParameterPosition(const Statement& statement, const QString& name)
{
    // A statement without a handle takes the same error path as an unknown name, with code
    // SQLITE_RANGE.
    const int position =
        statement.handle() ? sqlite3_bind_parameter_index(statement.handle(), name.toUtf8().constData()) : 0;
    if (position == 0)
        throw DbError(QStringLiteral("parâmetro inexistente: %1").arg(name), SQLITE_RANGE);
    return position;
}

namespace {

void CallTextFunction(sqlite3_context* context, int, sqlite3_value** arguments)
{
    const auto& function = *static_cast<const TextFunction*>(sqlite3_user_data(context));
    std::optional<QByteArrayView> text;
    // Integers, reals, blobs and NULL reach the function as nullopt; they are not converted to
    // text.
    if (sqlite3_value_type(arguments[0]) == SQLITE_TEXT)
        text = QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(arguments[0])),
                              sqlite3_value_bytes(arguments[0]));
    const QVariant result = function(text);
    // Int and LongLong become 64-bit integers, Double stays a real, an invalid variant becomes
    // NULL, and any other type, such as bool or QString, is sent as its toString() text.
    switch (result.typeId()) {
    case QMetaType::UnknownType:
        sqlite3_result_null(context);
        break;
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_result_int64(context, result.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_result_double(context, result.toDouble());
        break;
    default: {
        const QByteArray utf8 = result.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this block
        // ends.
        sqlite3_result_text(context, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

void DeleteTextFunction(void* function)
{
    delete static_cast<TextFunction*>(function);
}

} // namespace

bool DefineTextFunction(Database& db, const QString& name, TextFunction function)
{
    // The connection owns the copy and frees it when the function is taken back, replaced or the
    // connection closes; on failure it frees it at once.
    return sqlite3_create_function_v2(db.handle(), name.toUtf8().constData(), 1, SQLITE_UTF8,
                                      new TextFunction(std::move(function)), &CallTextFunction, nullptr,
                                      nullptr, &DeleteTextFunction) == SQLITE_OK;
}

void RemoveFunction(Database& db, const QString& name)
{
    // Registering null callbacks under the same name and a single argument deletes that function
    // from the connection.
    sqlite3_create_function_v2(db.handle(), name.toUtf8().constData(), 1, SQLITE_UTF8, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
}

} // namespace store
