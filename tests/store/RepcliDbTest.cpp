#include "store/Database.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::RunRepcli;

TEST(RepcliDb, CreateUpgradeInfo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");

    testsupport::ProcessResult run = RunRepcli({"db", "create", file, "--version", "1"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(RunRepcli({"db", "create", file}).exitCode, 1); // never overwrites

    run = RunRepcli({"db", "upgrade", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "versão 1 -> 83");

    run = RunRepcli({"db", "info", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("versão 83\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nTB_VERSOES\t19\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nTB_ACESSO\t1\n"));

    EXPECT_EQ(RunRepcli({"db", "create", dir.filePath("x.db"), "--version", "84"}).exitCode, 2);
}

TEST(RepcliDb, FailedUpgradePrintsTheEngineMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");
    ASSERT_EQ(RunRepcli({"db", "create", file, "--version", "82"}).exitCode, 0);
    // A column that step 83 adds makes that step fail.
    store::Database::open(file).exec("ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20)");

    testsupport::ProcessResult run = RunRepcli({"db", "upgrade", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("duplicate column name: PEDIDO_CLIENTE")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(store::Database::open(file).userVersion(), 82);

    run = RunRepcli({"db", "upgrade", dir.filePath("missing.db")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("unable to open database file")) << run.err.toStdString();
}
