// The test helper that runs the built server.
#include "server/TSMClient.h"
#include "support/SalesServerProcess.h"

#include <gtest/gtest.h>

// The server logs a line per request; a test that never reads that log must still be answered.
TEST(SalesServerProcess, ManyRequestsAreAnsweredWhileNobodyReadsTheLog)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    RestConnection connection;
    connection.host = server.host();
    connection.port = server.port();
    connection.user = server.user();
    connection.password = server.password();
    connection.connectTimeoutMs = 5000;
    connection.inactivitySeconds = 5;
    const TSMClient client(connection);
    for (int i = 0; i < 1500; ++i) {
        // An unknown customer: a short request whose log line is long enough to fill a pipe.
        ASSERT_NO_THROW(client.VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", QString::number(i)}}))
            << "request " << i;
    }
    server.stop();
    EXPECT_TRUE(server.output().contains(QStringLiteral("VerificaSistemaClienteJSON 200")));
}

// A server that cannot start says why, through the helper's output.
TEST(SalesServerProcess, RefusedOptionIsReportedInTheOutput)
{
    testsupport::SalesServerProcess server;
    EXPECT_FALSE(server.start({"--scale", "0"}));
    const QString output = server.output();
    EXPECT_TRUE(output.contains(QString::fromUtf8("Valor inválido para --scale: 0"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("ended with code 2"))) << output.toStdString();
}
