/*
 * Tests the repair worker TCorrigeBase and the sqlite3 shell lookup it uses. SetUp creates a
 * current-version database with 4000 products and one customer. Each test restores a pristine
 * copy, damages it by overwriting pages, cutting its end or wiping its header, then runs the
 * repair. ReadableCodes gives the product codes a plain reader still reaches, which a successful
 * rebuild must include. A failed repair must leave the damaged file byte-identical, remove its
 * marker and temporary file, and keep or omit the backup as each case states.
 */
#include "common/AppContext.h"
#include "store/Database.h"
#include "store/DatabaseCheck.h"
#include "store/Schema.h"
#include "store/TCorrigeBase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using store::Database;

namespace {

// Enough long rows to span many pages, so damage in the middle or at the end leaves readable rows
// on either side.
constexpr int kProducts = 4000;

// SHA-256 of the whole file, or the literal "<missing>" when it cannot be opened, so comparing
// against an absent file fails rather than throwing.
QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The ASSERT macros here return only from this helper; the test calling it carries on after a
// failed write.
void Overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The product codes a plain reader gets from a damaged file: from the start up to the first
// damaged page, and from the end back to the last one.
QSet<QString> ReadableCodes(const QString& path)
{
    QSet<QString> codes;
    Database db = Database::open(path, Database::OpenMode::ReadOnly);
    db.exec("PRAGMA writable_schema = ON"); // reads a schema whose pages lie beyond a cut
    // Forward reading by ROWID stops at the first damaged page and backward reading stops at the
    // last, so their union covers both ends; each direction's DbError is swallowed so the other
    // still runs.
    for (const char* order : {"ASC", "DESC"}) {
        try {
            auto query = db.prepare(QString("SELECT CODIGO FROM TB_PRODUTO ORDER BY ROWID %1").arg(order));
            while (query.step())
                codes.insert(query.text("CODIGO"));
        } catch (const store::DbError&) {
        }
    }
    return codes;
}

class RepairTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store::CreateDatabase(database(), store::kCurrentSchemaVersion);
        Database db = Database::open(database());
        // All 4000 inserts and the customer are committed together at the end of SetUp.
        db.StartTransaction();
        auto insert = db.prepare("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, PRECO) VALUES (:C, :D, :P)");
        // Codes are zero-padded to six digits: i = 2 gives "P000002" with price 2 * 1.25 = 2.5,
        // the value checked after repair. The description repeated three times makes each row
        // long, so the rows cover more pages.
        for (int i = 0; i < kProducts; ++i)
            insert.bind(":C", QString("P%1").arg(i, 6, 10, QChar('0')))
                .bind(":D", QString("PRODUTO NÚMERO %1 ").arg(i).repeated(3))
                .bind(":P", i * 1.25)
                .execute();
        db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO) VALUES (7, 'OFICINA D''ÁGUA')");
        db.CommitTransaction();
    }

    QString database() const { return dir.filePath("DADOS.FRM"); }
    QString backup() const { return dir.filePath("DADOS.FRM.BAK"); }
    QString marker() const { return dir.filePath("CORRIGINDO.DAT"); }

    store::TCorrigeBase repair(const QString& shell = {})
    {
        // An empty shell argument means the default lookup FindSqliteShell({}); any other path is
        // passed on as is, such as one in a folder that does not exist.
        store::TCorrigeBase worker({database(), shell.isEmpty() ? store::FindSqliteShell({}) : shell});
        worker.Execute();
        return worker;
    }

    // A failed repair leaves the damaged file exactly as it was, and nothing beside it but the
    // backup, which is kept (a copy of the damaged file) once the file's version could be read.
    void expectUntouched(const QByteArray& digest, bool backupKept)
    {
        EXPECT_EQ(FileDigest(database()), digest);
        if (backupKept)
            EXPECT_EQ(FileDigest(backup()), digest);
        else
            EXPECT_FALSE(QFile::exists(backup()));
        EXPECT_FALSE(QFile::exists(marker()));
        EXPECT_FALSE(QFile::exists(dir.filePath("DADOS.FRM.NOVO")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST(RepairShell, TheInstalledShellIsFound)
{
    const QString shell = store::FindSqliteShell({});
    ASSERT_FALSE(shell.isEmpty()) << "the sqlite3 package is installed by scripts/install-deps.sh";
    EXPECT_TRUE(QFileInfo(shell).isExecutable());

    // Given a folder, FindSqliteShell must pick the sqlite3 copied there and return its absolute
    // path.
    QTemporaryDir besides;
    QFile copy(shell);
    ASSERT_TRUE(copy.copy(besides.filePath("sqlite3")));
    EXPECT_EQ(store::FindSqliteShell(besides.path()),
              QFileInfo(besides.filePath("sqlite3")).absoluteFilePath());
}

// Pages overwritten in the middle, or the end cut off: the file is rebuilt from what can be read,
// the damaged one kept as DADOS.FRM.BAK (replacing an older backup), the version restored.
TEST_F(RepairTest, DamagedFileIsRebuiltFromWhatCanBeRead)
{
    // Two damages run in turn: four 4096-byte blocks of filler written from the middle rounded
    // down to a 4096-byte boundary, and the file truncated to two thirds, rounded down the same
    // way.
    const std::function<void()> damages[] = {
        [&] {
            // For a 1,000,000-byte file: 500,000 / 4096 = 122, times 4096 gives offset 499,712.
            Overwrite(database(), QFileInfo(database()).size() / 2 / 4096 * 4096,
                      QByteArray(4 * 4096, '\x5a'));
        },
        [&] { ASSERT_TRUE(QFile(database()).resize(QFileInfo(database()).size() * 2 / 3 / 4096 * 4096)); },
    };
    const QByteArray pristine = FileDigest(database());
    QFile::copy(database(), dir.filePath("pristine"));
    for (const auto& damage : damages) {
        QFile::remove(database());
        // Each round restores the pristine copy, so the two damages never stack.
        ASSERT_TRUE(QFile::copy(dir.filePath("pristine"), database()));
        {
            // A stale backup is planted so the test can see the repair replace it with the damaged
            // file.
            QFile older(backup());
            ASSERT_TRUE(older.open(QIODevice::WriteOnly));
            older.write("an older backup");
        }
        damage();
        const QByteArray damaged = FileDigest(database());
        ASSERT_NE(damaged, pristine);
        const QSet<QString> readable = ReadableCodes(database());
        // The damage must cost rows yet leave more than a quarter readable; otherwise the
        // containment check below would prove little.
        ASSERT_GT(readable.size(), kProducts / 4);
        ASSERT_LT(readable.size(), kProducts);

        const store::TCorrigeBase worker = repair();
        ASSERT_EQ(worker.MensagemErro(), "") << worker.MensagemErro().toStdString();
        // The backup holds the damaged bytes, not the stale backup written above.
        EXPECT_EQ(FileDigest(backup()), damaged);
        EXPECT_FALSE(QFile::exists(marker()));

        Database db = Database::open(database());
        EXPECT_EQ(store::FindDatabaseDamage(db), "");
        EXPECT_EQ(db.userVersion(), store::kCurrentSchemaVersion);
        QSet<QString> codes;
        const store::Rows rows = db.select("SELECT CODIGO FROM TB_PRODUTO");
        for (int i = 0; i < rows.size(); ++i)
            codes.insert(rows.text(i, "CODIGO"));
        // The rebuild may recover more codes than the plain reader, but never fewer.
        EXPECT_TRUE(codes.contains(readable)) << codes.size() << " of " << readable.size();
        EXPECT_EQ(db.scalar("SELECT RAZAO FROM TB_CLIENTE WHERE CODIGO = 7").toString(), "OFICINA D'ÁGUA");
        EXPECT_EQ(db.scalar("SELECT PRECO FROM TB_PRODUTO WHERE CODIGO = 'P000002'").toDouble(), 2.5);
        // Indexes and triggers are back.
        EXPECT_GT(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = "
                            "'IDX_TB_PRODUTO_CODIGO'")
                      .toInt(),
                  0);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'").toInt(), 3);
    }
}

TEST_F(RepairTest, FileThatCannotBeRebuiltIsLeftUntouched)
{
    // Each case pairs a damage with a shell path and an expected message prefix. A zero-length
    // file or zeroed header fails at the version check with no backup. A destroyed schema page or
    // an absent shell fails later, with the backup kept.
    struct Case
    {
        const char* label;
        std::function<void()> damage;
        QString shell;
        const char* message;
        bool backupKept;
    } cases[] = {
        {"zero length",
         [&] { ASSERT_TRUE(QFile(database()).resize(0)); },
         {},
         "Falha na manutenção: Não foi possível verificar a versão da base de dados.",
         false},
        {"header destroyed",
         [&] { Overwrite(database(), 0, QByteArray(100, '\0')); },
         {},
         "Falha na manutenção: Não foi possível verificar a versão da base de dados.",
         false},
        {"schema page destroyed",
         [&] { Overwrite(database(), 100, QByteArray(4096 - 100, '\x33')); },
         {},
         "Falha na manutenção: nenhuma tabela pôde ser lida da base de dados danificada",
         true},
        {"no shell", [&] { Overwrite(database(), 5 * 4096, QByteArray(4096, '\x33')); },
         dir.filePath("no-such-folder/sqlite3"), "Falha na manutenção: o programa sqlite3 não foi encontrado",
         true},
    };
    QFile::copy(database(), dir.filePath("pristine"));
    for (const Case& c : cases) {
        QFile::remove(database());
        ASSERT_TRUE(QFile::copy(dir.filePath("pristine"), database()));
        c.damage();
        const QByteArray damaged = FileDigest(database());
        const store::TCorrigeBase worker = repair(c.shell);
        // Only the message prefix is compared, so text appended after it is not pinned.
        EXPECT_TRUE(worker.MensagemErro().startsWith(QString::fromUtf8(c.message)))
            << c.label << ": " << worker.MensagemErro().toStdString();
        expectUntouched(damaged, c.backupKept);
    }
}
