#pragma once

#include "DataSetContainer.h"

// Text forms of field values shared by the container's reader and writer.
namespace fieldtext {

bool isIntegerType(FieldType type);
bool isFloatType(FieldType type);
// "yyyymmdd" (the wire form) or "dd/mm/yyyy"; invalid when neither.
QDate parseDate(QStringView text);
QDate parseDate(QByteArrayView text);
// "yyyymmddThhnnss" with optional milliseconds "zzz"; a date alone is midnight.
QDateTime parseDateTime(QStringView text);
QDateTime parseDateTime(QByteArrayView text);
void appendPadded(QByteArray& out, int value, int width);
void appendWireDate(QByteArray& out, QDate date);
bool parseDouble(QStringView text, double* value);
bool parseDouble(QByteArrayView text, double* value);
bool parseBool(QStringView text, bool* value);
bool parseBool(QByteArrayView text, bool* value);
QString numberText(double value);
[[noreturn]] void malformed(const QString& detail);

} // namespace fieldtext
