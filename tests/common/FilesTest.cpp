/*
 * Exercises DownloadFile, UnzipFile and SaveJsonByteFile against real files in temporary folders.
 * Downloads come from a cpp-httplib server on the loopback address, archives are built on the spot
 * with libzip, and byte answers are given as JSON arrays. FilesBelow lists the whole tree under a
 * folder. Each failure case can therefore assert that nothing is left behind, neither a
 * half-written file nor a temporary one, and that an older target file still holds its old bytes.
 */
#include "common/Files.h"

#include "LoopbackHttp.h"
#include "QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // The helper returns "<missing>" instead of failing, so comparing a file that does not exist
    // shows a readable difference.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // The parent folders are created first, so a test can write a file into a folder that does not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every file below dir, relative, sorted.
QStringList FilesBelow(const QString& dir)
{
    // QDir::Hidden includes hidden files in the listing, so a leftover temporary file with a
    // leading dot would still show up.
    QStringList result;
    QDir root(dir);
    for (const QFileInfo& info :
         root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString name = info.fileName();
        if (info.isDir()) {
            // A folder is listed with a trailing '/' and then its contents with the folder name as
            // prefix, e.g. "Imagens/", "Imagens/novo/", "Imagens/novo/file.bin". The final sort
            // merges the levels into one order.
            result << name + '/';
            for (const QString& inner : FilesBelow(info.absoluteFilePath()))
                result << name + '/' + inner;
        } else {
            result << name;
        }
    }
    result.sort();
    return result;
}

QByteArray SampleBytes(int size)
{
    // Qt::Uninitialized skips zero-filling because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 256) & 0xFF);
    return bytes;
}

} // namespace

// ---- DownloadFile against a loopback server ----

class DownloadFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        http.server().Get("/file.bin", [this](const httplib::Request& req, httplib::Response& res) {
            cacheControl = req.get_header_value("Cache-Control");
            pragma = req.get_header_value("Pragma");
            res.set_content(std::string(body.constData(), size_t(body.size())), "application/octet-stream");
        });
        http.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // Announces 200000 bytes, sends 1000 and closes the connection.
        http.server().Get("/half", [](const httplib::Request&, httplib::Response& res) {
            // The announced length is 200000. The provider writes 1000 bytes at offset 0 and
            // returns false on the next call, which ends the response early.
            res.set_content_provider(200000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0)
                                             return false;
                                         const std::string part(1000, 'x');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        // A redirect away from HTTP, to a file of the machine.
        http.server().Get("/tofile", [this](const httplib::Request&, httplib::Response& res) {
            // The redirect points at localFile, which lives in a separate temporary folder, so a
            // download that followed it would copy that file's bytes into the target.
            res.set_redirect("file://" + localFile.toStdString());
        });
        // All routes are registered before start(), as LoopbackHttp requires.
        http.start();
        // localFile is written after start(). This is fine because the handlers read it only when
        // a request arrives.
        WriteBytes(localFile, "local secret");
    }

    // Turns a route path into a full URL on the port the server bound.
    QString url(const char* path) { return QString::fromStdString(http.url(path)); }

    LoopbackHttp http;
    QByteArray body = SampleBytes(300000);
    std::string cacheControl, pragma;
    // dir receives the download targets. elsewhere holds the local file apart from dir, so that
    // file does not affect FilesBelow(dir).
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    // elsewhere is declared before this member, so it already exists when filePath is called
    // during construction.
    QString localFile = elsewhere.filePath("local.txt");
};

TEST_F(DownloadFileTest, SuccessWritesTheWholeFileAndAsksForAnUncachedAnswer)
{
    const QString target = dir.filePath("Imagens/novo/file.bin");
    QStringList log;
    // On failure the collected log is printed with the assertion.
    ASSERT_TRUE(DownloadFile(url("/file.bin"), target, &log)) << log.join('\n').toStdString();
    EXPECT_EQ(ReadBytes(target), body);
    EXPECT_EQ(cacheControl, "no-cache");
    EXPECT_EQ(pragma, "no-cache");
    // A successful download adds nothing to the log.
    EXPECT_TRUE(log.isEmpty());
    // Both missing parent folders of the target are created, and nothing else is left in dir.
    EXPECT_EQ(FilesBelow(dir.path()), QStringList({"Imagens/", "Imagens/novo/", "Imagens/novo/file.bin"}));

    // A second download replaces the file.
    body = SampleBytes(10);
    // The second call passes no log, and the 10-byte body must replace the earlier 300000-byte
    // file.
    ASSERT_TRUE(DownloadFile(url("/file.bin"), target));
    EXPECT_EQ(ReadBytes(target), body);
}

TEST_F(DownloadFileTest, FailuresLeaveTheOldFileAndNoTemporaryFile)
{
    // Each case names the URL and the text that the single log line must contain; every case also
    // requires the line to contain the URL itself.
    const struct
    {
        const char* name;
        QString url;
        const char* logged;
    } cases[] = {
        {"404", url("/missing"), "HTTP 404"},
        {"refused", QStringLiteral("http://127.0.0.1:%1/x").arg(testsupport::FreeTcpPort()),
         "Erro ao baixar"},
        {"half-sent body", url("/half"), "Erro ao baixar"},
        {"local file", "file://" + localFile, "Erro ao baixar"},
        {"redirect to a local file", url("/tofile"), "Erro ao baixar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses a fresh folder whose target already holds "old contents".
        QTemporaryDir folder;
        const QString target = folder.filePath("update.zip");
        WriteBytes(target, "old contents");
        QStringList log;
        EXPECT_FALSE(DownloadFile(c.url, target, &log));
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(c.logged)) << log[0].toStdString();
        EXPECT_TRUE(log[0].contains(c.url)) << log[0].toStdString();
        EXPECT_EQ(ReadBytes(target), QByteArray("old contents"));
        // Only update.zip remains, so any temporary download file was removed.
        EXPECT_EQ(FilesBelow(folder.path()), QStringList({"update.zip"}));

        // Without an earlier file nothing is left behind at all.
        QFile::remove(target);
        // The second pass has no earlier target and no log, and the folder must end up empty.
        EXPECT_FALSE(DownloadFile(c.url, target));
        EXPECT_EQ(FilesBelow(folder.path()), QStringList());
    }
}

// ---- UnzipFile on archives made here with libzip ----

namespace {

struct Entry
{
    QString name;
    QByteArray data; // ignored for folder entries (names ending in '/')
};

// Names ending in '/' become folder entries. Other entries are added from a malloc'd copy that
// libzip takes over and frees, because the last argument of zip_source_buffer is 1. ZIP_TRUNCATE
// makes a second call on the same path start from an empty archive.
void MakeZip(const QString& path, const QList<Entry>& entries, bool store = false)
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const Entry& e : entries) {
        const QByteArray name = e.name.toUtf8();
        if (e.name.endsWith('/')) {
            ASSERT_GE(zip_dir_add(zip, name.constData(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(zip);
            continue;
        }
        void* copy = malloc(size_t(e.data.size()) + 1);
        memcpy(copy, e.data.constData(), size_t(e.data.size()));
        zip_source_t* source = zip_source_buffer(zip, copy, zip_uint64_t(e.data.size()), 1);
        const zip_int64_t index =
            zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << zip_strerror(zip);
        // ZIP_CM_STORE keeps the data uncompressed, so its raw bytes appear verbatim in the
        // archive. The CRC test depends on this.
        if (store)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    // The entries are written when the archive is closed, so a failure here means the archive was
    // not created.
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace

TEST(UnzipFile, ExtractsFilesAndFolders)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath("imagens.zip");
    const QByteArray picture = SampleBytes(50000);
    // The archive mixes a 50000-byte file, a nested file, an empty folder, a "./" entry, a
    // backslash path and a non-ASCII name. The expected tree shows that "./" adds nothing, the
    // backslash becomes a folder separator and the accented name is kept.
    MakeZip(archive, {{"A.jpg", picture},
                      {"sub/B.txt", "texto"},
                      {"vazia/", {}},
                      {"./", {}},
                      {"win\\C.txt", "barra invertida"},
                      {"preço.txt", "acento"}});
    const QString target = dir.filePath("out/Imagens");
    QString error;
    ASSERT_TRUE(UnzipFile(archive, target, &error)) << error.toStdString();
    EXPECT_EQ(FilesBelow(target),
              QStringList({"A.jpg", "preço.txt", "sub/", "sub/B.txt", "vazia/", "win/", "win/C.txt"}));
    EXPECT_EQ(ReadBytes(target + "/A.jpg"), picture);
    EXPECT_EQ(ReadBytes(target + "/win/C.txt"), QByteArray("barra invertida"));

    // Extracting again replaces the files.
    MakeZip(archive, {{"A.jpg", "nova"}});
    ASSERT_TRUE(UnzipFile(archive, target));
    EXPECT_EQ(ReadBytes(target + "/A.jpg"), QByteArray("nova"));
}

TEST(UnzipFile, RefusesUnsafeNamesAndWritesNothing)
{
    // The unsafe names cover parent steps, absolute and drive paths, backslash forms, a ':' stream
    // suffix, device names with and without an extension, a wildcard and a folder ending in a dot.
    // "sub/../ok.txt" is refused too, even though it stays inside the target.
    for (const char* unsafe : {"../evil.txt", "/tmp/evil.txt", "C:/evil.txt", "C:evil.txt", "c:\\evil.txt",
                               "sub/../../evil.txt", "..\\evil.txt", "sub/../ok.txt", "file.txt:stream", "..",
                               "sub/CON", "aux.txt", "a?b.txt", "trailing./x.txt"}) {
        SCOPED_TRACE(unsafe);
        QTemporaryDir dir;
        const QString archive = dir.filePath("update.zip");
        // good.txt comes first in the archive. Requiring it to be absent shows that every name is
        // checked before anything is written.
        MakeZip(archive, {{"good.txt", "ok"}, {QString::fromUtf8(unsafe), "evil"}});
        const QString target = dir.filePath("a/b");
        QString error;
        EXPECT_FALSE(UnzipFile(archive, target, &error));
        EXPECT_TRUE(error.contains("nome inválido")) << error.toStdString();
        // Only the archive may remain, so not even the target folders a/b are created.
        EXPECT_EQ(FilesBelow(dir.path()), QStringList({"update.zip"}))
            << "nothing extracted, inside or outside";
    }
}

TEST(UnzipFile, DamagedOrMissingArchives)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(UnzipFile(dir.filePath("none.zip"), dir.filePath("out"), &error));
    // A missing archive reports that it could not be opened.
    EXPECT_TRUE(error.startsWith("Não foi possível abrir o arquivo compactado")) << error.toStdString();

    WriteBytes(dir.filePath("text.zip"), "this is not a zip archive");
    // For bytes that are not a zip archive, only the failure is checked.
    EXPECT_FALSE(UnzipFile(dir.filePath("text.zip"), dir.filePath("out"), &error));

    // A stored entry whose data was changed fails its CRC check: no half file is left.
    const QString archive = dir.filePath("crc.zip");
    MakeZip(archive, {{"first.txt", "fine"}, {"data.bin", QByteArray(5000, 'A')}}, true);
    QByteArray bytes = ReadBytes(archive);
    // Because the entry is stored, its run of 'A' bytes appears in the file. Changing one byte 50
    // into the first run damages data.bin without touching any header, so the fault shows only as
    // a CRC mismatch during extraction.
    const qsizetype at = bytes.indexOf(QByteArray(100, 'A'));
    ASSERT_GE(at, 0);
    bytes[at + 50] = 'B';
    WriteBytes(archive, bytes);
    EXPECT_FALSE(UnzipFile(archive, dir.filePath("out"), &error));
    EXPECT_TRUE(error.contains("danificado")) << error.toStdString();
    // first.txt, extracted before the damaged entry, stays, while the partial data.bin is removed.
    EXPECT_EQ(FilesBelow(dir.filePath("out")), QStringList({"first.txt"}));
}

// ---- SaveJsonByteFile ----

TEST(SaveJsonByteFile, WritesTheAnnouncedBytes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("Boletos/novo");
    // The array holds comma-separated byte values (spaces are allowed), then the byte count, then
    // the file name. The name is returned, and the missing folders Boletos/novo are created.
    EXPECT_EQ(SaveJsonByteFile(QJsonArray{"72,101, 108,  108,111", 5, "boleto.pdf"}, folder),
              QString("boleto.pdf"));
    EXPECT_EQ(ReadBytes(folder + "/boleto.pdf"), QByteArray("Hello"));

    // Count as text, quoted name, values beyond the count ignored, 0 and 255 kept.
    EXPECT_EQ(SaveJsonByteFile(QJsonArray{"0,255,1,2", "2", "\"b.pdf\""}, folder), QString("b.pdf"));
    EXPECT_EQ(ReadBytes(folder + "/b.pdf"), QByteArray("\x00\xFF", 2));

    // An empty value list with a count of 0 writes an empty file.
    EXPECT_EQ(SaveJsonByteFile(QJsonArray{"", 0, "vazio.pdf"}, folder), QString("vazio.pdf"));
    EXPECT_EQ(ReadBytes(folder + "/vazio.pdf"), QByteArray());
}

TEST(SaveJsonByteFile, RefusesBadAnswersWithoutWriting)
{
    // Each bad answer must throw FileError whose message contains the given text. Positions are
    // counted from 1, so in "1,256,3" the value 256 is position 2. "1,2" with a count of 3 reports
    // "2 de 3".
    const struct
    {
        const char* name;
        QJsonArray array;
        const char* message;
    } cases[] = {
        {"two elements", QJsonArray{"1,2", 2}, "incompleta"},
        {"empty", QJsonArray{}, "incompleta"},
        {"parent folder", QJsonArray{"1", 1, "../x.pdf"}, "Nome de arquivo inválido"},
        {"subfolder", QJsonArray{"1", 1, "a/x.pdf"}, "Nome de arquivo inválido"},
        {"backslash", QJsonArray{"1", 1, "a\\x.pdf"}, "Nome de arquivo inválido"},
        {"drive", QJsonArray{"1", 1, "C:x.pdf"}, "Nome de arquivo inválido"},
        {"dot dot", QJsonArray{"1", 1, ".."}, "Nome de arquivo inválido"},
        {"no name", QJsonArray{"1", 1, ""}, "Nome de arquivo inválido"},
        {"device", QJsonArray{"1", 1, "nul.pdf"}, "Nome de arquivo inválido"},
        {"trailing dot", QJsonArray{"1", 1, "x.pdf."}, "Nome de arquivo inválido"},
        {"above 255", QJsonArray{"1,256,3", 3, "x.pdf"}, "valor inválido na posição 2"},
        {"negative", QJsonArray{"-1", 1, "x.pdf"}, "valor inválido na posição 1"},
        {"not a number", QJsonArray{"1,a", 2, "x.pdf"}, "valor inválido na posição 2"},
        {"short", QJsonArray{"1,2", 3, "x.pdf"}, "incompleto: 2 de 3"},
        {"no bytes", QJsonArray{"", 1, "x.pdf"}, "incompleto: 0 de 1"},
        {"negative count", QJsonArray{"1", -1, "x.pdf"}, "Tamanho"},
        {"fractional count", QJsonArray{"1,2", 1.5, "x.pdf"}, "Tamanho"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        WriteBytes(dir.filePath("x.pdf"), "old");
        try {
            SaveJsonByteFile(c.array, dir.filePath("out"));
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.what();
        }
        // The out folder is not created and x.pdf keeps "old", so every check runs before anything
        // touches the disk.
        EXPECT_EQ(FilesBelow(dir.path()), QStringList({"x.pdf"}));
        EXPECT_EQ(ReadBytes(dir.filePath("x.pdf")), QByteArray("old"));
    }
}
