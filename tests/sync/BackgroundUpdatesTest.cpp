// The main window's background work against the reference server: picture archives applied once
// and recorded only when applied, a hostile archive refused, and the open-orders report marking
// only the rows as they were sent.
#include "sync/BackgroundUpdates.h"

#include "SyncTestSupport.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

using namespace synctest;

namespace {

// Each test starts its own server with the demo seed at scale 1, points a fresh app folder at it
// and runs a full repcli sync there. It then opens that folder's database and builds a client
// module from the folder's server endpoints.
class BackgroundUpdates : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
        folder = std::make_unique<AppFolder>(server);
        const testsupport::ProcessResult first =
            testsupport::RunRepcli({"sync", "--app-dir", folder->path()});
        ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
        db = folder->open();
        app.SetAppDir(folder->path());
        // Seller 1 is the same code that the hand-sent report below names.
        app.SellerCode = 1;
        module = std::make_unique<TClientModule>(LoadServerEndpoints(folder->path()));
    }

    // Counts the archives recorded as applied in the local database.
    int applied() { return Scalar(db, "SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS").toInt(); }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
    std::unique_ptr<TClientModule> module;
    store::Database db;
    AppContext app;
};

// A zip whose one entry climbs out of the folder it is unpacked into.
void WriteHostileArchive(const QString& path)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    // Static, so the buffer outlives zip_close, which is when libzip reads it; sizeof - 1 leaves
    // out the terminating zero.
    static const char bytes[] = "fora da pasta";
    zip_source_t* source = zip_source_buffer(archive, bytes, sizeof bytes - 1, 0);
    // "../fora.jpg" is the entry that would land beside the images folder.
    ASSERT_GE(zip_file_add(archive, "../fora.jpg", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(BackgroundUpdates, PictureArchivesAreAppliedOnceAndAgainOnlyWhenAllAreAsked)
{
    store::Database serverDb = OpenServerDatabase(server);
    // These are the archives the server lists; the first run must record each one exactly once.
    const int listed = Scalar(serverDb, "SELECT COUNT(*) FROM ARQUIVO_IMAGEM").toInt();
    ASSERT_GT(listed, 0);
    EXPECT_EQ(datasync::AtualizaImagens(db, *module, app, false), "");
    EXPECT_EQ(applied(), listed);
    const QDir images(app.ImagesDir);
    EXPECT_TRUE(images.exists("fundo_principal.jpg")); // the advertising set
    const QStringList pictures = images.entryList({"*.jpg"}, QDir::Files);
    ASSERT_GT(pictures.size(), 4);
    EXPECT_TRUE(images.entryList({"*.zip"}, QDir::Files).isEmpty()) << "downloaded archives are removed";

    // A second run fetches nothing already applied: a removed picture stays removed ...
    // A product picture (the advertising set is fetched on every run).
    const QStringList advertising{"fundo_principal.jpg", "fundo_principal1.jpg", "fundo_principal2.jpg",
                                  "rodape_principal.jpg"};
    // Picks the last picture outside the advertising set, which a second run would fetch again.
    QString picture;
    for (const QString& name : pictures)
        if (!advertising.contains(name))
            picture = name;
    ASSERT_FALSE(picture.isEmpty());
    ASSERT_TRUE(QFile::remove(images.filePath(picture)));
    // An empty string is the success answer. The removed picture stays gone and the count is
    // unchanged, so no recorded archive was fetched again.
    EXPECT_EQ(datasync::AtualizaImagens(db, *module, app, false), "");
    EXPECT_FALSE(images.exists(picture));
    EXPECT_EQ(applied(), listed);
    // ... until every archive is asked for again.
    const testsupport::ProcessResult all =
        testsupport::RunRepcli({"images", "--all", "--app-dir", folder->path()});
    EXPECT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(images.exists(picture));
    EXPECT_EQ(applied(), listed);
    // MAX(ID) equal to the count shows the numbering restarted instead of continuing after the
    // first run's IDs.
    EXPECT_EQ(Scalar(db, "SELECT MAX(ID) FROM TB_ARQUIVO_IMAGENS").toInt(), listed) << "counter reset";
}

TEST_F(BackgroundUpdates, AnArchiveWithAnEntryOutsideTheFolderIsRefusedAndNotRecorded)
{
    // The archive is written to the files area and listed in the server's ARQUIVO_IMAGEM table.
    // The inner block ends the read-write handle before the client syncs.
    QDir().mkpath(server.filesPath());
    WriteHostileArchive(QDir(server.filesPath()).filePath("hostil.zip"));
    {
        store::Database serverDb = OpenServerDatabase(server, store::Database::OpenMode::ReadWrite);
        serverDb.run("INSERT INTO ARQUIVO_IMAGEM (NOME_ARQUIVO, PR_ID_INICIAL, PR_ID_FINAL) VALUES "
                     "('hostil.zip', 0, 0)");
    }
    // Refusing one archive is not an error: the call still succeeds, that archive goes unrecorded
    // and the others are applied.
    EXPECT_EQ(datasync::AtualizaImagens(db, *module, app, false), "");
    EXPECT_FALSE(Scalar(db, "SELECT 1 FROM TB_ARQUIVO_IMAGENS WHERE NOME = 'hostil.zip'").isValid());
    EXPECT_FALSE(QFile::exists(QDir(app.ImagesDir).filePath("../fora.jpg")));
    EXPECT_GT(applied(), 0) << "the other archives were applied";
}

TEST_F(BackgroundUpdates, TheOpenOrdersReportMarksOnlyTheRowsAsTheyWereSent)
{
    QList<qint64> orders;
    for (int i = 0; i < 2; ++i) {
        const testsupport::ProcessResult created =
            testsupport::RunRepcli({"order", "new", "--customer", "7", "--app-dir", folder->path()});
        ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
        // repcli prints the new order's ID on standard output.
        orders << created.out.trimmed().toLongLong();
    }
    ASSERT_EQ(Scalar(db, "SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N'").toInt(), 2);

    // The first order is cancelled while the report is on its way.
    const DataSet sent = datasync::PendingOpenOrders(db);
    DataSetContainer pending;
    pending.add(sent);
    ASSERT_TRUE(module->Connect(app.PreferredServer));
    const DataSetContainer answer =
        module->GetSMClient().PedidosAbertoJSON(QJsonObject{{"TIPO", "VENDEDOR"}, {"CODIGO", 1}}, pending);
    ASSERT_EQ(
        testsupport::RunRepcli({"order", "cancel", QString::number(orders[0]), "--app-dir", folder->path()})
            .exitCode,
        0);
    // Only the row that still matches what was sent is marked. That is one row, the second order,
    // set to 'S' with an internal ID; the cancelled order stays 'N' for the next report.
    EXPECT_EQ(datasync::MarkOpenOrdersReported(db, sent, RequireSingle(answer)), 1);
    EXPECT_EQ(Scalar(db, QString("SELECT ENVIADO FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = %1").arg(orders[0]))
                  .toString(),
              "N");
    EXPECT_EQ(Scalar(db, QString("SELECT ENVIADO FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = %1").arg(orders[1]))
                  .toString(),
              "S");
    EXPECT_GT(Scalar(db, QString("SELECT IDINTERNO FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = %1").arg(orders[1]))
                  .toInt(),
              0);

    // The next report tells the cancellation.
    EXPECT_TRUE(datasync::ReportOpenOrders(db, *module, app));
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N'").toInt(), 0);
    store::Database serverDb = OpenServerDatabase(server);
    EXPECT_EQ(Scalar(serverDb,
                     QString("SELECT TIPOATUALIZACAO FROM PEDIDO_ABERTO WHERE IDPEDIDO = %1").arg(orders[0]))
                  .toString(),
              "C");
}

TEST_F(BackgroundUpdates, AFailedReportLeavesTheRowsPending)
{
    ASSERT_EQ(
        testsupport::RunRepcli({"order", "new", "--customer", "7", "--app-dir", folder->path()}).exitCode, 0);
    // The server restarts with PedidosAbertoJSON answering 500. pointAt updates the folder's
    // endpoints, so a new client module is built from them rather than reusing module.
    server.stop();
    ASSERT_TRUE(server.start({"--fail", "PedidosAbertoJSON=500"})) << server.output().toStdString();
    folder->pointAt(server);
    TClientModule failing(LoadServerEndpoints(folder->path()));
    EXPECT_FALSE(datasync::ReportOpenOrders(db, failing, app));
    // The failed report leaves the order pending for the next attempt.
    EXPECT_EQ(Scalar(db, "SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE ENVIADO = 'N'").toInt(), 1);
}

} // namespace
