#pragma once

#include "Command.h"
#include "store/Database.h"

#include <optional>

namespace repcli {

// The program's database of the folder given by --app-dir (or REP_APP_DIR), open with the
// program's busy timeout and at the current schema version. When it cannot be opened, the reason
// is printed (the usage for a missing folder) and nothing is returned.
std::optional<store::Database> OpenAppDatabase(const Options& options, const QString& usage);

} // namespace repcli
