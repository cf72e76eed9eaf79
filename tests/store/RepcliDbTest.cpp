#include "store/Database.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RunResult
{
    int exitCode;
    QString out;
    QString err;
};

RunResult repcli(const QStringList& args)
{
    QProcess process;
    // The test runs from tests/store of the build tree; repcli is built beside it.
    const QString program =
        QDir(QCoreApplication::applicationDirPath()).filePath("../../tools/repcli/repcli");
    process.start(program, args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(RepcliDb, CreateUpgradeInfo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");

    RunResult run = repcli({"db", "create", file, "--version", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(repcli({"db", "create", file}).exitCode, 1); // never overwrites

    run = repcli({"db", "upgrade", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "versão 1 -> 83");

    run = repcli({"db", "info", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("versão 83\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nTB_VERSOES\t19\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nTB_ACESSO\t1\n"));

    EXPECT_EQ(repcli({"db", "create", dir.filePath("x.db"), "--version", "84"}).exitCode, 2);
}

TEST(RepcliDb, FailedUpgradePrintsTheEngineMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");
    ASSERT_EQ(repcli({"db", "create", file, "--version", "82"}).exitCode, 0);
    // A column that step 83 adds makes that step fail.
    store::Database::open(file).exec("ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20)");

    RunResult run = repcli({"db", "upgrade", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("duplicate column name: PEDIDO_CLIENTE")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(store::Database::open(file).userVersion(), 82);

    run = repcli({"db", "upgrade", dir.filePath("missing.db")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("unable to open database file")) << run.err.toStdString();
}
