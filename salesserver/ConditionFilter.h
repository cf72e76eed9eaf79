#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <stdexcept>
#include <vector>

namespace salesserver {

// A condition or ordering text that does not follow the accepted grammar.
class ConditionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The columns a search may name: the name the program writes (optionally after the alias) and the
// SQL expression it stands for in the server's own query.
struct FilterColumn
{
    const char* name;
    const char* expression;
};

struct FilterColumns
{
    QString alias; // an optional qualifier the program writes before a column ("AGRP"); may be empty
    std::vector<FilterColumn> columns;
};

// A parsed condition: SQL text whose values are the named parameters :F1, :F2, ... of `values`.
struct SqlFilter
{
    QString sql;
    QList<QPair<QString, QVariant>> values;
};

// Parses the small condition grammar the program builds and never passes the received text on:
//   condition := ["WHERE"] or-expr
//   or-expr   := and-expr {"OR" and-expr}
//   and-expr  := factor {"AND" factor}
//   factor    := "(" or-expr ")" | column op literal | column "LIKE" text
//              | column "IS" ["NOT"] "NULL" | column "BETWEEN" literal "AND" literal
//   op        := "=" | "<>" | "<" | ">" | "<=" | ">="
//   literal   := 'text with '' for a quote' | number
// Columns must be listed in `columns`; anything else throws ConditionError with a Portuguese message.
// An empty condition gives an empty SqlFilter.
SqlFilter ParseCondition(const QString& text, const FilterColumns& columns);

// Parses an ordering text: ["ORDER" "BY"] column ["ASC"|"DESC"] {"," column ["ASC"|"DESC"]}.
// Returns the SQL list without the ORDER BY words; empty text gives an empty result.
QString ParseOrdering(const QString& text, const FilterColumns& columns);

} // namespace salesserver
