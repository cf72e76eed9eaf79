/*
 * Tests RunApplicationUpdate against the reference server, whose file area serves the update
 * archives. One server runs for the whole suite, while each test gets a fresh temporary program
 * folder holding an old program, old notes and a database file. serve writes an archive and
 * returns a source whose fallback names a file never written. snapshot records the folder's tree,
 * so each failure case can be checked to leave it unchanged.
 */
#include "sync/ApplicationUpdate.h"

#include "common/QtPrinters.h"
#include "support/SalesServerProcess.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Entries = testsupport::ZipEntries;
using Snapshot = QMap<QString, QByteArray>; // relative path -> contents ("<dir>" for folders)
using testsupport::WriteFile;
using testsupport::WriteZip;

// Walks the folder recursively, hidden entries included, keyed by relative path. QMap keeps the
// keys sorted, so keys() compares with a sorted list, such as "Modelos" before
// "Modelos/folheto.fr3". A file that cannot be opened records empty contents.
Snapshot snapshot(const QString& folder)
{
    Snapshot result;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        result.insert(QDir(folder).relativeFilePath(path),
                      it.fileInfo().isDir() ? QByteArray("<dir>")
                                            : (file.open(QIODevice::ReadOnly), file.readAll()));
    }
    return result;
}

// The reference server's file area serves the archives; the program's folder is a temporary one.
class ApplicationUpdateTest : public ::testing::Test
{
public:
    // One server process serves every test of the suite, and its file area is created up front so
    // WriteZip can write into it.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start()) << server->output().toStdString();
        QDir().mkpath(server->filesPath());
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Replacing the pointer removes the previous folder, which lets the failure cases call
        // SetUp again to get a clean one.
        program = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(program->isValid());
        WriteFile(path("representante"), "old program");
        WriteFile(path("Leiame.txt"), "old notes");
        WriteFile(path("DADOS.FRM"), "the representative's data");
    }

    QString path(const QString& name) const { return QDir(program->path()).filePath(name); }

    // Serves the entries as archive `name` and returns a source whose main address answers.
    UpdateSource serve(const QString& name, const Entries& entries)
    {
        WriteZip(QDir(server->filesPath()).filePath(name), entries);
        // For example, serve("a.zip", ...) gives main .../files/a.zip and fallback
        // .../files/missing-a.zip, which no test writes.
        return {name, server->baseUrl() + "/files/" + name, server->baseUrl() + "/files/missing-" + name};
    }

    static QByteArray read(const QString& path) { return testsupport::ReadFile(path); }

    static testsupport::SalesServerProcess* server;
    std::unique_ptr<QTemporaryDir> program;
};

testsupport::SalesServerProcess* ApplicationUpdateTest::server = nullptr;

TEST_F(ApplicationUpdateTest, ReplacesFilesKeepsBackupsAndNeverTheDatabase)
{
    // Two entries replace existing files and one adds a file in a new folder. "dados.frm" differs
    // from the stored "DADOS.FRM" only in case, and it must not be written either way.
    const UpdateSource source = serve("release1.zip", {{"representante", "new program"},
                                                       {"Leiame.txt", "new notes"},
                                                       {"Modelos/folheto.fr3", "new template"},
                                                       {"dados.frm", "a database that must not land"}});
    const UpdateOutcome outcome = RunApplicationUpdate(source, program->path());
    ASSERT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    // The lists come in name order, not archive order: "representante" is first in the archive.
    EXPECT_EQ(outcome.replaced, QStringList({"Leiame.txt", "representante"}));
    EXPECT_EQ(outcome.added, QStringList({"Modelos/folheto.fr3"}));

    EXPECT_EQ(read(path("representante")), "new program");
    EXPECT_EQ(read(path("representante.BAK")), "old program");
    EXPECT_EQ(read(path("Leiame.txt.BAK")), "old notes");
    EXPECT_EQ(read(path("Modelos/folheto.fr3")), "new template");
    // A newly added file gets no backup.
    EXPECT_FALSE(QFile::exists(path("Modelos/folheto.fr3.BAK")));
    EXPECT_EQ(read(path("DADOS.FRM")), "the representative's data");
    EXPECT_FALSE(QFile::exists(path("dados.frm")));
    EXPECT_FALSE(QFile::exists(path("release1.zip"))); // the archive is deleted
    // The whole tree: nothing else, such as the archive or a temporary file, is left behind.
    EXPECT_EQ(snapshot(program->path()).keys(),
              QStringList({"DADOS.FRM", "Leiame.txt", "Leiame.txt.BAK", "Modelos", "Modelos/folheto.fr3",
                           "representante", "representante.BAK"}));

    // A second update replaces the backups of the first.
    const UpdateOutcome second =
        RunApplicationUpdate(serve("release2.zip", {{"representante", "newer program"}}), program->path());
    ASSERT_TRUE(second.error.isEmpty()) << second.error.toStdString();
    EXPECT_EQ(read(path("representante")), "newer program");
    EXPECT_EQ(read(path("representante.BAK")), "new program");
}

TEST_F(ApplicationUpdateTest, FallbackAddressIsUsedWhenTheMainOneFails)
{
    UpdateSource source = serve("fallback.zip", {{"representante", "new program"}});
    // After the swap the main address names the missing file, so only the fallback can deliver the
    // archive.
    std::swap(source.mainUrl, source.fallbackUrl);
    const UpdateOutcome outcome = RunApplicationUpdate(source, program->path());
    EXPECT_TRUE(outcome.error.isEmpty()) << outcome.error.toStdString();
    EXPECT_EQ(read(path("representante")), "new program");
}

TEST_F(ApplicationUpdateTest, FailuresLeaveTheFolderAsItWas)
{
    // Prepared state of the folder for some cases, then the archive served.
    struct Case
    {
        const char* name;
        std::function<UpdateSource(ApplicationUpdateTest&)> prepare;
        const char* expectedError;
    };
    const Case cases[] = {
        {"both downloads fail",
         [](ApplicationUpdateTest& t) {
             // Neither address names a file in the server's area.
             return UpdateSource{"none.zip", t.server->baseUrl() + "/files/none.zip",
                                 t.server->baseUrl() + "/files/none2.zip"};
         },
         kUpdateDownloadFailed},
        {"broken archive",
         [](ApplicationUpdateTest& t) {
             WriteFile(QDir(t.server->filesPath()).filePath("broken.zip"),
                       "PK\x03\x04 this is not an archive");
             // A file that is not a valid archive, with no fallback address.
             return UpdateSource{"broken.zip", t.server->baseUrl() + "/files/broken.zip", {}};
         },
         kUpdateExtractFailed},
        {"entry outside the program's folder",
         [](ApplicationUpdateTest& t) {
             // The valid entry comes first, yet the folder must end unchanged and nothing may
             // appear beside it.
             return t.serve("escape.zip", {{"representante", "new program"}, {"../fora.txt", "escaped"}});
         },
         kUpdateExtractFailed},
        {"a file cannot be set aside",
         [](ApplicationUpdateTest& t) {
             // The old backup of the last file is a folder with a file: it cannot be removed.
             WriteFile(t.path("representante.BAK/preso.txt"), "stuck");
             // The unchanged snapshot also requires any file set aside earlier in the run to be
             // back in place.
             return t.serve("setaside.zip", {{"Leiame.txt", "new notes"}, {"representante", "new program"}});
         },
         kUpdateRenameFailed},
        {"a new file cannot be placed",
         [](ApplicationUpdateTest& t) {
             // "zz" is a file, so "zz/anexo.txt" cannot be written after the first two files are in place.
             WriteFile(t.path("zz"), "a file in the way");
             // The unchanged snapshot requires the replaced files and their backups to be undone.
             return t.serve(
                 "place.zip",
                 {{"Leiame.txt", "new notes"}, {"representante", "new program"}, {"zz/anexo.txt", "x"}});
         },
         kUpdateExtractFailed},
    };
    // SetUp runs again for each case to give a fresh folder. prepare may write into that folder,
    // so the snapshot is taken after it. Archives from earlier cases stay in the server's area
    // under other names.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const UpdateSource source = c.prepare(*this);
        const Snapshot before = snapshot(program->path());
        const UpdateOutcome outcome = RunApplicationUpdate(source, program->path());
        EXPECT_EQ(outcome.error, QString::fromUtf8(c.expectedError));
        EXPECT_EQ(snapshot(program->path()), before);
        // Resolves to the program folder's parent, where the escaping entry would land.
        EXPECT_FALSE(QFile::exists(QDir(program->path()).filePath("../fora.txt")));
    }
}

} // namespace
