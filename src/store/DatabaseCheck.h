#pragma once

#include "store/Database.h"

#include <QString>
#include <optional>

namespace store {

// The fixed part of a database file's header that the checks and the repair need.
struct DatabaseHeader
{
    int pageSize = 0;
    qint64 pageCount = 0; // as the header declares it; 0 when the header does not say
    int userVersion = 0;  // PRAGMA user_version, read without the engine
};

// Reads the header of a database file. Empty (with a Portuguese reason in *problem) when the
// file cannot be read, is empty, or does not start with a database header.
std::optional<DatabaseHeader> ReadDatabaseHeader(const QString& path, QString* problem = nullptr);

// What is wrong with the file on disk, judged from its size and header alone: empty, not a
// database, or shorter than the pages its header declares. Empty text for a plausible file.
QString FindFileDamage(const QString& path);

// The full start-up check of an open connection: a first read (which rolls back a transaction a
// crash left behind), the file's size and header, then PRAGMA quick_check. Empty text for a sound
// file; otherwise a Portuguese description of the damage. Engine errors other than damage
// (a busy or unreadable file) throw DbError.
QString FindDatabaseDamage(Database& db);

// Whether the file is worth compacting: when its free pages are more than a quarter of it. The
// damage check does not need a compaction (quick_check reads every page), so a file that holds
// little free space is left alone however long ago it was last compacted.
bool NeedsCompaction(qint64 freePages, qint64 pageCount);

// Compacts the file when NeedsCompaction says so; true when it did. A damaged file throws DbError;
// any other failure (a locked file, a full disk, a read-only folder) is logged and leaves the file
// as it was.
bool CompactWhenDue(Database& db);

// A write-ahead log beside a file is played into the file by the next connection that copies it
// home, so one that belongs to another file (copied over a folder by hand) damages the file for
// good. Called before a process first connects: when nobody else has the file open and a log
// is there, the log is judged without applying it (its page size against the file's, then a
// quick_check of the file as the log would leave it, through a connection that never copies the
// log home). A log that would damage a sound file is moved aside as DADOS.FRM-wal.<date-time>
// and never applied. Returns the Portuguese notice to show when it moved one, empty otherwise;
// a file in use by another connection or process is left alone (its log is that connection's).
QString SetAsideForeignLog(const QString& databasePath);

} // namespace store
