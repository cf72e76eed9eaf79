#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// Offscreen windows, a forced online state, no public address-echo service, and the build
// folder known to the helpers below; a variable already set is kept.
void PrepareTestEnvironment();

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 FreeTcpPort();

// Folder of the build tree (executables such as repcli and salesserver live below it).
QString BuildDir();

// Full path of an executable built by this project (for example "tools/repcli/repcli").
QString BuiltExecutable(const QString& relativePath);

// What a finished program printed and returned; exitCode -1 when it did not start or finish.
struct ProcessResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program to completion (killed after timeoutMs) and collects its output.
ProcessResult RunProcess(const QString& program, const QStringList& args, int timeoutMs = 60000);

// The built support command line, run with args.
ProcessResult RunRepcli(const QStringList& args);

} // namespace testsupport
