/*
 * Runs the repcli program as a child process through RunRepcli and checks exit codes and output of
 * its db subcommands: create, upgrade, info and repair. It also checks the notice printed when a
 * log beside the database does not belong to it. In these tests 0 means success, 1 a refused or
 * failed operation, and create with version 85 exits with 2.
 */
#include "store/Database.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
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
    // Upgrade prints "versão <from> -> <to>", here from 1 to 84, the current version in these
    // outputs.
    EXPECT_EQ(run.out.trimmed(), "versão 1 -> 84");

    run = RunRepcli({"db", "info", file});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.startsWith("versão 84\n")) << run.out.toStdString();
    // Info prints the version line, then each table with a tab and its row count: after upgrading
    // from 1, TB_VERSOES holds 19 notes and TB_ACESSO one row.
    EXPECT_TRUE(run.out.contains("\nTB_VERSOES\t19\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("\nTB_ACESSO\t1\n"));

    // 85 is one past the current version 84.
    EXPECT_EQ(RunRepcli({"db", "create", dir.filePath("x.db"), "--version", "85"}).exitCode, 2);
}

TEST(RepcliDb, FailedUpgradePrintsTheEngineMessage)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");
    // Starting at 82 makes the upgrade run step 83, which the column added below breaks.
    ASSERT_EQ(RunRepcli({"db", "create", file, "--version", "82"}).exitCode, 0);
    // A column that step 83 adds makes that step fail.
    store::Database::open(file).exec("ALTER TABLE TB_PEDIDO ADD COLUMN PEDIDO_CLIENTE VARCHAR(20)");

    testsupport::ProcessResult run = RunRepcli({"db", "upgrade", file});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("duplicate column name: PEDIDO_CLIENTE")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    // The failed upgrade leaves the file at 82 and prints nothing on standard output.
    EXPECT_EQ(store::Database::open(file).userVersion(), 82);

    // A nonexistent file fails with the engine's open error rather than being created.
    run = RunRepcli({"db", "upgrade", dir.filePath("missing.db")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("unable to open database file")) << run.err.toStdString();
}

// `repcli db repair` runs the program's repair on any file; a file it cannot rebuild stays as it is.
TEST(RepcliDb, RepairRebuildsOrSaysWhyNot)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("copia.frm");
    ASSERT_EQ(RunRepcli({"db", "create", file}).exitCode, 0);
    {
        store::Database db = store::Database::open(file);
        db.StartTransaction();
        // 2000 customers with names repeated six times make the file span many pages, so the
        // page-sized overwrite in its middle hits data.
        for (int i = 0; i < 2000; ++i)
            db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES (:C, :R)",
                   {{":C", i}, {":R", QString("CLIENTE %1 ").arg(i).repeated(6)}});
        db.CommitTransaction();
    }
    {
        QFile damage(file);
        ASSERT_TRUE(damage.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damage.seek(damage.size() / 2 / 4096 * 4096));
        damage.write(QByteArray(4096, '\x01'));
    }
    // Info already fails on the damaged file, before any repair.
    EXPECT_EQ(RunRepcli({"db", "info", file}).exitCode, 1);

    testsupport::ProcessResult run = RunRepcli({"db", "repair", file});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The success line names the rebuilt version and where the damaged file went, the path plus
    // ".BAK".
    EXPECT_EQ(run.out.trimmed(),
              QString::fromUtf8("base reconstruída na versão 84; a danificada ficou em %1.BAK").arg(file));
    run = RunRepcli({"db", "info", file});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(QString::fromUtf8("versão 84\n")));
    EXPECT_TRUE(QFile::exists(file + ".BAK"));

    QFile empty(dir.filePath("vazio.frm"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    run = RunRepcli({"db", "repair", empty.fileName()});
    EXPECT_EQ(run.exitCode, 1);
    // The failure line ends the error output after a newline, and the empty file stays at zero
    // bytes.
    EXPECT_TRUE(run.err.trimmed().endsWith(
        QString::fromUtf8("\nFalha na manutenção: Não foi possível verificar a versão da base de dados.")))
        << run.err.toStdString();
    EXPECT_EQ(QFileInfo(empty.fileName()).size(), 0);
}

// A log of another file beside the program's database is set aside with a notice before any
// command connects, and the command goes on with the file as it was.
TEST(RepcliDb, ForeignLogIsSetAsideBeforeACommand)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("DADOS.FRM");
    ASSERT_EQ(RunRepcli({"db", "create", file}).exitCode, 0);
    // Only the first three big-endian fields of the 32-byte header are filled; the page size 1024
    // differs from the database's 4096, which the notice gives as the reason.
    QByteArray header(32, '\0');
    qToBigEndian<quint32>(0x377f0682, header.data());  // a log's magic number
    qToBigEndian<quint32>(3007000, header.data() + 4); // its format
    qToBigEndian<quint32>(1024, header.data() + 8);    // pages of another size than the file's
    QFile log(file + "-wal");
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(header);
    log.close();

    // A non-db command shows the check runs before any command connects; --app-dir makes it use
    // DADOS.FRM in this folder.
    const testsupport::ProcessResult run = RunRepcli({"order", "list", "--app-dir", dir.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("O arquivo DADOS.FRM-wal não pertence à base de dados DADOS.FRM (páginas "
                                 "de 1024 bytes numa base de páginas de 4096 bytes) e foi movido para "
                                 "DADOS.FRM-wal."))
        << run.err.toStdString();
    // Exactly one file starting with "DADOS.FRM-wal." holds the moved log.
    EXPECT_EQ(QDir(dir.path()).entryList({"DADOS.FRM-wal.*"}).size(), 1);
}
