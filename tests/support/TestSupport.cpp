#include "TestSupport.h"

#include <QDir>
#include <QTcpServer>

namespace testsupport {

quint16 FreeTcpPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

QString BuildDir()
{
    const QByteArray dir = qgetenv("REP_BUILD_DIR");
    return dir.isEmpty() ? QDir::currentPath() : QString::fromLocal8Bit(dir);
}

QString BuiltExecutable(const QString& relativePath)
{
    return QDir(BuildDir()).filePath(relativePath);
}

} // namespace testsupport
