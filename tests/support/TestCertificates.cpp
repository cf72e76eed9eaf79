/*
 * Builds a CA and a server certificate it signs using the openssl tool. Each step reads files the
 * step before wrote in the object's temporary folder, and serverArguments hands the resulting
 * certificate and key to the reference server.
 */
#include "TestCertificates.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

TestCertificates::TestCertificates(const QString& names)
{
    // EXPECT rather than ASSERT, so a failing step marks the test failed but the constructor goes
    // on, reporting the command line and openssl's error output.
    const auto run = [&](const QStringList& args) {
        const ProcessResult r = RunProcess("openssl", args, 60000);
        EXPECT_EQ(r.exitCode, 0) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
    };
    const QStringList key{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    run(QStringList{"req", "-x509"} + key +
        QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "3650", "-subj",
                    "/CN=CA de teste"});
    run(QStringList{"req"} + key +
        QStringList{"-keyout", path("server.key"), "-out", path("server.csr"), "-subj",
                    "/CN=servidor de teste"});
    QFile extensions(path("ext.cnf"));
    EXPECT_TRUE(extensions.open(QIODevice::WriteOnly));
    extensions.write("subjectAltName=" + names.toLatin1() + "\n");
    extensions.close();
    run({"x509", "-req", "-in", path("server.csr"), "-CA", path("ca.pem"), "-CAkey", path("ca.key"),
         "-CAcreateserial", "-out", path("server.pem"), "-days", "3650", "-extfile", path("ext.cnf")});
}

QStringList TestCertificates::serverArguments() const
{
    return {"--cert", path("server.pem"), "--key", path("server.key")};
}

} // namespace testsupport
