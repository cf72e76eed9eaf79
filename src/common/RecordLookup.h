#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// A source of records for the record picker: the core runs the query (bound parameters, its own
// tables), the picker only shows what it hands back.
//
//   RecordLookup customers = store::CustomerRecords(db);
//   const LookupRows found = customers.find(QStringLiteral("SILVA AUTO"));
//   if (!found.error.isEmpty()) ... // shown by the caller, never thrown across
struct LookupRow
{
    QVariant code; // the record's key as stored
    QString name;  // the text shown and searched
};

struct LookupRows
{
    QList<LookupRow> rows;
    QString error; // the database's message when the query failed; the rows are then empty
};

struct RecordLookup
{
    // The records whose text holds the typed words (and, with codeSearched, whose code holds the
    // typed text), ordered by their text; every record when typed is blank.
    std::function<LookupRows(const QString& typed)> find;
    // Whether the key is a number the caller may take as one (customers, carriers), or a text code
    // (products).
    bool numericCodes = true;
};

// The name of one record by its code, for the code boxes: nothing when the code is unknown.
using NameLookup = std::function<std::optional<QString>(const QString& code)>;
