#pragma once

// Moved to the shell core library (src/shell), shared with repcli; kept for one landing.
#include "shell/StartupRules.h"
