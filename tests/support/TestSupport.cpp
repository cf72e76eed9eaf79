#include "TestSupport.h"

#include <QDir>
#include <QTcpServer>

namespace testsupport {

void PrepareTestEnvironment()
{
    const auto setDefault = [](const char* name, const QByteArray& value) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, value);
    };
    setDefault("QT_QPA_PLATFORM", "offscreen");
    setDefault("REP_ONLINE", "1");
    setDefault("REP_ECHO_URLS", "");
    setDefault("REP_BUILD_DIR", REP_TEST_BUILD_DIR);
}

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
