#pragma once

#include <QString>

namespace store {
class Database;
}

namespace salesserver {

// Creates the server's tables and indexes when missing (safe to run on an existing database).
void CreateServerSchema(store::Database& db);

// True when the database holds no company row yet (a fresh file that needs a seed or an import).
bool IsServerDatabaseEmpty(store::Database& db);

} // namespace salesserver
