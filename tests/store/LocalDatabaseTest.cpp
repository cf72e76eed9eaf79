#include "store/LocalDatabase.h"

#include "store/Schema.h"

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
    EXPECT_EQ(result.toVersion, 83);
    EXPECT_EQ(result.db.userVersion(), 83);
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

TEST_F(LocalDatabaseTest, LockedFileSkipsCompaction)
{
    store::CreateDatabase(path(), 83);
    Database reader = Database::open(path());
    reader.StartTransaction();
    reader.scalar("SELECT COUNT(*) FROM TB_PRODUTO"); // holds a shared lock: VACUUM cannot finish

    const LocalDatabaseResult result = store::OpenLocalDatabase(dir.path(), 100);
    EXPECT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    EXPECT_EQ(result.toVersion, 83);
    reader.RollbackTransaction();
}
