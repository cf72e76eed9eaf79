/*
 * These are unit tests of the store::Database wrapper over SQLite. They cover the open modes,
 * binding by name and by position, the two readers (select into Rows, and stepping a Statement),
 * errors carried by DbError, transactions and savepoints, cached statements, the user version,
 * lock waits and identifier quoting. Each test starts from a new file holding table T with an
 * autoincrement ID, NOME and VALOR, created in SetUp. WarningCapture replaces Qt's message handler
 * for as long as it lives, so a test can check that an operation logged no warnings.
 */
#include "store/Database.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using store::Database;
using store::DbError;

namespace {

class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Create mode is needed here, because a plain open never creates the file, as the first
        // test shows.
        db = Database::open(path(), Database::OpenMode::Create);
        db.exec("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, NOME text(20), VALOR numeric(15,2))");
    }
    // Tests open this same file again when they need a second connection.
    QString path() const { return dir.filePath("t.db"); }
    int count() { return db.scalar("SELECT COUNT(*) FROM T").toInt(); }

    QTemporaryDir dir;
    Database db;
};

// Collects the warnings of the program's log while it lives.
class WarningCapture
{
public:
    // The previous handler is kept so the destructor can restore it. s_lines points at this
    // instance's list so that the static callback can reach it.
    WarningCapture() : m_previous(qInstallMessageHandler(collect)) { s_lines = &m_lines; }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Only warnings are collected, each prefixed with its category. Other messages are not
        // passed to the previous handler.
        if (s_lines && type == QtWarningMsg)
            s_lines->append(QString::fromLatin1(context.category) + ": " + message);
    }
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous;
};

} // namespace

TEST_F(DatabaseTest, ReadWriteNeverCreatesTheFile)
{
    const QString missing = dir.filePath("missing.db");
    // A plain open of a missing file must throw SQLITE_CANTOPEN and must not create the file; the
    // existing file still opens.
    try {
        Database::open(missing);
        FAIL() << "opened a missing file";
    } catch (const DbError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CANTOPEN);
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_NO_THROW(Database::open(path()));
}

TEST_F(DatabaseTest, BindsNamedValuesAndEmptyTextAsNull)
{
    auto insert = db.prepare("INSERT INTO T (NOME, VALOR) VALUES (:NOME, :VALOR)");
    // The one insert statement is reused across these three executes. An empty QString, an invalid
    // QVariant and a null QString are all stored as NULL.
    insert.bind(":NOME", QString("Ação")).bind(":VALOR", 12.5).execute();
    insert.bind(":NOME", QString("")).bind(":VALOR", QVariant()).execute();
    insert.bind(":NOME", QVariant(QString())).bind(":VALOR", QVariant(7)).execute();

    auto select = db.prepare("SELECT ID, NOME, VALOR FROM T ORDER BY ID");
    ASSERT_TRUE(select.step());
    EXPECT_EQ(select.text("nome"), "Ação"); // names are case-insensitive
    EXPECT_DOUBLE_EQ(select.number("VALOR"), 12.5);
    ASSERT_TRUE(select.step());
    EXPECT_TRUE(select.isNull("NOME"));
    EXPECT_TRUE(select.isNull("VALOR"));
    // A NULL reads back as a null QString, as 0.0 through number(), and as an invalid QVariant.
    EXPECT_EQ(select.text("NOME"), QString());
    EXPECT_EQ(select.number("VALOR"), 0.0);
    EXPECT_FALSE(select.value("NOME").isValid());
    ASSERT_TRUE(select.step());
    EXPECT_TRUE(select.isNull("NOME"));
    EXPECT_EQ(select.integer("VALOR"), 7);
    EXPECT_FALSE(select.step());

    // An unknown column or parameter throws instead of returning a default.
    EXPECT_THROW(select.text("NAO_EXISTE"), DbError);
    EXPECT_THROW(insert.bind(":NAO_EXISTE", 1), DbError);
}

TEST_F(DatabaseTest, BindsByPositionUnderTheRulesOfTheNamedBind)
{
    struct Case
    {
        QVariant value;
        const char* stored; // SQLite's quote() of what was bound
    };
    // quote() shows what was stored. An empty text, a null text and an empty byte array are all
    // NULL. true is 1, bytes become a blob literal, and a date becomes ISO text.
    const Case cases[] = {
        {QVariant(), "NULL"},
        {QVariant(QString()), "NULL"},
        {QVariant(QString("")), "NULL"},
        {QVariant(QByteArray()), "NULL"},
        {QVariant(QString("Ação")), "'Ação'"},
        {QVariant(true), "1"},
        {QVariant(-7), "-7"},
        {QVariant(qint64(1) << 40), "1099511627776"},
        {QVariant(2.5), "2.5"},
        {QVariant(QByteArray("\x01\x02", 2)), "X'0102'"},
        {QVariant(QDate(2026, 12, 14)), "'2026-12-14'"},
    };
    auto byName = db.prepare("SELECT quote(:V)");
    auto byPosition = db.prepare("SELECT quote(:V)");
    for (const Case& c : cases) {
        // Each statement is reset before its bind so the previous step does not block the new one.
        byName.reset();
        byName.bind(":V", c.value);
        byPosition.reset();
        byPosition.bindValue(1, c.value);
        ASSERT_TRUE(byName.step());
        ASSERT_TRUE(byPosition.step());
        EXPECT_EQ(byName.value(0).toString(), QString::fromUtf8(c.stored)) << c.value.typeName();
        EXPECT_EQ(byPosition.value(0).toString(), QString::fromUtf8(c.stored)) << c.value.typeName();
    }
}

TEST_F(DatabaseTest, FetchAllReturnsNamesAndTypedValues)
{
    db.run("INSERT INTO T (NOME, VALOR) VALUES (:N, :V)", {{":N", "a"}, {":V", 1.25}});
    db.run("INSERT INTO T (NOME, VALOR) VALUES (:N, :V)", {{":N", "b"}, {":V", QVariant()}});
    const store::Rows rows =
        db.select("SELECT NOME, VALOR FROM T WHERE ID > :MIN ORDER BY ID", {{":MIN", 0}});
    EXPECT_EQ(rows.columns, QStringList({"NOME", "VALOR"}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.text(0, "NOME"), "a");
    EXPECT_DOUBLE_EQ(rows.number(0, "valor"), 1.25);
    EXPECT_EQ(rows.number(1, "VALOR"), 0.0);
    EXPECT_FALSE(rows.value(1, "VALOR").isValid());
    // Two inserts into a fresh AUTOINCREMENT table leave rowid 2.
    EXPECT_EQ(db.lastInsertRowId(), 2);

    // A row outside the result is an error, not a read of memory beyond it.
    EXPECT_THROW(rows.text(2, "NOME"), DbError);
    EXPECT_THROW(rows.number(-1, "VALOR"), DbError);
    // Reading row 0 of an empty result throws as well.
    EXPECT_THROW(db.select("SELECT NOME FROM T WHERE 0").text(0, "NOME"), DbError);
}

TEST_F(DatabaseTest, ColumnNamedTwiceReadsTheFirstInBothReaders)
{
    db.run("INSERT INTO T (NOME, VALOR) VALUES ('primeiro', 1)");
    // NOME appears twice. Both readers resolve it to index 0, the first occurrence, and VALOR is
    // index 2.
    const QString sql = "SELECT A.NOME, B.NOME, A.VALOR FROM T A, (SELECT 'segundo' AS NOME) B";
    const store::Rows rows = db.select(sql);
    EXPECT_EQ(rows.text(0, "NOME"), "primeiro");
    auto statement = db.prepare(sql);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text("nome"), "primeiro");
    EXPECT_EQ(statement.columnIndex("NOME"), 0);
    EXPECT_EQ(statement.columnIndex("VALOR"), 2);
}

TEST_F(DatabaseTest, ErrorsCarryTheEngineMessage)
{
    // Each error keeps SQLite's own text: a missing table at run time, a syntax error at prepare,
    // and the UNIQUE constraint together with its primary code.
    try {
        db.exec("INSERT INTO NAO_EXISTE VALUES (1)");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table: NAO_EXISTE"), std::string::npos) << e.what();
    }
    try {
        db.prepare("SELEC 1");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    }
    db.exec("CREATE TABLE U (K text PRIMARY KEY)");
    db.run("INSERT INTO U VALUES ('x')");
    try {
        db.run("INSERT INTO U VALUES ('x')");
        FAIL();
    } catch (const DbError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
        EXPECT_NE(std::string(e.what()).find("UNIQUE"), std::string::npos) << e.what();
    }
}

// Starting over an open transaction is a caller's slip: it throws and the open transaction keeps its
// work for its owner, whether the connection was started directly or through a Transaction.
TEST_F(DatabaseTest, StartingATransactionWhileOneIsOpenThrowsAndKeepsTheOpenOne)
{
    // Both the wrapper's start and a raw BEGIN must be seen as an open transaction.
    const std::function<void(Database&)> openers[] = {
        [](Database& d) { d.StartTransaction(); },
        [](Database& d) { d.exec("BEGIN"); },
    };
    for (const auto& open : openers) {
        WarningCapture log;
        open(db);
        ASSERT_TRUE(db.inTransaction());
        db.run("INSERT INTO T (NOME) VALUES ('mantido')");
        try {
            db.StartTransaction();
            FAIL() << "a second transaction started over the open one";
        } catch (const DbError& e) {
            // The misuse is reported with SQLITE_MISUSE and the file path in the message, and
            // without any logged warning.
            EXPECT_EQ(e.primaryCode(), SQLITE_MISUSE);
            EXPECT_TRUE(e.message().contains(path())) << e.what();
        }
        EXPECT_TRUE(db.inTransaction()) << "the open transaction was ended";
        EXPECT_TRUE(log.lines().isEmpty());
        db.run("INSERT INTO T (NOME) VALUES ('depois')");
        db.CommitTransaction();
        EXPECT_FALSE(db.inTransaction());
        // Both inserts, the one before and the one after the refused start, are committed
        // together.
        EXPECT_EQ(db.select("SELECT NOME FROM T ORDER BY rowid").rows,
                  (QList<QVariantList>{{QString("mantido")}, {QString("depois")}}));
        // T is emptied so the next opener starts from nothing.
        db.exec("DELETE FROM T");
    }

    // A Transaction over an open one is a savepoint, never a second start.
    db.StartTransaction();
    db.run("INSERT INTO T (NOME) VALUES ('fora')");
    {
        // The inner guard is left uncommitted, so it rolls back to its savepoint: 'dentro' is lost
        // and 'fora' is kept.
        store::Transaction inner(db);
        EXPECT_TRUE(inner.nested());
        db.run("INSERT INTO T (NOME) VALUES ('dentro')");
    }
    db.CommitTransaction();
    EXPECT_EQ(db.select("SELECT NOME FROM T").rows, (QList<QVariantList>{{QString("fora")}}));

    // Commit and rollback without an open transaction do nothing.
    EXPECT_NO_THROW(db.CommitTransaction());
    EXPECT_NO_THROW(db.RollbackTransaction());
}

TEST_F(DatabaseTest, TransactionGuardRollsBackUnlessCommitted)
{
    {
        // Destroyed without a commit, the guard undoes the insert, leaving a count of 0.
        store::Transaction t(db);
        db.run("INSERT INTO T (NOME) VALUES ('x')");
    }
    EXPECT_EQ(count(), 0);
    {
        store::Transaction t(db);
        db.run("INSERT INTO T (NOME) VALUES ('y')");
        t.commit();
    }
    EXPECT_EQ(count(), 1);
}

TEST_F(DatabaseTest, ATransactionInsideAnotherIsASavepoint)
{
    {
        store::Transaction outer(db);
        db.run("INSERT INTO T (NOME) VALUES ('antes')");
        {
            // The uncommitted savepoint drops 'desfeito', while the committed one that follows
            // keeps 'depois'.
            store::Transaction failed(db);
            EXPECT_TRUE(failed.nested());
            db.run("INSERT INTO T (NOME) VALUES ('desfeito')");
        }
        {
            store::Transaction kept(db);
            db.run("INSERT INTO T (NOME) VALUES ('depois')");
            kept.commit();
        }
        EXPECT_TRUE(db.inTransaction());
        outer.commit();
    }
    EXPECT_FALSE(db.inTransaction());
    const store::Rows rows = db.select("SELECT NOME FROM T ORDER BY NOME");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.text(0, "NOME"), "antes");
    EXPECT_EQ(rows.text(1, "NOME"), "depois");

    // The enclosing transaction rolled back takes its committed savepoints with it.
    {
        store::Transaction outer(db);
        store::Transaction inner(db);
        db.run("INSERT INTO T (NOME) VALUES ('perdido')");
        // The inner commit only releases the savepoint into the outer transaction. The outer one
        // is never committed, so the count stays at 2.
        inner.commit();
    }
    EXPECT_EQ(count(), 2);
}

TEST_F(DatabaseTest, KeptStatementsStartResetWithoutBindingsAndNestFresh)
{
    const QString insert = "INSERT INTO T (NOME, VALOR) VALUES (:NOME, :VALOR)";
    db.run(insert, {{":NOME", "a"}, {":VALOR", 1.5}});
    // run reuses the kept statement for the same text but clears its bindings, so VALOR becomes
    // NULL instead of 1.5.
    db.run(insert, {{":NOME", "b"}}); // the value of the use before is not kept
    EXPECT_TRUE(db.scalar("SELECT VALOR FROM T WHERE NOME = 'b'").isNull());

    // The same text while the kept one is in use gets its own statement.
    const QString names = "SELECT NOME FROM T ORDER BY NOME";
    // While this cached statement is mid-step, select with the same text gets a separate
    // statement, so the outer cursor still moves on to 'b'.
    Database::Cached outer = db.cached(names);
    ASSERT_TRUE(outer->step());
    EXPECT_EQ(outer->text("NOME"), "a");
    EXPECT_EQ(db.select(names).size(), 2);
    ASSERT_TRUE(outer->step());
    EXPECT_EQ(outer->text("NOME"), "b");

    // A UTF-8 text is bound as it is, an empty one included.
    store::Statement byPosition = db.prepare("INSERT INTO T (NOME, VALOR) VALUES (?, ?)");
    EXPECT_EQ(byPosition.parameterCount(), 2);
    for (const char* name : {"ação", ""}) {
        // bindUtf8 stores an empty text as '' rather than NULL, unlike an empty QString bound by
        // name. That is why the count for NOME = '' is 1.
        byPosition.bindUtf8(1, QByteArrayView(name));
        byPosition.bindReal(2, 2.25);
        byPosition.execute();
    }
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T WHERE NOME = 'ação' AND VALOR = 2.25").toInt(), 1);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM T WHERE NOME = ''").toInt(), 1);
}

TEST_F(DatabaseTest, UserVersionAndMoves)
{
    EXPECT_EQ(db.userVersion(), 0);
    db.setUserVersion(83);
    Database moved = std::move(db);
    // The moved-from connection is closed and any use of it throws. The version survives in the
    // file after close and reopen.
    EXPECT_FALSE(db.isOpen());
    EXPECT_THROW(db.exec("SELECT 1"), DbError);
    EXPECT_EQ(moved.userVersion(), 83);
    moved.close();
    EXPECT_EQ(Database::open(path()).userVersion(), 83);
}

TEST_F(DatabaseTest, AnotherConnectionWaitsWithBusyTimeout)
{
    Database other = Database::open(path());
    // The second connection waits 50 ms and then fails with SQLITE_BUSY while the first holds a
    // transaction with a pending write; after the commit, its write succeeds.
    other.setBusyTimeout(50);
    db.StartTransaction();
    db.run("INSERT INTO T (NOME) VALUES ('x')");
    try {
        other.run("INSERT INTO T (NOME) VALUES ('y')");
        FAIL() << "write went through a held lock";
    } catch (const DbError& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
    }
    db.CommitTransaction();
    other.run("INSERT INTO T (NOME) VALUES ('y')");
    EXPECT_EQ(count(), 2);
}

// In the write-ahead log a transaction takes the write lock when it starts, not at its first write: another
// writer waits for it (and is told why in Portuguese when its wait runs out), so a transaction that reads
// before it writes never fails half-way because someone wrote in between.
TEST_F(DatabaseTest, ATransactionHoldsTheWriteLockFromItsStart)
{
    db.exec("PRAGMA journal_mode = WAL"); // as the program's files are
    Database other = Database::open(path());
    other.setBusyTimeout(50);
    {
        store::Transaction tx(db);
        // Only a read has been done so far, yet the other writer is already refused. Its message
        // is a Portuguese prefix followed by SQLite's text.
        db.scalar("SELECT COUNT(*) FROM T"); // only a read so far
        try {
            other.run("INSERT INTO T (NOME) VALUES ('y')");
            FAIL() << "another connection wrote inside the transaction";
        } catch (const DbError& e) {
            EXPECT_EQ(e.primaryCode(), SQLITE_BUSY);
            EXPECT_TRUE(e.message().startsWith("a base de dados está em uso por outra operação")) << e.what();
            EXPECT_TRUE(e.message().contains("database is locked")) << e.what();
        }
        db.run("INSERT INTO T (NOME) VALUES ('x')");
        tx.commit();
    }
    other.run("INSERT INTO T (NOME) VALUES ('y')");
    EXPECT_EQ(count(), 2);

    // A read-only connection reads in a plain transaction.
    Database reader = Database::open(path(), Database::OpenMode::ReadOnly);
    // On a read-only connection, a Transaction must start without asking for the write lock.
    store::Transaction readTx(reader);
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM T").toInt(), 2);
}

TEST_F(DatabaseTest, QuoteIdentifierKeepsAnyNameWhole)
{
    EXPECT_EQ(store::QuoteIdentifier("TB_PRODUTO"), "\"TB_PRODUTO\"");
    // Embedded double quotes are doubled, so a name containing SQL stays a single identifier and
    // the table T survives.
    EXPECT_EQ(store::QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    const QString name = "X\"; DROP TABLE T; --";
    db.exec("CREATE TABLE " + store::QuoteIdentifier(name) + " (" + store::QuoteIdentifier("A\"B") +
            " text)");
    EXPECT_TRUE(db.tableExists(name));
    EXPECT_TRUE(db.tableExists("T"));
    EXPECT_EQ(db.select("PRAGMA table_info(" + store::QuoteIdentifier(name) + ")").text(0, "name"), "A\"B");
}

TEST_F(DatabaseTest, BothReadersGiveTheSameText)
{
    const QString sql = "SELECT 7.0 AS V UNION ALL SELECT 1.5 UNION ALL SELECT 0.1 UNION ALL SELECT 3 "
                        "UNION ALL SELECT 'Ação' UNION ALL SELECT NULL UNION ALL SELECT ''";
    // Numbers are shown without trailing zeros: 7.0 becomes "7" and 3 stays "3". NULL and '' both
    // read as an empty text, and both readers must agree on every value.
    const QStringList expected{"7", "1.5", "0.1", "3", "Ação", "", ""};
    const store::Rows rows = db.select(sql);
    ASSERT_EQ(rows.size(), expected.size());
    auto statement = db.prepare(sql);
    for (int i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(rows.text(i, "V"), expected[i]) << i;
        EXPECT_EQ(statement.text("V"), expected[i]) << i;
    }
}
