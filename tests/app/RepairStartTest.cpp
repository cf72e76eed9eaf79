// A damaged database found at start: the repair window, the rebuilt file and the restart.
#include "app/Startup.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"
#include "store/Schema.h"
#include "store/ui/TfrmCorrigeBaseDados.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rows make the file span many 4096-byte pages; the repair test expects more than half of
// them, but not all, to survive.
constexpr int kProducts = 3000;

class RepairStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(appDir.isValid());
        QApplication::setQuitOnLastWindowClosed(false);
        App() = AppContext();
        // The file is created at the current schema and filled in one transaction, so the 3000
        // inserts commit once.
        store::CreateDatabase(database(), store::kCurrentSchemaVersion);
        store::Database db = store::Database::open(database());
        db.StartTransaction();
        auto insert = db.prepare("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO) VALUES (:C, :D)");
        // Codes are zero-padded to six digits, so i = 7 gives P000007, and each description
        // repeats 'PEÇA i ' five times to make rows larger.
        for (int i = 0; i < kProducts; ++i)
            insert.bind(":C", QString("P%1").arg(i, 6, 10, QChar('0')))
                .bind(":D", QString("PEÇA %1 ").arg(i).repeated(5))
                .execute();
        db.CommitTransaction();
    }

    StartupOptions options()
    {
        StartupOptions o;
        o.arguments = QStringList{"representante", "--app-dir", appDir.path()};
        o.executableDir = appDir.path();
        // Adding the process id to the guard name keeps concurrent test processes from seeing each
        // other's instance guard.
        o.guardName = QStringLiteral("app_tests-repair-%1").arg(QCoreApplication::applicationPid());
        o.splashWaitMs = 0;
        // Rather than starting a process, the launcher records the command line and reports
        // success, so a restart can be checked without running one.
        o.launch = [this](const QString& program, const QStringList& arguments) {
            launched << program + ' ' + arguments.join(' ');
            return true;
        };
        return o;
    }

    // Starts the program; the repair window's title and text as it showed.
    QStringList startWithRepair(ProgramSession& session)
    {
        QStringList shown;
        // Records the repair window's title and every label's text at the moment it shows.
        testsupport::WhenShown<TfrmCorrigeBaseDados>([&shown](TfrmCorrigeBaseDados* window) {
            shown << window->windowTitle();
            for (QLabel* label : window->findChildren<QLabel*>())
                shown << label->text();
        });
        // A repair ends this start, so StartApplication gives false.
        EXPECT_FALSE(session.StartApplication());
        return shown;
    }

    QString database() const { return QDir(appDir.path()).filePath("DADOS.FRM"); }

    QTemporaryDir appDir;
    QStringList launched;
    MessageRecorder messages;
};

// Hashes the whole file with SHA-256 and returns an empty array when it cannot be opened, so a
// missing file never matches a real digest.
QByteArray Digest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

} // namespace

TEST_F(RepairStartTest, DamagedPageLeadsToTheRepairAndTheRestart)
{
    {
        QFile file(database());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Half the size is rounded down to a page boundary: a 1,000,000-byte file gives offset
        // 499,712. Two whole pages are then overwritten there.
        ASSERT_TRUE(file.seek(file.size() / 2 / 4096 * 4096));
        file.write(QByteArray(2 * 4096, '\x7f'));
    }
    // This digest later proves that the .BAK copy is the damaged file, byte for byte.
    const QByteArray damaged = Digest(database());

    ProgramSession session(options());
    EXPECT_EQ(startWithRepair(session),
              (QStringList{QString::fromUtf8("Manutenção"), "Aguarde, corrigindo a base de dados . . ."}));
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8(
                  "Manutenção do banco de dados efetuada com sucesso. O sistema será reiniciado.")});
    // Exactly one restart is launched, and it keeps the same program folder.
    ASSERT_EQ(launched.size(), 1);
    EXPECT_TRUE(launched[0].contains(" --app-dir " + appDir.path())) << launched[0].toStdString();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(Digest(database() + ".BAK"), damaged);

    // The restarted program finds a sound file at the current version with the readable rows.
    store::LocalDatabaseResult restarted = store::OpenLocalDatabase(appDir.path());
    ASSERT_EQ(restarted.kind, store::LocalDatabaseResult::Kind::Ok) << restarted.message.toStdString();
    EXPECT_EQ(restarted.fromVersion, store::kCurrentSchemaVersion);
    EXPECT_EQ(restarted.db.userVersion(), store::kCurrentSchemaVersion);
    const int rows = restarted.db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt();
    // Rows on the overwritten pages are lost, so strictly between half and all of them survive.
    // P000000 lies before the damage and reads back intact.
    EXPECT_GT(rows, kProducts / 2);
    EXPECT_LT(rows, kProducts);
    EXPECT_EQ(restarted.db.scalar("SELECT DESCRICAO FROM TB_PRODUTO WHERE CODIGO = 'P000000'").toString(),
              QString::fromUtf8("PEÇA 0 ").repeated(5));
}

TEST_F(RepairStartTest, ZeroLengthFileIsReportedAndLeftInPlace)
{
    // A zero-length file has no schema version to read, so the repair fails.
    ASSERT_TRUE(QFile(database()).resize(0));

    ProgramSession session(options());
    EXPECT_FALSE(session.StartApplication());
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(
                                    "Falha na manutenção do banco de dados: Falha na manutenção: Não foi "
                                    "possível verificar a versão da base de dados.")});
    // A failed repair launches nothing, exits with 1, keeps the empty file and makes no backup.
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_EQ(QFileInfo(database()).size(), 0);
    EXPECT_FALSE(QFile::exists(database() + ".BAK"));
}
