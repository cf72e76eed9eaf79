#pragma once

// The file helpers moved to tests/support; this name stays for tests written before the move.
#include "support/TestFiles.h"

namespace apptest {
using testsupport::ReadFile;
using testsupport::WriteFile;
using testsupport::WriteZip;
using testsupport::ZipEntries;
} // namespace apptest
