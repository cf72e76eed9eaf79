/*
 * These tests cover how damaged local database files are detected and left alone, how a sound
 * file's header is read, and when the start compacts a file. Each parameterised case builds a
 * DADOS.FRM, damages it one way, and opens it through OpenLocalDatabase and through repcli's "db
 * info" and "db upgrade". A SHA-256 digest and the file size, taken before and after, show that
 * nothing wrote to the file. CreateFilledDatabase supplies a real multi-page file that the damage
 * cases cut or overwrite. The compaction tests free pages by deleting rows and check that only
 * more than a quarter free triggers compaction.
 */
#include "store/DatabaseCheck.h"

#include "common/AppContext.h"
#include "store/LocalDatabase.h"
#include "store/Schema.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using store::Database;
using Kind = store::LocalDatabaseResult::Kind;

namespace {

// A database at the current version with enough rows to span many pages.
void CreateFilledDatabase(const QString& path, int products = 3000)
{
    // The file is created at the current schema version, so a later open needs no upgrade. 3000
    // products, each with its description repeated four times, spread over many pages.
    store::CreateDatabase(path, store::kCurrentSchemaVersion);
    Database db = Database::open(path);
    // All inserts run in one transaction, so the file is committed once.
    db.StartTransaction();
    auto insert = db.prepare("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO) VALUES (:C, :D)");
    // Codes are padded to six digits with zeros: P000000, P000001, and so on.
    for (int i = 0; i < products; ++i)
        insert.bind(":C", QString("P%1").arg(i, 6, 10, QChar('0')))
            .bind(":D", QString("PRODUTO %1 ").arg(i).repeated(4))
            .execute();
    db.CommitTransaction();
}

QByteArray FileDigest(const QString& path)
{
    QFile file(path);
    // A missing file gives a fixed marker instead of a hash, so a before-and-after comparison
    // still works if the file vanishes.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void Truncate(const QString& path, qint64 size)
{
    QFile file(path);
    ASSERT_TRUE(file.resize(size));
}

void Overwrite(const QString& path, qint64 offset, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// In each case, name becomes the test's name, damage builds the broken file, and expected is a
// fragment that must appear in the reported reason.
struct BrokenFile
{
    const char* name;
    std::function<void(const QString& path)> damage;
    const char* expected; // part of the message
};

class BrokenFileTest : public ::testing::TestWithParam<BrokenFile>
{
};

} // namespace

// Every broken file is reported as damaged by the start-up and by `repcli db info`, with the reason,
// and is left exactly as it was: never turned into an empty database, never upgraded.
TEST_P(BrokenFileTest, IsReportedAsDamagedAndLeftUntouched)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DADOS.FRM");
    // The damage is done before any open, so the code under test never sees the file sound.
    GetParam().damage(path);
    const QByteArray before = FileDigest(path);
    const qint64 sizeBefore = QFileInfo(path).size();

    const store::LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
    EXPECT_EQ(result.kind, Kind::Corrupt) << result.message.toStdString();
    EXPECT_TRUE(result.message.startsWith("A base de dados está danificada e precisa ser reparada: "));
    EXPECT_TRUE(result.message.contains(QString::fromUtf8(GetParam().expected)))
        << result.message.toStdString();
    // A damaged file must not be left open in the result.
    EXPECT_FALSE(result.db.isOpen());
    EXPECT_EQ(FileDigest(path), before);
    EXPECT_EQ(QFileInfo(path).size(), sizeBefore);

    // repcli must exit with 1, name the damage on stderr and print no version line.
    const testsupport::ProcessResult info = testsupport::RunRepcli({"db", "info", path});
    EXPECT_EQ(info.exitCode, 1);
    EXPECT_TRUE(info.err.startsWith("A base de dados está danificada: ")) << info.err.toStdString();
    EXPECT_FALSE(info.out.contains("versão")) << info.out.toStdString();

    // The upgrade also refuses, and the digest proves it wrote nothing.
    const testsupport::ProcessResult upgrade = testsupport::RunRepcli({"db", "upgrade", path});
    EXPECT_EQ(upgrade.exitCode, 1);
    EXPECT_EQ(FileDigest(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(BrokenFile{"ZeroLength",
                                 [](const QString& path) {
                                     QFile f(path);
                                     // Opening write-only creates the file and leaves it at 0
                                     // bytes.
                                     ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                 },
                                 "está vazio (0 bytes)"},
                      BrokenFile{"ShorterThanTheHeader",
                                 [](const QString& path) {
                                     CreateFilledDatabase(path, 10);
                                     // 60 bytes is shorter than SQLite's 100-byte header.
                                     Truncate(path, 60);
                                 },
                                 "não é uma base de dados válida"},
                      BrokenFile{"NotADatabase",
                                 [](const QString& path) {
                                     QFile f(path);
                                     ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                     // This file is two 4096-byte pages long but holds no SQLite
                                     // header.
                                     f.write(QByteArray(8192, 'x'));
                                 },
                                 "não é uma base de dados válida"},
                      BrokenFile{"TruncatedToHalf",
                                 [](const QString& path) {
                                     CreateFilledDatabase(path);
                                     // Half the size is rounded down to a multiple of 4096. For
                                     // example, a 1 000 000-byte file is cut to 499 712 bytes,
                                     // which leaves whole pages but fewer than the header counts.
                                     Truncate(path, QFileInfo(path).size() / 2 / 4096 * 4096);
                                 },
                                 "DADOS.FRM"},
                      BrokenFile{"CutInsideAPage",
                                 [](const QString& path) {
                                     CreateFilledDatabase(path);
                                     // Removing 1000 bytes leaves a partial last page.
                                     Truncate(path, QFileInfo(path).size() - 1000);
                                 },
                                 "está truncado"},
                      BrokenFile{"PagesOverwrittenInTheMiddle",
                                 [](const QString& path) {
                                     CreateFilledDatabase(path);
                                     // Three pages of 0xff bytes start at a page boundary near the
                                     // middle. The header stays intact, so only the integrity
                                     // check finds this damage.
                                     Overwrite(path, QFileInfo(path).size() / 2 / 4096 * 4096,
                                               QByteArray(3 * 4096, '\xff'));
                                 },
                                 "a verificação de integridade encontrou: "}),
    [](const ::testing::TestParamInfo<BrokenFile>& tested) { return tested.param.name; });

TEST(DatabaseCheck, SoundFileHasNoDamageAndItsHeaderIsRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DADOS.FRM");
    CreateFilledDatabase(path, 100);
    Database db = Database::open(path);
    // An empty string means no damage was found.
    EXPECT_EQ(store::FindDatabaseDamage(db), "");
    const std::optional<store::DatabaseHeader> header = store::ReadDatabaseHeader(path);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->userVersion, store::kCurrentSchemaVersion);
    // The page size times the page count equals the file size, which shows the header matches the
    // file.
    EXPECT_EQ(header->pageSize * header->pageCount, QFileInfo(path).size());
}

TEST(DatabaseCheck, CompactionRule)
{
    struct Case
    {
        // The boundary is strictly more than a quarter: 250 of 1000 gives false and 251 gives
        // true. An empty file never needs compaction.
        qint64 freePages, pages;
        bool expected;
    } cases[] = {
        {0, 1000, false},   // nothing free
        {250, 1000, false}, // a quarter free
        {251, 1000, true},  // more than a quarter free
        {0, 0, false},      // an empty file
    };
    for (const Case& c : cases)
        EXPECT_EQ(store::NeedsCompaction(c.freePages, c.pages), c.expected) << c.freePages << "/" << c.pages;
}

// The start compacts only a file with more than a quarter of free pages: a file that was never
// compacted (a fresh synchronisation) is left as it is, and no date is kept in the settings file.
TEST(DatabaseCheck, StartCompactsOnlyWhenAQuarterIsFree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("DADOS.FRM");
    CreateFilledDatabase(path);
    const auto open = [&] {
        store::LocalDatabaseResult result = store::OpenLocalDatabase(dir.path());
        ASSERT_EQ(result.kind, Kind::Ok) << result.message.toStdString();
    };
    // This helper deletes the first given percent of rows by rowid and returns the file size right
    // after, as the baseline for the next open.
    const auto freeSomePages = [&](int percent) {
        Database db = Database::open(path);
        db.run("DELETE FROM TB_PRODUTO WHERE ROWID IN (SELECT ROWID FROM TB_PRODUTO ORDER BY ROWID LIMIT "
               "(SELECT COUNT(*) FROM TB_PRODUTO) * :P / 100)",
               {{":P", percent}});
        return QFileInfo(path).size();
    };

    qint64 size = QFileInfo(path).size();
    open();
    EXPECT_EQ(QFileInfo(path).size(), size);
    // Opening a fresh file changes nothing and writes no settings file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(kSettingsFileName)));

    size = freeSomePages(10);
    open();
    // Deleting 10% of the rows frees too few pages, so the size stays the same.
    EXPECT_EQ(QFileInfo(path).size(), size); // few free pages: left alone

    size = freeSomePages(60);
    open();
    // After deleting 60%, the file must shrink below three quarters of its size before the open.
    EXPECT_LT(QFileInfo(path).size(), size * 3 / 4); // more than a quarter free
    Database db = Database::open(path);
    // A free-list count of zero shows compaction left no free pages behind.
    EXPECT_EQ(db.scalar("PRAGMA freelist_count").toLongLong(), 0);
}
