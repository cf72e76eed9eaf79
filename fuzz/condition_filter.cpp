// The server's condition grammar: any text is refused with ConditionError or becomes a filter
// whose SQL the engine accepts, with every value bound (a text can never become SQL).
#include "ConditionFilter.h"

#include <cstdint>
#include <cstdlib>
#include <sqlite3.h>

using namespace salesserver;

namespace {

// The column names a condition may use, mapped to the qualified columns of the query in
// RequireValidSql: AGRP for the agenda table and C for the customer table.
const FilterColumns& Columns()
{
    static const FilterColumns columns{QStringLiteral("AGRP"),
                                       {{"AG_ID", "AGRP.AG_ID"},
                                        {"AG_STATUS", "AGRP.AG_STATUS"},
                                        {"AG_VENDEDOR", "AGRP.AG_VENDEDOR"},
                                        {"AG_DATA_BUSCA", "AGRP.AG_DATA_BUSCA"},
                                        {"AG_MENSAGEM", "AGRP.AG_MENSAGEM"},
                                        {"CL_RAZAO", "C.CL_RAZAO"},
                                        {"CL_SEQCLI", "C.CL_SEQCLI"},
                                        {"CL_ESTADO", "C.CL_ESTADO"}}};
    return columns;
}

sqlite3* Engine()
{
    // One in-memory database, created on the first call and shared by every input; empty tables
    // are enough, since statements are only prepared and never run.
    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(
            handle,
            "CREATE TABLE AGENDA (AG_ID INTEGER, AG_STATUS TEXT, AG_VENDEDOR INTEGER, AG_DATA_BUSCA TEXT, "
            "AG_MENSAGEM TEXT, AG_CODCLI INTEGER); CREATE TABLE CLIENTE (CL_SEQCLI INTEGER, CL_RAZAO TEXT, "
            "CL_ESTADO TEXT);",
            nullptr, nullptr, nullptr);
        return handle;
    }();
    return db;
}

// The statement the server would run must compile, with exactly the filter's values as parameters.
void RequireValidSql(const QString& where, const QString& ordering, int values)
{
    // The filter is wrapped in parentheses after "1 = 1", so an OR inside it cannot escape the
    // AND; an empty ordering falls back to AGRP.AG_ID.
    const QByteArray sql =
        QStringLiteral("SELECT AGRP.*, C.CL_RAZAO FROM AGENDA AGRP LEFT JOIN CLIENTE C ON C.CL_SEQCLI = "
                       "AGRP.AG_CODCLI WHERE 1 = 1%1 ORDER BY %2")
            .arg(where.isEmpty() ? QString() : QStringLiteral(" AND (") + where + QLatin1Char(')'),
                 ordering.isEmpty() ? QStringLiteral("AGRP.AG_ID") : ordering)
            .toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // Aborts when the SQL fails to compile, compiles to nothing, leaves a second statement in the
    // tail, or has a parameter count different from the bound values, which is how a value written
    // into the SQL text would show.
    if (sqlite3_prepare_v2(Engine(), sql.constData(), int(sql.size()), &statement, &tail) != SQLITE_OK ||
        !statement || (tail && *tail) || sqlite3_bind_parameter_count(statement) != values)
        std::abort();
    sqlite3_finalize(statement);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Any bytes are read as UTF-8, so invalid sequences become replacement characters rather than
    // errors.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        // The same text is tried first as a condition and then as an ordering; a ConditionError is
        // an accepted refusal, and any other exception escapes to the fuzzer.
        const SqlFilter filter = ParseCondition(text, Columns());
        RequireValidSql(filter.sql, {}, int(filter.values.size()));
    } catch (const ConditionError&) {
    }
    try {
        // An ordering must bind no values.
        RequireValidSql({}, ParseOrdering(text, Columns()), 0);
    } catch (const ConditionError&) {
    }
    return 0;
}
