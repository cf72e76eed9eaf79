/*
 * Builds the record picker's search functions over customers and products, plus a customer name
 * lookup by code. find() turns the typed words into a WHERE clause over the table's display
 * expression, which is accent-blind for customers, and for customers also matches part of CODIGO.
 * It selects the code and display text, ordered by the display text. A failed query is logged and
 * returned in LookupRows.error, never thrown, so the picker stays usable.
 */
#include "store/RecordLookups.h"

#include "common/SqlText.h"
#include "store/CustomerQueries.h"
#include "store/Database.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLookup, "rep.store.lookup")

namespace store {

namespace {

const char* const kCustomerDisplay = "ESTADO || '- '||RAZAO|| ' ('||COALESCE(CNPJ,COALESCE(CPF,''))||')'";
const char* const kProductDisplay = "TB_PRODUTO.DESCRICAO || ' ' || TB_PRODUTO.APLICACAO";

// The typed text as a pattern that finds it literally inside a code.
QString literalContains(const QString& text)
{
    // The backslash is escaped first, so the backslashes added for % and _ are not doubled again:
    // "10%" becomes "%10\%%", which matches codes containing "10%" under ESCAPE '\'.
    QString escaped = text;
    escaped.replace('\\', QStringLiteral("\\\\"))
        .replace('%', QStringLiteral("\\%"))
        .replace('_', QStringLiteral("\\_"));
    return '%' + escaped + '%';
}

struct Table
{
    QString name;
    QString display;
    bool accentBlind = false; // words typed without accents find accented names
    bool codeSearched = true; // part of the code finds the record too
};

LookupRows find(Database& db, const Table& table, const QString& typed)
{
    const QString words = typed.trimmed();
    // When only blanks are typed, every record whose display text is not null is listed.
    QString where = QStringLiteral("(%1 IS NOT NULL)").arg(table.display);
    Params params;
    if (!words.isEmpty()) {
        where = table.accentBlind ? AccentBlindWordsFilter(table.display, words)
                                  : BuildWordsFilter(table.display, words);
        if (table.codeSearched) {
            where += QStringLiteral(" OR (CODIGO LIKE :CODIGO ESCAPE '\\')");
            params.append({QStringLiteral(":CODIGO"), literalContains(words)});
        }
    }
    const QString sql = QStringLiteral("SELECT CODIGO as Codigo,%1 as Nome\nFROM %2\nWHERE %3\nORDER BY %1")
                            .arg(table.display, table.name, where);
    LookupRows found;
    try {
        // Called before the select whenever the accent-blind filter is used.
        if (table.accentBlind)
            UseAccentFolding(db);
        const Rows rows = db.select(sql, params);
        for (const QVariantList& row : rows.rows)
            found.rows.append({row.value(0), row.value(1).isValid() ? row.value(1).toString() : QString()});
    } catch (const DbError& e) {
        qCWarning(lcLookup) << "record lookup failed:" << e.what();
        found.error = e.message();
    }
    return found;
}

RecordLookup lookupOver(Database& db, Table table, bool numericCodes)
{
    // The Table is moved into the lambda, but db is captured by reference.
    return {.find = [&db, table = std::move(table)](const QString& typed) { return find(db, table, typed); },
            .numericCodes = numericCodes};
}

} // namespace

RecordLookup CustomerRecords(Database& db)
{
    return lookupOver(db,
                      {.name = QStringLiteral("TB_CLIENTE"),
                       .display = QString::fromLatin1(kCustomerDisplay),
                       .accentBlind = true},
                      true);
}

RecordLookup ProductRecords(Database& db)
{
    return lookupOver(db,
                      {.name = QStringLiteral("TB_PRODUTO"),
                       .display = QString::fromLatin1(kProductDisplay),
                       .codeSearched = false},
                      false);
}

std::optional<QString> CustomerName(Database& db, const QString& code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    // The code is trimmed before CustomerCodeText, so surrounding blanks never reach the query.
    const Rows rows = SelectCustomer(db, CustomerCodeText(code.trimmed()));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.text(0, QStringLiteral("RAZAO"));
}

NameLookup CustomerNames(Database& db)
{
    return [&db](const QString& code) { return CustomerName(db, code); };
}

} // namespace store
