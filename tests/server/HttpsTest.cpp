// The server link over HTTPS against the reference server serving TLS with a test certificate.
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "server/TSMClient.h"
#include "support/SalesServerProcess.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using testsupport::TestCertificates;

RestConnection HttpsConnection(const testsupport::SalesServerProcess& server, const QString& host,
                               const QString& caFile)
{
    RestConnection connection;
    connection.host = host;
    connection.port = server.port();
    connection.user = server.user();
    connection.password = server.password();
    connection.connectTimeoutMs = 5000;
    connection.inactivitySeconds = 5;
    connection.caFile = caFile;
    return connection;
}

// Turns one call into text: empty when VerificaSistemaClienteJSON returns normally, otherwise the
// exception's message, so each case can compare just the leading part of an error.
QString CallError(const RestConnection& connection)
{
    try {
        TSMClient(connection).VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}});
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

TEST(Https, VerifiedAgainstThePrivateAuthorityAndRefusedOtherwise)
{
    // Both sets are made for the same name; the server is started with mine's files, so other's
    // ca.pem is a readable authority that did not sign the served certificate.
    const TestCertificates mine("DNS:localhost");
    const TestCertificates other("DNS:localhost");
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start(mine.serverArguments())) << server.output().toStdString();
    // The log line shows the server really serves TLS, so each refusal below comes from
    // verification and not from a plain-HTTP listener.
    EXPECT_TRUE(server.output().contains("ouvindo em https://")) << server.output().toStdString();

    // The matching authority together with a name the certificate holds must succeed before any
    // refusal means anything.
    EXPECT_EQ(CallError(HttpsConnection(server, "https://localhost", mine.path("ca.pem"))), "");

    struct Case
    {
        const char* label;
        QString host;
        QString caFile;
        const char* message;
    } refused[] = {
        {"another authority", "https://localhost", other.path("ca.pem"),
         "O certificado do servidor não foi confirmado: conexão segura recusada"},
        {"the system's authorities",
         "https://localhost",
         {},
         "O certificado do servidor não foi confirmado: conexão segura recusada"},
        {"a name the certificate does not hold", "https://127.0.0.1", mine.path("ca.pem"),
         "O certificado do servidor não foi confirmado: conexão segura recusada"},
        {"an unreadable authority file", "https://localhost", mine.path("missing.pem"),
         "O arquivo de certificados do servidor (CertificadoCA) não pôde ser lido"},
        {"plain HTTP to the TLS port", "localhost", mine.path("ca.pem"),
         "Falha na comunicação com o servidor"},
    };
    // Messages are matched by prefix, since the client may add detail after the fixed text.
    for (const Case& c : refused) {
        const QString error = CallError(HttpsConnection(server, c.host, c.caFile));
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.message))) << c.label << ": " << error.toStdString();
    }
    // The refused clients left the server serving.
    EXPECT_EQ(CallError(HttpsConnection(server, "https://localhost", mine.path("ca.pem"))), "");
}

// Servidor.ini names an https:// host and the authority file, relative to the program's folder.
TEST(Https, ServidorIniWithTheAuthorityFile)
{
    // This certificate holds both the name and the loopback address, so either configured host can
    // pass verification.
    const TestCertificates mine("DNS:localhost,IP:127.0.0.1");
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start(mine.serverArguments())) << server.output().toStdString();
    QTemporaryDir appDir;
    // The authority is copied under a bare file name, so the configuration must resolve it
    // relative to the app folder.
    ASSERT_TRUE(QFile::copy(mine.path("ca.pem"), appDir.filePath("empresa-ca.pem")));
    const testsupport::ProcessResult config = testsupport::RunRepcli(
        {"config", "server", "--app-dir", appDir.path(), "--host1", "https://localhost", "--host2",
         "https://127.0.0.1", "--port", QString::number(server.port()), "--user", "rest", "--password",
         "rest", "--ca-file", "empresa-ca.pem"});
    ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();

    // The relative ca-file name comes back joined to the app folder, as the next check confirms.
    const ServerEndpoints endpoints = LoadServerEndpoints(appDir.path());
    EXPECT_EQ(endpoints.caFile, QDir(appDir.path()).filePath("empresa-ca.pem"));
    EXPECT_EQ(endpoints.settingsProblem, "");
    TClientModule module(endpoints, {5000, 5});
    int preferred = 2;
    ASSERT_TRUE(module.Connect(preferred));
    EXPECT_EQ(preferred, 2);
    EXPECT_EQ(module.connection().host, "https://127.0.0.1");
    EXPECT_EQ(CallError(module.connection()), "");
}
