/*
 * Checks that the condition and ordering texts the program sends are parsed against a fixed column
 * table into parameterized SQL, and that any other text throws ConditionError. ParseCondition
 * replaces each literal with a numbered :F placeholder and keeps its value apart. It also maps
 * each listed bare name to its qualified column. ParseOrdering maps listed names, with an optional
 * direction, the same way. Every test shares the one table that Columns() builds.
 */
#include "ConditionFilter.h"

#include "common/SqlText.h"

#include <gtest/gtest.h>

using namespace salesserver;

namespace {

// Built once on first use and shared by every test. It maps the bare names the program writes to
// the qualified columns the SQL receives. The tests below show that names written with the AGRP
// prefix are accepted, while C.CL_RAZAO is refused.
const FilterColumns& Columns()
{
    static const FilterColumns columns{QStringLiteral("AGRP"),
                                       {{"CL_RAZAO", "C.CL_RAZAO"},
                                        {"CL_SEQCLI", "C.CL_SEQCLI"},
                                        {"CL_ESTADO", "C.CL_ESTADO"},
                                        {"AG_VENDEDOR", "AGRP.AG_VENDEDOR"},
                                        {"AG_DATA_BUSCA", "AGRP.AG_DATA_BUSCA"}}};
    return columns;
}

// One accepted input: the text given, the SQL expected back, and the bound values in placeholder
// order.
struct Accepted
{
    QString text;
    QString sql;
    QVariantList values;
};

} // namespace

TEST(ConditionFilter, ConditionsTheProgramBuildsBecomeBoundSql)
{
    // BuildWordsFilter is the program's own builder. It gives one LIKE term per word, so this
    // two-word phrase expects :F1 and :F2, each value wrapped in %.
    const QString words = BuildWordsFilter(QStringLiteral("CL_RAZAO"), QStringLiteral("AUTO D'OESTE"));
    // The cases are: an empty text (empty SQL, no values), a literal turned into a placeholder,
    // the words filter, a leading WHERE dropped with the number bound as a double, and lower-case
    // names and OR turned into the qualified upper-case form.
    const std::vector<Accepted> cases{
        {QString(), QString(), {}},
        {QStringLiteral("(CL_SEQCLI IS NOT NULL) AND (CL_ESTADO = 'SP')"),
         QStringLiteral("(C.CL_SEQCLI IS NOT NULL) AND (C.CL_ESTADO = :F1)"),
         {QStringLiteral("SP")}},
        {QStringLiteral("(CL_SEQCLI IS NOT NULL) AND ") + words,
         QStringLiteral("(C.CL_SEQCLI IS NOT NULL) AND ((C.CL_RAZAO LIKE :F1) AND (C.CL_RAZAO LIKE :F2))"),
         {QStringLiteral("%AUTO%"), QStringLiteral("%D'OESTE%")}},
        {QStringLiteral(
             "WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_DATA_BUSCA BETWEEN '20260101' AND '20260305')"),
         QStringLiteral("AGRP.AG_VENDEDOR = :F1 AND (AGRP.AG_DATA_BUSCA BETWEEN :F2 AND :F3)"),
         {1.0, QStringLiteral("20260101"), QStringLiteral("20260305")}},
        {QStringLiteral("ag_data_busca <= '20260305' or CL_ESTADO >= 'RJ'"),
         QStringLiteral("AGRP.AG_DATA_BUSCA <= :F1 OR C.CL_ESTADO >= :F2"),
         {QStringLiteral("20260305"), QStringLiteral("RJ")}},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const SqlFilter filter = ParseCondition(c.text, Columns());
        EXPECT_EQ(filter.sql, c.sql);
        // ASSERT rather than EXPECT, so the loop below never indexes past the values the parser
        // returned.
        ASSERT_EQ(filter.values.size(), c.values.size());
        for (int i = 0; i < c.values.size(); ++i) {
            // Placeholders are numbered from :F1 in the order their literals appear in the text.
            EXPECT_EQ(filter.values[i].first, QStringLiteral(":F%1").arg(i + 1));
            EXPECT_EQ(filter.values[i].second, c.values[i]);
        }
    }
}

TEST(ConditionFilter, AnythingOutsideTheGrammarIsRefused)
{
    // Each text breaks the grammar in one way: a statement separator, a comment, a subquery, an
    // unlisted column, a qualified C. name, a function call, an unclosed string, column against
    // column, LIKE with a number, no column at all, UNION, an unbalanced parenthesis, a trailing
    // AND, and IS NOT before a literal.
    const QStringList refused{
        QStringLiteral("(CL_SEQCLI IS NOT NULL); DROP TABLE CLIENTE"),
        QStringLiteral("CL_RAZAO = 'X'; DELETE FROM CLIENTE --"),
        QStringLiteral("CL_RAZAO = 'X' -- comentário"),
        QStringLiteral("CL_SEQCLI IN (SELECT CL_SEQCLI FROM CLIENTE)"),
        QStringLiteral("CL_SEQCLI = (SELECT MAX(CL_SEQCLI) FROM CLIENTE)"),
        QStringLiteral("CL_SENHA = '1'"),
        QStringLiteral("C.CL_RAZAO = 'X'"),
        QStringLiteral("LOWER(CL_RAZAO) = 'x'"),
        QStringLiteral("CL_RAZAO = 'sem fim"),
        QStringLiteral("CL_RAZAO = CL_ESTADO"),
        QStringLiteral("CL_RAZAO LIKE 1"),
        QStringLiteral("1 = 1"),
        QStringLiteral("CL_RAZAO = 'A' UNION SELECT * FROM VENDEDOR"),
        QStringLiteral("(CL_RAZAO = 'A'"),
        QStringLiteral("CL_RAZAO = 'A' AND"),
        QStringLiteral("CL_RAZAO IS NOT 'A'"),
    };
    for (const QString& text : refused) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(ParseCondition(text, Columns()), ConditionError);
    }
}

TEST(ConditionFilter, QuotesAndPercentSignsStayInsideTheBoundValue)
{
    // A doubled quote inside a literal becomes one quote in the value, and % and _ stay as
    // written, so the SQL holds only placeholders. For example, 'O''BRIEN' is bound as O'BRIEN.
    const SqlFilter filter = ParseCondition(
        QStringLiteral("CL_RAZAO LIKE '%O''BRIEN_100%' OR CL_RAZAO = ''';DROP TABLE X;--'"), Columns());
    EXPECT_EQ(filter.sql, QStringLiteral("C.CL_RAZAO LIKE :F1 OR C.CL_RAZAO = :F2"));
    EXPECT_EQ(filter.values[0].second.toString(), QStringLiteral("%O'BRIEN_100%"));
    EXPECT_EQ(filter.values[1].second.toString(), QStringLiteral("';DROP TABLE X;--"));
}

TEST(ConditionFilter, NestingIsLimited)
{
    // Twenty levels of parentheses parse and forty throw, so the depth limit lies between the two;
    // the exact limit is not pinned here.
    EXPECT_NO_THROW(ParseCondition(QString(20, u'(') + QStringLiteral("CL_ESTADO = 'SP'") + QString(20, u')'),
                                   Columns()));
    EXPECT_THROW(
        ParseCondition(QString(40, u'(') + QStringLiteral("CL_ESTADO = 'SP'") + QString(40, u')'), Columns()),
        ConditionError);
}

TEST(ConditionFilter, OrderingNamesListedColumnsOnly)
{
    // A leading ORDER BY is dropped, qualified and bare names both map to their columns, and DESC
    // is kept after a name. An empty text gives an empty ordering, not an error.
    EXPECT_EQ(ParseOrdering(QStringLiteral(" ORDER BY AGRP.AG_DATA_BUSCA"), Columns()),
              QStringLiteral("AGRP.AG_DATA_BUSCA"));
    EXPECT_EQ(ParseOrdering(QStringLiteral("CL_RAZAO DESC, CL_SEQCLI"), Columns()),
              QStringLiteral("C.CL_RAZAO DESC, C.CL_SEQCLI"));
    EXPECT_TRUE(ParseOrdering(QString(), Columns()).isEmpty());
    // Refused: a column position, a second statement, a function call, and a name outside the
    // table.
    for (const QString& text :
         {QStringLiteral("ORDER BY 1"), QStringLiteral("ORDER BY CL_RAZAO; DROP TABLE X"),
          QStringLiteral("ORDER BY RANDOM()"), QStringLiteral("ORDER BY VD_SENHA")})
        EXPECT_THROW(ParseOrdering(text, Columns()), ConditionError) << text.toStdString();
}
