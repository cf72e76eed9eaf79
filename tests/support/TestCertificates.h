#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A certificate authority and a server certificate it signed for the subject alternative names
// given (for example "DNS:localhost,IP:127.0.0.1"), made with the openssl tool in a temporary
// folder: ca.pem, server.pem and server.key. Failures of the tool are test failures.
class TestCertificates
{
public:
    explicit TestCertificates(const QString& names);

    QString path(const QString& name) const { return m_dir.filePath(name); }
    // The reference server's arguments to serve TLS with this certificate.
    QStringList serverArguments() const;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
