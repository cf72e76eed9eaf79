#include "store/DatabaseCheck.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <sqlite3.h>

namespace store {

namespace {

constexpr int kHeaderSize = 100;
constexpr char kMagic[] = "SQLite format 3"; // followed by a NUL, 16 bytes in all
constexpr int kQuickCheckLines = 3;          // reported lines of a failed check

quint32 bigEndian32(const uchar* bytes)
{
    return qFromBigEndian<quint32>(bytes);
}

QString fileName(const QString& path)
{
    return QFileInfo(path).fileName();
}

constexpr int kLogHeaderSize = 32;
constexpr quint32 kLogMagic = 0x377f0682; // the low bit names the checksum byte order

// The page size a write-ahead log declares; 0 when the file is not a log the engine would read
// (the engine ignores such a file and starts a new log).
int logPageSize(const QString& logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray header = log.read(kLogHeaderSize);
    if (header.size() < kLogHeaderSize)
        return 0;
    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    if ((bigEndian32(bytes) & ~1u) != kLogMagic)
        return 0;
    return int(bigEndian32(bytes + 8));
}

enum class LogVerdict
{
    Belongs,  // sound with the log, or nothing to judge
    InUse,    // another connection has the file open: the log is its own
    Damaging, // the file read through the log is damaged
};

// Reads the file as the log would leave it, holding the file for this connection alone (an
// exclusive lock fails at once while anybody else has it open). The connection never copies the
// log into the file, not even when it closes as the last one.
LogVerdict judgeLog(const QString& databasePath)
{
    try {
        Database probe = Database::open(databasePath);
        sqlite3_db_config(probe.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        probe.exec(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
        Statement check = probe.prepare(QStringLiteral("PRAGMA quick_check(1)"));
        const bool sound = check.step() && check.value(0).toString() == QLatin1String("ok");
        return sound ? LogVerdict::Belongs : LogVerdict::Damaging;
    } catch (const DbError& e) {
        if (e.primaryCode() == SQLITE_BUSY || e.primaryCode() == SQLITE_LOCKED)
            return LogVerdict::InUse;
        if (e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB)
            return LogVerdict::Damaging;
        // Unreadable for another reason (permissions, a full disk): the normal start reports it.
        qCWarning(lcStore) << "write-ahead log not judged:" << e.what();
        return LogVerdict::Belongs;
    }
}

// Whether the file alone (its log out of the way) passes the damage check.
bool soundWithoutLog(const QString& databasePath)
{
    try {
        Database alone = Database::open(databasePath, Database::OpenMode::ReadOnly);
        return FindDatabaseDamage(alone).isEmpty();
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

std::optional<DatabaseHeader> ReadDatabaseHeader(const QString& path, QString* problem)
{
    const auto fail = [&](const QString& text) -> std::optional<DatabaseHeader> {
        if (problem)
            *problem = text;
        return std::nullopt;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(
            QStringLiteral("o arquivo %1 não pode ser lido (%2)").arg(fileName(path), file.errorString()));
    if (file.size() == 0)
        return fail(QStringLiteral("o arquivo %1 está vazio (0 bytes)").arg(fileName(path)));
    const QByteArray header = file.read(kHeaderSize);
    if (header.size() < kHeaderSize || !header.startsWith(QByteArray(kMagic, sizeof kMagic)))
        return fail(QStringLiteral("o arquivo %1 não é uma base de dados válida").arg(fileName(path)));

    const auto* bytes = reinterpret_cast<const uchar*>(header.constData());
    DatabaseHeader result;
    const int rawPageSize = qFromBigEndian<quint16>(bytes + 16);
    result.pageSize = rawPageSize == 1 ? 65536 : rawPageSize;
    if (result.pageSize < 512 || (result.pageSize & (result.pageSize - 1)) != 0)
        return fail(QStringLiteral("o cabeçalho do arquivo %1 está danificado").arg(fileName(path)));
    // The declared size is valid only when written by the same change as the change counter.
    const quint32 changeCounter = bigEndian32(bytes + 24);
    const quint32 validFor = bigEndian32(bytes + 92);
    if (changeCounter == validFor)
        result.pageCount = bigEndian32(bytes + 28);
    result.userVersion = qint32(bigEndian32(bytes + 60));
    return result;
}

QString FindFileDamage(const QString& path)
{
    QString problem;
    const std::optional<DatabaseHeader> header = ReadDatabaseHeader(path, &problem);
    if (!header)
        return problem;
    const qint64 size = QFileInfo(path).size();
    const qint64 declared = header->pageCount * header->pageSize;
    // A database file always holds whole pages, at least as many as its header declares.
    const qint64 wholePages = (size + header->pageSize - 1) / header->pageSize * header->pageSize;
    const qint64 expected = std::max(declared, wholePages);
    if (size < expected)
        return QStringLiteral("o arquivo %1 está truncado (%2 de %3 bytes)")
            .arg(fileName(path))
            .arg(size)
            .arg(expected);
    return {};
}

QString FindDatabaseDamage(Database& db)
{
    // A first read rolls back what a crash left in a journal, so that the header below is current.
    std::optional<DbError> unreadable;
    try {
        db.scalar(QStringLiteral("PRAGMA schema_version"));
    } catch (const DbError& e) {
        if (e.primaryCode() != SQLITE_CORRUPT && e.primaryCode() != SQLITE_NOTADB)
            throw;
        unreadable = e;
    }
    // quick_check finds nothing wrong in an empty file, and the size says more than the engine.
    if (const QString damage = FindFileDamage(db.path()); !damage.isEmpty())
        return damage;
    if (unreadable)
        return unreadable->message();

    QStringList findings;
    try {
        Statement check = db.prepare(QStringLiteral("PRAGMA quick_check(%1)").arg(kQuickCheckLines));
        while (check.step())
            findings << check.value(0).toString();
    } catch (const DbError& e) {
        if (e.primaryCode() != SQLITE_CORRUPT && e.primaryCode() != SQLITE_NOTADB)
            throw;
        findings = QStringList{e.message()};
    }
    if (findings != QStringList{QStringLiteral("ok")})
        return QStringLiteral("a verificação de integridade encontrou: ") +
               findings.join(QStringLiteral("; "));
    return {};
}

bool NeedsCompaction(qint64 freePages, qint64 pageCount)
{
    return pageCount > 0 && freePages * 4 > pageCount;
}

bool CompactWhenDue(Database& db)
{
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    if (!NeedsCompaction(freePages, pages))
        return false;
    try {
        db.exec(QStringLiteral("VACUUM"));
        qCInfo(lcStore) << "database compacted:" << freePages << "free pages of" << pages;
        return true;
    } catch (const DbError& e) {
        if (e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB)
            throw;
        qCWarning(lcStore) << "VACUUM failed, the file keeps its free pages:" << e.what();
        return false;
    }
}

QString SetAsideForeignLog(const QString& databasePath)
{
    const QString logPath = databasePath + QLatin1String("-wal");
    const QFileInfo log(logPath);
    if (!log.exists() || log.size() == 0)
        return {};
    const int pageSize = logPageSize(logPath);
    const std::optional<DatabaseHeader> header = ReadDatabaseHeader(databasePath);
    if (pageSize == 0 ||
        !header) // an unreadable log is ignored by the engine; a bad file is the damage check's
        return {};

    QString reason;
    if (pageSize != header->pageSize) {
        reason = QStringLiteral("páginas de %1 bytes numa base de páginas de %2 bytes")
                     .arg(pageSize)
                     .arg(header->pageSize);
    } else {
        const LogVerdict verdict = judgeLog(databasePath);
        if (verdict != LogVerdict::Damaging)
            return {};
        reason = QStringLiteral("aplicado, danificaria a base de dados");
    }

    const QString aside =
        logPath + QLatin1Char('.') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    if (!QFile::rename(logPath, aside)) {
        qCWarning(lcStore).noquote() << "foreign write-ahead log could not be moved aside:" << logPath;
        return {};
    }
    QFile::remove(databasePath + QLatin1String("-shm")); // the log's index, rebuilt by the engine
    // Damaged on its own as well: the log is put back and the file goes to the repair with it.
    if (pageSize == header->pageSize && !soundWithoutLog(databasePath)) {
        QFile::rename(aside, logPath);
        return {};
    }
    const QString notice =
        QStringLiteral("O arquivo %1 não pertence à base de dados %2 (%3) e foi movido para %4 sem ser "
                       "aplicado.")
            .arg(log.fileName(), QFileInfo(databasePath).fileName(), reason, QFileInfo(aside).fileName());
    qCWarning(lcStore).noquote() << notice;
    return notice;
}

} // namespace store
