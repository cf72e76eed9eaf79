#pragma once

#include <QString>

namespace testsupport {

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 FreeTcpPort();

// Folder of the build tree (executables such as repcli and salesserver live below it).
QString BuildDir();

// Full path of an executable built by this project (for example "tools/repcli/repcli").
QString BuiltExecutable(const QString& relativePath);

} // namespace testsupport
