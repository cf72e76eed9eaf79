#pragma once

#include "store/Database.h"

#include <QString>

namespace store {

// What happened when the program's database was opened at start.
struct LocalDatabaseResult
{
    enum class Kind
    {
        Ok,            // open and at the current schema version
        Missing,       // DADOS.FRM does not exist: the program must end
        UpgradeFailed, // the upgrade was rolled back: the program must end
        Corrupt,       // the file is damaged: it needs the repair
        Newer,         // made by a newer program: left untouched, the program must end
    };
    Kind kind = Kind::Ok;
    QString message; // the Portuguese text to show when kind is not Ok
    QString notice;  // when Ok: something the representative should know (a foreign log set aside)
    Database db;     // open when kind is Ok
    int fromVersion = 0;
    int toVersion = 0;
};

// Busy timeout of the program's connections, so a worker's short write does not fail a read.
inline constexpr int kBusyTimeoutMs = 5000;

// The program's start (OpenLocalDatabase, after the damage check) and `repcli sync` switch the file
// to a write-ahead log (journal_mode WAL, kept in the file): a commit costs
// one disk sync instead of the rollback journal's four, so a synchronisation's many step commits
// stay cheap, and a connection that reads is never held up by another one that writes. Commits
// stay atomic and durable (synchronous stays FULL). The log is cut back to kLogSizeLimitBytes once
// copied into the file. Failing to switch (another connection inside a transaction) is logged and
// leaves the file as it was; a damaged file throws DbError.
inline constexpr qint64 kLogSizeLimitBytes = 8 * 1024 * 1024;
void UseWriteAheadLog(Database& db);

// One more connection to the program's database (a worker's, a tool's), with the busy timeout. It
// leaves the file's journal mode as it is. A first connection sets a foreign log aside
// (SetAsideForeignLog; its notice goes to the log).
Database OpenConnection(const QString& path);

// The start sequence of the local database: checks that AppDir/DADOS.FRM exists, sets a foreign
// write-ahead log aside (SetAsideForeignLog, its text in `notice`), connects, finds
// damage (quick_check and the file's header), compacts the file when a quarter of it is free
// (CompactWhenDue), switches it to the write-ahead log and upgrades the schema in one transaction. Shows
// nothing: the caller shows the message and ends the program or repairs the file. Runs on any thread; the
// returned connection may then be used on another one.
LocalDatabaseResult OpenLocalDatabase(const QString& appDir, int busyTimeoutMs = kBusyTimeoutMs);

} // namespace store
