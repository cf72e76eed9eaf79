/*
 * Checks store::RebuildTableColumns against a table T built in SetUp. T has a key counter, a NOT
 * NULL default, a UNIQUE column, an index, its own trigger, and a trigger on another table that
 * inserts into it. One test checks that only the named widths change while rows, constraints,
 * index, triggers and counter survive. The others check that an unknown table or column returns
 * false with the schema text unchanged, and that the rebuild is undone by rolling back a
 * transaction the caller opened.
 */
#include "ExpectedSchema.h"
#include "store/Schema.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using store::Database;

namespace {

class RebuildTableColumnsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = Database::open(dir.filePath("t.db"), Database::OpenMode::Create);
        // Deleting row 3 leaves the AUTOINCREMENT counter at 3 while the highest ID is 2, so a
        // rebuild that reset the counter would reuse 3. Clearing LOG drops the entries the setup
        // inserts wrote through T_INS.
        db.exec(R"SQL(
CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, CODE VARCHAR(15) NOT NULL DEFAULT 'x', NAME text UNIQUE, QTY REAL);
CREATE INDEX IDX_T_CODE ON T (CODE);
CREATE TABLE LOG (MSG text);
CREATE TRIGGER T_INS AFTER INSERT ON T BEGIN INSERT INTO LOG VALUES ('T:' || NEW.CODE); END;
CREATE TABLE OTHER (X text);
CREATE TRIGGER OTHER_INS AFTER INSERT ON OTHER BEGIN INSERT INTO T (CODE, NAME) VALUES (NEW.X, NEW.X); END;
INSERT INTO T (CODE, NAME, QTY) VALUES ('A', 'a', 1.5), ('B', 'b', 2), ('C', 'c', 3);
DELETE FROM T WHERE ID = 3;
DELETE FROM LOG;
)SQL");
    }
    // Column descriptions of T as ReadShape renders them, such as "ID INTEGER PK" or "CODE
    // VARCHAR(15) NOT NULL DEFAULT 'x'".
    QStringList columns() { return storetest::ReadShape(db).tables.value("T"); }

    QTemporaryDir dir;
    Database db;
};

} // namespace

TEST_F(RebuildTableColumnsTest, ChangesOnlyTheWidths)
{
    // CODE grows from 15 to 20, and NAME, declared as plain text, gets a width of 30, rendered
    // "text(30)".
    ASSERT_TRUE(store::RebuildTableColumns(db, "T", {{"CODE", 20}, {"NAME", 30}}));

    EXPECT_EQ(columns(), QStringList({"ID INTEGER PK", "CODE VARCHAR(20) NOT NULL DEFAULT 'x'",
                                      "NAME text(30)", "QTY REAL"}));
    const storetest::SchemaShape shape = storetest::ReadShape(db);
    EXPECT_EQ(shape.indexes.value("IDX_T_CODE"), "T(CODE)");
    EXPECT_EQ(shape.indexes.value("sqlite_autoindex_T_1"), "T(NAME)");
    EXPECT_EQ(shape.triggers.value("T_INS"), "T");
    EXPECT_FALSE(db.tableExists("T_REBUILD_OLD"));

    // Rows, the key counter, the table's own trigger and another table's trigger all survive.
    EXPECT_EQ(db.scalar("SELECT GROUP_CONCAT(ID || CODE || NAME || QTY) FROM T").toString(), "1Aa1.5,2Bb2.0");
    // The counter stays at 3 although the rows stop at ID 2, so the next key handed out is 4.
    EXPECT_EQ(db.scalar("SELECT seq FROM sqlite_sequence WHERE name = 'T'").toInt(), 3);
    // This insert fires OTHER_INS, which inserts into T, which fires T_INS; ID 4 and the LOG entry
    // "T:D" show both triggers work after the rebuild.
    db.exec("INSERT INTO OTHER VALUES ('D')");
    EXPECT_EQ(db.scalar("SELECT ID FROM T WHERE CODE = 'D'").toInt(), 4);
    EXPECT_EQ(db.scalar("SELECT MSG FROM LOG").toString(), "T:D");
    EXPECT_THROW(db.exec("INSERT INTO T (CODE, NAME) VALUES (NULL, 'z')"), store::DbError); // NOT NULL kept
    EXPECT_THROW(db.exec("INSERT INTO T (CODE, NAME) VALUES ('E', 'a')"), store::DbError);  // UNIQUE kept
    EXPECT_EQ(db.scalar("PRAGMA integrity_check").toString(), "ok");
}

TEST_F(RebuildTableColumnsTest, MissingTableOrColumnChangesNothing)
{
    const QStringList before = storetest::SchemaTexts(db);
    // One unknown column fails the whole call even though CODE exists.
    EXPECT_FALSE(store::RebuildTableColumns(db, "T", {{"CODE", 20}, {"NAO_EXISTE", 20}}));
    EXPECT_FALSE(store::RebuildTableColumns(db, "NAO_EXISTE", {{"CODE", 20}}));
    EXPECT_EQ(storetest::SchemaTexts(db), before);
}

TEST_F(RebuildTableColumnsTest, RollsBackWithTheCallersTransaction)
{
    const QStringList before = storetest::SchemaTexts(db);
    // The rebuild runs inside this outer transaction, so the rollback must restore both the old
    // schema texts and the two rows.
    db.StartTransaction();
    ASSERT_TRUE(store::RebuildTableColumns(db, "T", {{"CODE", 20}}));
    db.RollbackTransaction();
    EXPECT_EQ(storetest::SchemaTexts(db), before);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T").toInt(), 2);
}
