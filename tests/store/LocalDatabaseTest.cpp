#include "store/LocalDatabase.h"

#include "store/DatabaseCheck.h"
#include "store/LogCheckpointer.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using store::Database;
using store::LocalDatabaseResult;
using Kind = store::LocalDatabaseResult::Kind;

namespace {

class LocalDatabaseTest : public ::testing::Test
{
protected:
    QString path() const { return dir.filePath("DADOS.FRM"); }

    QTemporaryDir dir;
};

} // namespace

TEST_F(LocalDatabaseTest, MissingFile)
{
    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    EXPECT_EQ(result.kind, Kind::Missing);
    EXPECT_EQ(result.message,
              "Não foi possível localizar a base de dados. Favor entrar em contato com o suporte.");
    EXPECT_FALSE(result.db.isOpen());
    EXPECT_FALSE(QFile::exists(path())); // never created
}

TEST_F(LocalDatabaseTest, InstalledFileIsCompactedAndUpgraded)
{
    store::CreateDatabase(path(), 1);
    {
        Database db = Database::open(path());
        db.exec("CREATE TABLE LIXO (X text)");
        db.StartTransaction();
        auto insert = db.prepare("INSERT INTO LIXO VALUES (:X)");
        for (int i = 0; i < 2000; ++i)
            insert.bind(":X", QString(500, QChar('a' + i % 26))).execute();
        db.CommitTransaction();
        db.exec("DROP TABLE LIXO");
    }
    const qint64 sizeBefore = QFileInfo(path()).size();

    LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    ASSERT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    EXPECT_EQ(result.fromVersion, 1);
    EXPECT_EQ(result.toVersion, store::kCurrentSchemaVersion);
    EXPECT_EQ(result.db.userVersion(), store::kCurrentSchemaVersion);
    EXPECT_FALSE(result.db.inTransaction());
    EXPECT_LT(QFileInfo(path()).size(), sizeBefore / 2); // the freed pages went away
}

TEST_F(LocalDatabaseTest, DamagedFileAsksForRepair)
{
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, 'x'));
    file.close();

    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    EXPECT_EQ(result.kind, Kind::Corrupt);
    EXPECT_TRUE(result.message.startsWith("A base de dados está danificada")) << result.message.toStdString();
    EXPECT_FALSE(result.db.isOpen());
}

// A file of a newer program is neither used nor written: not compacted, no log, no upgrade.
TEST_F(LocalDatabaseTest, NewerProgramsFileIsRefusedUntouched)
{
    store::CreateDatabase(path(), store::kCurrentSchemaVersion);
    {
        Database db = Database::open(path());
        db.setUserVersion(999);
        db.exec("CREATE TABLE LIVRE (X)");
        db.exec("INSERT INTO LIVRE SELECT zeroblob(4096) FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                "SELECT i + 1 FROM n WHERE i < 200) SELECT i FROM n)");
        db.exec("DELETE FROM LIVRE"); // free pages a compaction would take away
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    EXPECT_EQ(result.kind, Kind::Newer);
    EXPECT_TRUE(result.message.contains("criada por uma versão mais nova do programa"))
        << result.message.toStdString();
    EXPECT_FALSE(result.db.isOpen());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll() == before) << "the file was changed";
    EXPECT_FALSE(QFile::exists(path() + "-wal"));

    Database db = Database::open(path());
    try {
        store::UpgradeSchema(db);
        FAIL() << "a newer file was upgraded";
    } catch (const store::DbError& e) {
        EXPECT_TRUE(e.message().contains("versão mais nova")) << e.what();
    }
    EXPECT_EQ(db.userVersion(), 999);
}

TEST_F(LocalDatabaseTest, FailedUpgradeKeepsTheOldVersion)
{
    store::CreateDatabase(path(), 1);
    Database::open(path()).exec("ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20)");

    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    EXPECT_EQ(result.kind, Kind::UpgradeFailed);
    EXPECT_EQ(result.message, "Ocorreu o seguinte erro ao tentar comunicar com o banco de dados: "
                              "duplicate column name: PEDIDO_CLIENTE");
    EXPECT_FALSE(result.db.isOpen());
    EXPECT_EQ(Database::open(path()).userVersion(), 1);
}

// Another program reading the file holds off the compaction and the switch to the write-ahead log:
// both wait for a later start, and this one goes on.
TEST_F(LocalDatabaseTest, LockedFileSkipsCompactionAndTheLogSwitch)
{
    store::CreateDatabase(path(), store::kCurrentSchemaVersion);
    {
        Database db = Database::open(path());
        db.exec("CREATE TABLE LIXO (X BLOB)");
        db.exec("INSERT INTO LIXO SELECT randomblob(4000) FROM TB_PRODUTO UNION ALL "
                "SELECT randomblob(4000) FROM (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 "
                "FROM N WHERE I < 500) SELECT I FROM N)");
        db.exec("DROP TABLE LIXO"); // most of the file is free: a compaction is due
    }
    const qint64 sizeBefore = QFileInfo(path()).size();
    Database reader = Database::open(path());
    reader.exec("BEGIN");                             // another program that reads
    reader.scalar("SELECT COUNT(*) FROM TB_PRODUTO"); // holds a shared lock: VACUUM cannot finish

    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path(), 100);
    EXPECT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    EXPECT_EQ(result.toVersion, store::kCurrentSchemaVersion);
    reader.RollbackTransaction();
    EXPECT_EQ(QFileInfo(path()).size(), sizeBefore);
    EXPECT_EQ(reader.scalar("PRAGMA journal_mode").toString(), "delete");
}

// After the start the file keeps a write-ahead log: a second connection (a worker's) reads the last
// committed rows while the first one is inside a write transaction, instead of "database is locked".
TEST_F(LocalDatabaseTest, StartSwitchesToTheWriteAheadLog)
{
    store::CreateDatabase(path(), store::kCurrentSchemaVersion);
    LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    ASSERT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    EXPECT_EQ(result.db.scalar("PRAGMA journal_mode").toString(), "wal");

    result.db.exec("INSERT INTO TB_MARCAS (FORNECEDOR) VALUES ('ANTES')");
    result.db.StartTransaction();
    result.db.exec("INSERT INTO TB_MARCAS (FORNECEDOR) VALUES ('DEPOIS')");
    Database reader = Database::open(path());
    EXPECT_EQ(reader.scalar("SELECT GROUP_CONCAT(FORNECEDOR) FROM TB_MARCAS").toString(), "ANTES");
    EXPECT_EQ(reader.scalar("PRAGMA journal_mode").toString(), "wal"); // kept in the file
    result.db.CommitTransaction();
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM TB_MARCAS").toInt(), 2);
}

// While a checkpointer lives, the pages a commit leaves in the log are copied into the file by its
// own thread (the writer no longer copies them after its commits); a copy still due when it ends is
// made before it goes, with the writer's connection still open.
TEST_F(LocalDatabaseTest, CheckpointerCopiesTheLogIntoTheFile)
{
    store::CreateDatabase(path(), store::kCurrentSchemaVersion);
    Database writer = Database::open(path());
    store::UseWriteAheadLog(writer);
    const qint64 before = QFileInfo(path()).size();
    {
        const store::LogCheckpointer checkpointer(writer);
        writer.exec("CREATE TABLE LIXO (X BLOB)");
        writer.exec("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1500) "
                    "INSERT INTO LIXO SELECT randomblob(4000) FROM N");
    }
    EXPECT_GT(QFileInfo(path()).size(), before + 1500 * 4000);
    writer.exec("INSERT INTO LIXO VALUES (1)");
    Database reader = Database::open(path());
    EXPECT_EQ(reader.scalar("SELECT COUNT(*) FROM LIXO").toInt(), 1501);
}

namespace {

// A connection that added `rows` rows to `table` (its text column `column`) and still has them in
// its write-ahead log: what a crash would leave beside the file while it is open (a clean close
// copies the log home).
Database WriteIntoLog(const QString& file, const QString& table, const QString& column, int rows,
                      int pageSize = 0)
{
    Database db = Database::open(file);
    if (pageSize != 0)
        db.exec(QString("PRAGMA page_size = %1; VACUUM").arg(pageSize));
    store::UseWriteAheadLog(db);
    db.exec("PRAGMA wal_autocheckpoint = 0");
    db.StartTransaction();
    auto insert = db.prepare(QString("INSERT INTO %1 (%2) VALUES (:V)").arg(table, column));
    for (int i = 0; i < rows; ++i)
        insert.bind(":V", QString("%1 %2").arg(table).arg(i).repeated(4)).execute();
    db.CommitTransaction();
    return db;
}

QByteArray ReadWholeFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QStringList SetAside(const QDir& dir)
{
    return dir.entryList({"DADOS.FRM-wal.*"}, QDir::Files);
}

} // namespace

// A log copied over from another file (a support engineer copying a folder by hand) would leave
// the file malformed for good once copied home: it is moved aside unapplied, with a notice, and the
// file opens as it was. A log of another page size is refused from its header alone.
TEST_F(LocalDatabaseTest, ForeignLogIsSetAsideUnapplied)
{
    for (const int otherPageSize : {0, 1024}) {
        SCOPED_TRACE(otherPageSize);
        QTemporaryDir folder;
        const QString own = QDir(folder.path()).filePath("DADOS.FRM");
        const QString other = QDir(folder.path()).filePath("OUTRA.FRM");
        store::CreateDatabase(own, store::kCurrentSchemaVersion);
        store::CreateDatabase(other, store::kCurrentSchemaVersion);
        WriteIntoLog(own, "TB_MARCAS", "FORNECEDOR", 3000); // closed: copied home
        ASSERT_FALSE(QFile::exists(own + "-wal"));
        {
            Database crashing = WriteIntoLog(other, "TB_ARQUIVO_IMAGENS", "NOME", 3000, otherPageSize);
            WriteWholeFile(own + "-wal", ReadWholeFile(other + "-wal"));
        }

        LocalDatabaseResult result = store::OpenLocalDatabase(folder.path());
        ASSERT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
        EXPECT_TRUE(
            result.notice.startsWith("O arquivo DADOS.FRM-wal não pertence à base de dados DADOS.FRM ("))
            << result.notice.toStdString();
        const QStringList aside = SetAside(QDir(folder.path()));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(result.notice.endsWith("e foi movido para " + aside[0] + " sem ser aplicado."));
        EXPECT_EQ(result.db.scalar("SELECT COUNT(*) FROM TB_MARCAS").toInt(), 3000);
        EXPECT_EQ(result.db.scalar("SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS").toInt(), 0);
        EXPECT_EQ(result.db.scalar("PRAGMA quick_check").toString(), "ok");
    }
}

// The file's own log, left by a crash, is played back as always; so is the log of a file some
// connection has open (the check never takes it from under a running program).
TEST_F(LocalDatabaseTest, OwnLogIsKept)
{
    store::CreateDatabase(path(), store::kCurrentSchemaVersion);
    QTemporaryDir crashed;
    const QString image = QDir(crashed.path()).filePath("DADOS.FRM");
    {
        Database running = WriteIntoLog(path(), "TB_MARCAS", "FORNECEDOR", 3000);
        // The file as a crash would leave it: its log not copied home.
        ASSERT_TRUE(QFile::copy(path(), image));
        WriteWholeFile(image + "-wal", ReadWholeFile(path() + "-wal"));

        // Open elsewhere: the log is that connection's.
        EXPECT_EQ(store::SetAsideForeignLog(path()), "");
        EXPECT_TRUE(QFileInfo(path() + "-wal").size() > 0);
        EXPECT_EQ(running.scalar("SELECT COUNT(*) FROM TB_MARCAS").toInt(), 3000);
    }

    EXPECT_EQ(store::SetAsideForeignLog(image), "");
    EXPECT_TRUE(SetAside(QDir(crashed.path())).isEmpty());
    LocalDatabaseResult result = store::OpenLocalDatabase(crashed.path());
    ASSERT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    EXPECT_EQ(result.notice, "");
    EXPECT_EQ(result.db.scalar("SELECT COUNT(*) FROM TB_MARCAS").toInt(), 3000);
}
