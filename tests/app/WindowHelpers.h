#pragma once

// The window helpers moved to tests/support; this name stays for tests written before the move.
#include "support/WindowHelpers.h"

namespace apptest {
using testsupport::WhenShown;
} // namespace apptest
