#pragma once

#include <QString>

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

} // namespace testsupport
