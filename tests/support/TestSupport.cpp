/*
 * Environment and process helpers. PrepareTestEnvironment fills in only variables not yet set, and
 * BuildDir reads REP_BUILD_DIR or else uses the current folder. RunProcess waits up to its timeout
 * and returns the exit code and both outputs as UTF-8; RunRepcli runs the built repcli the same
 * way.
 */
#include "TestSupport.h"

#include <QDir>
#include <QProcess>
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
    // Port 0 lets the system choose. The listener closes on return, so the port is only probably
    // still free; 0 is returned on failure.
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

ProcessResult RunProcess(const QString& program, const QStringList& args, int timeoutMs)
{
    QProcess process;
    process.start(program, args);
    ProcessResult result;
    // A timeout or a failed start leaves exitCode at -1 and puts the reason in err.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.err = QStringLiteral("%1 did not run to completion: %2").arg(program, process.errorString());
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

ProcessResult RunRepcli(const QStringList& args)
{
    return RunProcess(BuiltExecutable(QStringLiteral("tools/repcli/repcli")), args);
}

} // namespace testsupport
