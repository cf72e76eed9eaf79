#include "store/LocalDatabase.h"

#include "common/AppContext.h"
#include "store/DatabaseCheck.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <sqlite3.h>

namespace store {

namespace {

const char* const kMissingMessage =
    "Não foi possível localizar a base de dados. Favor entrar em contato com o suporte.";
const char* const kUpgradeFailedMessage =
    "Ocorreu o seguinte erro ao tentar comunicar com o banco de dados: ";
const char* const kCorruptMessage = "A base de dados está danificada e precisa ser reparada: ";

bool isDamaged(const DbError& e)
{
    return e.primaryCode() == SQLITE_CORRUPT || e.primaryCode() == SQLITE_NOTADB;
}

LocalDatabaseResult failure(LocalDatabaseResult::Kind kind, const QString& message)
{
    LocalDatabaseResult result;
    result.kind = kind;
    result.message = message;
    return result;
}

LocalDatabaseResult corrupt(const QString& damage)
{
    qCWarning(lcStore).noquote() << "damaged database:" << damage;
    return failure(LocalDatabaseResult::Kind::Corrupt, QString::fromUtf8(kCorruptMessage) + damage);
}

} // namespace

void UseWriteAheadLog(Database& db)
{
    try {
        const QString mode = db.scalar(QStringLiteral("PRAGMA journal_mode = WAL")).toString();
        if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
            qCWarning(lcStore).noquote() << "database keeps journal mode" << mode;
        // A large transaction (a full catalogue) grows the log; it is cut back once copied home.
        db.exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(kLogSizeLimitBytes));
    } catch (const DbError& e) {
        if (isDamaged(e))
            throw;
        // Another connection in the middle of a transaction: the file keeps its journal for now.
        qCWarning(lcStore) << "write-ahead log not set:" << e.what();
    }
}

Database OpenConnection(const QString& path)
{
    SetAsideForeignLog(path);
    Database db = Database::open(path);
    db.setBusyTimeout(kBusyTimeoutMs);
    // A connection's own setting: the file's journal mode is left as the program's start set it.
    db.exec(QStringLiteral("PRAGMA journal_size_limit = %1").arg(kLogSizeLimitBytes));
    return db;
}

LocalDatabaseResult OpenLocalDatabase(const QString& appDir, int busyTimeoutMs)
{
    const QString path = QDir(appDir).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFile::exists(path))
        return failure(LocalDatabaseResult::Kind::Missing, QString::fromUtf8(kMissingMessage));

    LocalDatabaseResult result;
    result.notice = SetAsideForeignLog(path);
    try {
        result.db = Database::open(path);
        result.db.setBusyTimeout(busyTimeoutMs);
        if (const QString damage = FindDatabaseDamage(result.db); !damage.isEmpty())
            return corrupt(damage);
        // Nothing writes to a newer program's file: no compaction, no log, no upgrade.
        if (const int version = ReadSchemaVersion(result.db); IsNewerSchema(version))
            return failure(LocalDatabaseResult::Kind::Newer, NewerSchemaMessage(version));
        CompactWhenDue(result.db);
    } catch (const DbError& e) {
        if (isDamaged(e))
            return corrupt(e.message());
        // Not damage (for example a file locked by another program): the upgrade below reports it.
        qCWarning(lcStore) << "database check not completed:" << e.what();
    }

    try {
        if (!result.db.isOpen()) {
            result.db = Database::open(path);
            result.db.setBusyTimeout(busyTimeoutMs);
        }
        UseWriteAheadLog(result.db);
        const UpgradeResult upgrade = UpgradeSchema(result.db);
        result.fromVersion = upgrade.fromVersion;
        result.toVersion = upgrade.toVersion;
    } catch (const DbError& e) {
        qCWarning(lcStore) << "database upgrade failed:" << e.what();
        if (isDamaged(e))
            return corrupt(e.message());
        return failure(LocalDatabaseResult::Kind::UpgradeFailed,
                       QString::fromUtf8(kUpgradeFailedMessage) + e.message());
    }
    return result;
}

} // namespace store
