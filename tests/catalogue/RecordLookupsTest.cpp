/*
 * Checks the customer and product record lookups and the customer name lookups against a database
 * opened through CustomerFixture, with two products added by the fixture's constructor. The first
 * test runs a table of typed texts through `find` and compares the returned codes in order. The
 * second drops the product table and expects the failure as an error string. The third checks that
 * `CustomerName` and the reusable `CustomerNames` give the same answer for each typed code.
 */
#include "store/RecordLookups.h"

#include "CustomerFixture.h"
#include "store/Database.h"

#include <gtest/gtest.h>

namespace {

class RecordLookups : public ::testing::Test
{
protected:
    // `db` can take `fixture.open()` here only because `fixture` is declared before `db`, and
    // members are built in declaration order; swapping the two fields would open a database from
    // an unbuilt fixture.
    RecordLookups() : db(fixture.open())
    {
        db.run(
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO) VALUES ('00123', 'FILTRO DE AR', 'GOL')");
        // The code 'A_9' holds an underscore, so the cases below can check that a typed '_' is not
        // a wildcard when matched against a code.
        db.run(
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO) VALUES ('A_9', 'FILTRO DE OLEO', 'UNO')");
    }
    // Keeps the rows' order, so each comparison also checks the ordering `find` returns.
    static QStringList codes(const LookupRows& found)
    {
        QStringList result;
        for (const LookupRow& row : found.rows)
            result << row.code.toString();
        return result;
    }

    CustomerFixture fixture;
    store::Database db;
};

TEST_F(RecordLookups, FindRecordsByWordsAndCustomersByPartOfTheirCode)
{
    const RecordLookup customers = store::CustomerRecords(db);
    const RecordLookup products = store::ProductRecords(db);
    EXPECT_TRUE(customers.numericCodes);
    EXPECT_FALSE(products.numericCodes);
    const struct
    {
        // Bound to the locals above, which outlive the array.
        const RecordLookup& lookup;
        const char* typed;
        QStringList codes;
    } cases[] = {
        // Every record, ordered by the text shown ("SP- AUTO..." before "SP- CLIENTE...").
        {customers, "", {"000123", "000000", "000200", "000300"}},
        {customers, "   ", {"000123", "000000", "000200", "000300"}},
        {customers, "silva auto", {"000123"}},
        {customers, "D'AVILA", {"000200"}},
        {customers, "300", {"000300"}},
        // '%' and '_' typed are looked for in the code as they are (in the text they stay wildcards).
        {customers, "00%300", {}},
        {customers, "0003_0", {}},
        {products, "FILTRO", {"00123", "A_9"}},
        {products, "filtro uno", {"A_9"}},
        // A product is not found by its code.
        {products, "00123", {}},
        {products, "A_9", {}},
    };
    for (const auto& c : cases) {
        // An empty `error` marks a successful query, even when no rows match.
        const LookupRows found = c.lookup.find(QString::fromUtf8(c.typed));
        EXPECT_TRUE(found.error.isEmpty()) << c.typed;
        EXPECT_EQ(codes(found), c.codes) << c.typed;
    }
    const LookupRows silva = customers.find("SILVA");
    ASSERT_EQ(silva.rows.size(), 1);
    // A customer's shown text carries a prefix and the document number in parentheses; a product's
    // joins its description and its application.
    EXPECT_EQ(silva.rows[0].name, "SP- AUTO PECAS SILVA LTDA (98.765.432/0001-98)");
    const LookupRows filtro = products.find("AR GOL");
    ASSERT_EQ(filtro.rows.size(), 1);
    EXPECT_EQ(filtro.rows[0].name, "FILTRO DE AR GOL");
}

TEST_F(RecordLookups, AFailedQueryGivesItsMessageInsteadOfThrowing)
{
    // Without the table, `find` must fail. The message must name the table, and the rows must stay
    // empty.
    db.run("DROP TABLE TB_PRODUTO");
    const LookupRows found = store::ProductRecords(db).find("FILTRO");
    EXPECT_TRUE(found.rows.isEmpty());
    EXPECT_TRUE(found.error.contains("TB_PRODUTO")) << found.error.toStdString();
}

TEST_F(RecordLookups, CustomerNameTakesTheCodeAsTyped)
{
    const struct
    {
        const char* typed;
        std::optional<QString> name;
    } cases[] = {
        {"123", "AUTO PECAS SILVA LTDA"},
        {"000123", "AUTO PECAS SILVA LTDA"},
        {" 200 ", "MECANICA D'AVILA"},
        {"0", "CLIENTE ZERO"},
        {"999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
    };
    const NameLookup names = store::CustomerNames(db);
    for (const auto& c : cases) {
        // Blanks and leading zeros are ignored, so "0" finds "000000". Empty or blank input gives
        // no name.
        EXPECT_EQ(store::CustomerName(db, c.typed), c.name) << c.typed;
        EXPECT_EQ(names(c.typed), c.name) << c.typed;
    }
}

} // namespace
