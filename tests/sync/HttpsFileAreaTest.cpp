// The server's file area over HTTPS: picture archives and the program's update come from the
// address of the connection (https:// included) and are verified against the private authority
// of Servidor.ini, as the method calls are.
#include "SyncTestSupport.h"
#include "common/Files.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "support/TestCertificates.h"
#include "sync/ApplicationUpdate.h"
#include "sync/BackgroundUpdates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace synctest;

TEST(HttpsFileArea, PicturesAndTheUpdateComeVerifiedFromTheConnectionsAddress)
{
    const testsupport::TestCertificates certificates("DNS:localhost");
    testsupport::SalesServerProcess server;
    // On failure, the server's own output is printed after the assertion.
    ASSERT_TRUE(server.start(certificates.serverArguments() + QStringList{"--seed", "demo", "--scale", "1"}))
        << server.output().toStdString();
    const AppFolder folder(server);
    const QString port = QString::number(server.port());
    ServerEndpoints endpoints = ServerEndpoints::FromPlain("https://localhost", "https://localhost", port,
                                                           server.user(), server.password());
    endpoints.caFile = certificates.path("ca.pem");
    ASSERT_TRUE(SaveServerEndpoints(folder.path(), endpoints));

    TClientModule module(LoadServerEndpoints(folder.path()));
    int preferred = 1;
    ASSERT_TRUE(module.Connect(preferred));
    const QString baseUrl = datasync::PictureBaseUrl(module);
    EXPECT_EQ(baseUrl, "https://localhost:" + port + "/files/");

    store::Database db = folder.open();
    AppContext app;
    app.SetAppDir(folder.path());
    app.SellerCode = 1;
    // An empty result is what the test counts as success.
    EXPECT_EQ(datasync::AtualizaImagens(db, module, app, false), "");
    EXPECT_TRUE(QDir(app.ImagesDir).exists("fundo_principal.jpg"));
    EXPECT_GT(Scalar(db, "SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS").toInt(), 0);

    // Without the private authority the same address is refused, and the old file stays.
    QTemporaryDir scratch;
    // The target is created empty first, so a size of 0 after the failed download shows that
    // nothing was written over it.
    const QString target = scratch.filePath("fundo.zip");
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    QStringList log;
    // No authority file is passed here, so the private authority that signed the server's
    // certificate is not used.
    EXPECT_FALSE(DownloadFile(baseUrl + "imagens_fundorep.zip", target, &log));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Erro ao baixar https://localhost:")) << log[0].toStdString();
    EXPECT_EQ(QFileInfo(target).size(), 0);

    // The same update address is tried with each authority: only the private one may succeed, and
    // the system's gives kUpdateDownloadFailed.
    const struct
    {
        const char* label;
        QString caFile;
        QString error;
    } updates[] = {
        {"the private authority", certificates.path("ca.pem"), ""},
        {"the system's authorities", "", kUpdateDownloadFailed},
    };
    for (const auto& c : updates) {
        SCOPED_TRACE(c.label);
        QTemporaryDir program;
        const UpdateSource source{"atualizacao.zip", baseUrl + "atualizacao.zip", baseUrl + "atualizacao.zip",
                                  c.caFile};
        const UpdateOutcome outcome = RunApplicationUpdate(source, program.path());
        EXPECT_EQ(outcome.error, c.error);
        // Files are added exactly when no error is reported.
        EXPECT_EQ(outcome.added.isEmpty(), !c.error.isEmpty());
    }
}
