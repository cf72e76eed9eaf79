#pragma once

#include "store/Database.h"

#include <QByteArrayView>
#include <QVariant>
#include <functional>
#include <optional>

namespace store {

// The current row of a statement read by position as it is stored, for loops over the rows of a
// load that compare or keep values without making a QVariant of each.
enum class StoredType
{
    Integer,
    Real,
    Text,
    Blob,
    Null
};
StoredType ColumnType(const Statement& statement, int column);
qint64 ColumnInteger(const Statement& statement, int column); // NULL -> 0
double ColumnReal(const Statement& statement, int column);
// The bytes of a text or a blob, valid until the statement steps or resets.
QByteArrayView ColumnUtf8(const Statement& statement, int column);
QByteArrayView ColumnBlob(const Statement& statement, int column);
// The position of a named parameter (":NAME"), to bind it by position in a loop; throws DbError
// when the statement has none of that name.
int ParameterPosition(const Statement& statement, const QString& name);

// A function of one argument that the connection's statements may call by `name`. It gets the
// argument's UTF-8 text (nothing when the argument is not a text) and answers an integer, a double
// or a text, or an invalid QVariant for NULL. False when the connection refuses it.
using TextFunction = std::function<QVariant(std::optional<QByteArrayView> text)>;
bool DefineTextFunction(Database& db, const QString& name, TextFunction function);
// Takes the function back; while a statement that calls it runs, the connection keeps it to its end.
void RemoveFunction(Database& db, const QString& name);

} // namespace store
