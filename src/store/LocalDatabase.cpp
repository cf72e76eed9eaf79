#include "store/LocalDatabase.h"

#include "common/AppContext.h"
#include "store/Schema.h"

#include <QDir>
#include <QFile>
#include <optional>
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

// Compacts the file. Returns the error of a damaged file; any other failure (a locked file,
// a full disk, a read-only folder) is logged and the start goes on without compaction.
std::optional<DbError> compact(const QString& path, int busyTimeoutMs)
{
    try {
        Database db = Database::open(path);
        db.setBusyTimeout(busyTimeoutMs);
        db.exec("VACUUM");
    } catch (const DbError& e) {
        if (isDamaged(e))
            return e;
        qCWarning(lcStore) << "VACUUM failed, start goes on without compaction:" << e.what();
    }
    return std::nullopt;
}

} // namespace

LocalDatabaseResult OpenLocalDatabase(const QString& appDir, int busyTimeoutMs)
{
    const QString path = QDir(appDir).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFile::exists(path))
        return failure(LocalDatabaseResult::Kind::Missing, QString::fromUtf8(kMissingMessage));

    if (const auto damage = compact(path, busyTimeoutMs))
        return failure(LocalDatabaseResult::Kind::Corrupt,
                       QString::fromUtf8(kCorruptMessage) + damage->message());

    LocalDatabaseResult result;
    try {
        result.db = Database::open(path);
        result.db.setBusyTimeout(busyTimeoutMs);
        const UpgradeResult upgrade = UpgradeSchema(result.db);
        result.fromVersion = upgrade.fromVersion;
        result.toVersion = upgrade.toVersion;
    } catch (const DbError& e) {
        qCWarning(lcStore) << "database upgrade failed:" << e.what();
        return failure(LocalDatabaseResult::Kind::UpgradeFailed,
                       QString::fromUtf8(kUpgradeFailedMessage) + e.message());
    }
    return result;
}

} // namespace store
