#pragma once

#include "store/Database.h"

#include <QDate>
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
    };
    Kind kind = Kind::Ok;
    QString message; // the Portuguese text to show when kind is not Ok
    Database db;     // open when kind is Ok
    int fromVersion = 0;
    int toVersion = 0;
};

// Busy timeout of the program's connections, so a worker's short write does not fail a read.
inline constexpr int kBusyTimeoutMs = 5000;

// One more connection to the program's database (a worker's, a tool's), with the busy timeout.
Database OpenConnection(const QString& path);

// The start sequence of the local database: checks that AppDir/DADOS.FRM exists, connects, finds
// damage (quick_check and the file's header), compacts the file when it is due (NeedsCompaction;
// the day of the last compaction is kept in the settings file) and upgrades the schema in one
// transaction. Shows nothing: the caller shows the message and ends the program or repairs the file.
// Runs on any thread; the returned connection may then be used on another one.
LocalDatabaseResult OpenLocalDatabase(const QString& appDir, int busyTimeoutMs = kBusyTimeoutMs,
                                      const QDate& today = QDate::currentDate());

} // namespace store
