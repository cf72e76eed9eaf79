/*
 * Checks the SQL text builders: quoting, the word filter for typed searches, and the filter that
 * compares a column with some characters removed. Besides comparing the built text, the conditions
 * are run against a small in-memory SQLite table through Products, which shows they are valid SQL
 * and select the expected rows. Products fills the table in its constructor and returns matching
 * names from where.
 */
#include "common/SqlText.h"

#include "QtPrinters.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

namespace {

// An in-memory table of product names: shows that the built conditions are valid SQL
// and select the rows they should.
class Products
{
public:
    // Six rows are inserted with names and codes that contain apostrophes, percent signs,
    // underscores and code separators for the filters to handle.
    Products()
    {
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
        m_db.reset(raw);
        exec("CREATE TABLE P (NOME TEXT, COD TEXT)");
        const char* rows[][2] = {
            {"PASTILHA DE FREIO", "AB-12.3"}, {"DISCO DE FREIO", "AB123"}, {"O'RING 10%", "X/9"},
            {"FILTRO_OLEO", "F-1"},           {"FILTRO AR", "F1"},         {"BOMBA D'AGUA", "B.7"},
        };
        for (const auto& row : rows) {
            sqlite3_stmt* stmt = nullptr;
            sqlite3_prepare_v2(m_db.get(), "INSERT INTO P VALUES (?, ?)", -1, &stmt, nullptr);
            // SQLITE_TRANSIENT makes SQLite copy the text before the bind returns.
            sqlite3_bind_text(stmt, 1, row[0], -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt, 2, row[1], -1, SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE);
            sqlite3_finalize(stmt);
        }
    }

    // Names of the rows matching the condition, in insertion order.
    QStringList where(const QString& condition)
    {
        sqlite3_stmt* stmt = nullptr;
        // Ordering by rowid gives the names in insertion order, so results can be compared as
        // lists.
        const QByteArray sql = ("SELECT NOME FROM P WHERE " + condition + " ORDER BY rowid").toUtf8();
        // An invalid condition is recorded as a test failure and yields an empty list instead of
        // stopping the run.
        if (sqlite3_prepare_v2(m_db.get(), sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(m_db.get()) << " in " << sql.constData();
            return {};
        }
        QStringList names;
        while (sqlite3_step(stmt) == SQLITE_ROW)
            names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        return names;
    }

private:
    void exec(const char* sql)
    {
        EXPECT_EQ(sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // The deleter lets unique_ptr close the database when Products is destroyed.
    struct Close
    {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    std::unique_ptr<sqlite3, Close> m_db;
};

} // namespace

TEST(SqlText, QuoteSqlDoublesSingleQuotes)
{
    EXPECT_EQ(QuoteSql("abc"), QString("'abc'"));
    EXPECT_EQ(QuoteSql("D'AGUA"), QString("'D''AGUA'"));
    EXPECT_EQ(QuoteSql("''"), QString("''''''"));
    EXPECT_EQ(QuoteSql(""), QString("''"));
    // Only single quotes are doubled; LIKE wildcards pass through unchanged.
    EXPECT_EQ(QuoteSql("10%_x"), QString("'10%_x'"));
}

TEST(SqlText, BuildWordsFilterText)
{
    // Blank input builds no condition; otherwise each space-separated word becomes its own %word%
    // test joined with AND, while a typed '%' makes the whole text one pattern used as typed; '_'
    // does not trigger that.
    const struct
    {
        const char* typed;
        const char* condition;
    } cases[] = {
        {"", ""},
        {"   ", ""},
        {"freio", "((NOME LIKE '%freio%'))"},
        {"disco  freio", "((NOME LIKE '%disco%') AND (NOME LIKE '%freio%'))"},
        {"d'agua", "((NOME LIKE '%d''agua%'))"},
        {"fil%o", "(NOME LIKE 'fil%o')"},
        {"o'r% x", "(NOME LIKE 'o''r% x')"},
        {"_OLEO", "((NOME LIKE '%_OLEO%'))"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildWordsFilter("NOME", c.typed), QString(c.condition)) << c.typed;
}

TEST(SqlText, BuildWordsFilterSelectsTheRightRows)
{
    Products db;
    const struct
    {
        const char* typed;
        QStringList names;
    } cases[] = {
        {"freio", {"PASTILHA DE FREIO", "DISCO DE FREIO"}},
        {"de disco", {"DISCO DE FREIO"}},
        {"d'agua", {"BOMBA D'AGUA"}},
        {"'", {"O'RING 10%", "BOMBA D'AGUA"}},
        {"' or 1=1 --", {}},                                 // an injection attempt stays a text
        {"%freio", {"PASTILHA DE FREIO", "DISCO DE FREIO"}}, // typed '%' makes it one pattern
        {"filtro_", {"FILTRO_OLEO", "FILTRO AR"}},           // '_' is the one-character wildcard
        {"o'r%10%", {"O'RING 10%"}}, // the typed pattern is used as it is: begins with o'r
        {"10%", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db.where(BuildWordsFilter("NOME", c.typed)), c.names) << c.typed;
}

TEST(SqlText, BuildStrippedFilter)
{
    // With no characters to remove, the column is returned bare.
    EXPECT_EQ(BuildStrippedFilter("COD", "x", "", false), QString("COD"));
    EXPECT_EQ(BuildStrippedFilter("COD", "AB-12", ".-", false),
              QString("REPLACE(REPLACE(COD, '.', ''), '-', '')"));
    // When a condition is asked for, the same characters are removed from the typed text, which is
    // then wrapped in % wildcards.
    EXPECT_EQ(BuildStrippedFilter("COD", "AB-12", ".-", true),
              QString("(REPLACE(REPLACE(COD, '.', ''), '-', '')) LIKE '%AB12%'"));
    EXPECT_EQ(BuildStrippedFilter("COD", "a'b", "'", true), QString("(REPLACE(COD, '''', '')) LIKE '%ab%'"));

    Products db;
    // Removing separators turns both "AB-12.3" and "AB123" into AB123, which contains the stripped
    // search ab123.
    EXPECT_EQ(db.where(BuildStrippedFilter("COD", "ab.12-3", ".-/", true)),
              QStringList({"PASTILHA DE FREIO", "DISCO DE FREIO"}));
    EXPECT_EQ(db.where(BuildStrippedFilter("COD", "F1", "-", true)),
              QStringList({"FILTRO_OLEO", "FILTRO AR"}));
    EXPECT_EQ(db.where(BuildStrippedFilter("COD", "x9'", "/'", true)), QStringList({"O'RING 10%"}));
    // A lone '%' matches every row.
    EXPECT_EQ(db.where(BuildStrippedFilter("COD", "%", "", true)).size(), 6);
}
