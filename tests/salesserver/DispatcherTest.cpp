// The request dispatcher of the server, called directly on an empty server database.
#include "DemoFiles.h"
#include "HttpServer.h"
#include "ServerSchema.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace salesserver;

namespace {

class Dispatcher : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        options.databasePath = dir.filePath(QStringLiteral("server.db"));
        store::Database db = store::Database::open(options.databasePath, store::Database::OpenMode::Create);
        CreateServerSchema(db);
    }

    HttpAnswer get(const QByteArray& target)
    {
        return dispatcher.handle(QStringLiteral("GET"), target, "Basic " + QByteArray("rest:rest").toBase64(),
                                 {}, QStringLiteral("127.0.0.1"));
    }

    int count(const QString& table)
    {
        store::Database db =
            store::Database::open(options.databasePath, store::Database::OpenMode::ReadWrite);
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }

    QTemporaryDir dir;
    ServerOptions options;
    ServerClock clock{QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC)};
    FileStore files{dir.filePath(QStringLiteral("files")), dir.filePath(QStringLiteral("server.db"))};
    RequestDispatcher dispatcher{options, clock, files};
};

// Numbers in the URL that are not finite or do not fit their parameter are refused, never converted.
TEST_F(Dispatcher, NumbersOutsideTheirParameterAreRefused)
{
    const QByteArray log = "/datasnap/rest/TSM/GravaDadosConexaoJSON/";
    const QByteArray rest = "/1.01.030/Obs/S/%27PC%27/%27%27/%27%27/u/d/V/";
    struct Case
    {
        const char* label;
        QByteArray target;
    };
    const Case cases[] = {
        {"seller NaN", log + "nan/0/-1/0" + rest},
        {"seller infinite", log + "inf/0/-1/0" + rest},
        {"order count beyond an integer", log + "1/0/-1/1e12" + rest},
        {"order count not a number", log + "1/0/-1/um" + rest},
    };
    for (const Case& c : cases) {
        const HttpAnswer answer = get(c.target);
        EXPECT_EQ(answer.status, 400) << c.label;
        EXPECT_TRUE(answer.body.startsWith("{\"error\":")) << c.label;
    }
    EXPECT_EQ(count(QStringLiteral("CONEXAO")), 0);
    EXPECT_EQ(get(log + "1/0/-1/1" + rest).status, 200);
    EXPECT_EQ(count(QStringLiteral("CONEXAO")), 1);
}

// Only plain files of the files folder are served: a link is not followed, wherever it points,
// and a dangling one is not written through by the generated archives.
TEST_F(Dispatcher, FilesAreServedFromPlainFilesOnly)
{
    const QString folder = dir.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write(folder + QStringLiteral("/fotos_1.zip"), "PLAIN"));
    ASSERT_TRUE(write(dir.filePath(QStringLiteral("segredo.txt")), "SECRET"));
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("segredo.txt")), folder + QStringLiteral("/fora.zip")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/fotos_1.zip"), folder + QStringLiteral("/dentro.zip")));
    ASSERT_TRUE(QFile::link(dir.path(), folder + QStringLiteral("/pasta")));
    // The name of an archive the server would generate, as a link to a file that does not exist.
    const QString dangling = dir.filePath(QStringLiteral("criado_pelo_link"));
    ASSERT_TRUE(QFile::link(dangling, folder + QStringLiteral("/") + FileStore::AdvertisingArchive()));

    const HttpAnswer plain = get("/files/fotos_1.zip");
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(plain.body, "PLAIN");
    for (const QByteArray& name : {QByteArray("fora.zip"), QByteArray("dentro.zip"), QByteArray("pasta"),
                                   FileStore::AdvertisingArchive().toUtf8()}) {
        const HttpAnswer answer = get("/files/" + name);
        EXPECT_EQ(answer.status, 404) << name.constData();
        EXPECT_FALSE(answer.body.contains("SECRET")) << name.constData();
    }
    EXPECT_FALSE(QFile::exists(dangling));
}

} // namespace
