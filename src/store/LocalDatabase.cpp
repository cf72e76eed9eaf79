#include "store/LocalDatabase.h"

#include "common/AppContext.h"
#include "common/IniFile.h"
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

// Where the date of the last compaction is kept: the program's settings file.
const QString kCompactionSection = QStringLiteral("BASE DE DADOS");
const QString kCompactionKey = QStringLiteral("COMPACTACAO");
const QString kCompactionDateFormat = QStringLiteral("yyyy-MM-dd");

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

QDate lastCompaction(const QString& appDir)
{
    IniFile ini(QDir(appDir).filePath(QString::fromLatin1(kSettingsFileName)));
    if (!ini.load())
        return {};
    return QDate::fromString(ini.value(kCompactionSection, kCompactionKey), kCompactionDateFormat);
}

void recordCompaction(const QString& appDir, const QDate& day)
{
    IniFile ini(QDir(appDir).filePath(QString::fromLatin1(kSettingsFileName)));
    QString error;
    if (ini.load(&error)) {
        ini.setValue(kCompactionSection, kCompactionKey, day.toString(kCompactionDateFormat));
        if (ini.save(&error))
            return;
    }
    qCWarning(lcStore).noquote() << "compaction date not recorded:" << error;
}

// Compacts the file when it has many free pages or has not been compacted for a week. A damaged
// file throws DbError; any other failure (a locked file, a full disk, a read-only folder) is
// logged and the start goes on without compaction.
void compactWhenDue(Database& db, const QString& appDir, const QDate& today)
{
    const qint64 freePages = db.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
    const qint64 pages = db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
    if (!NeedsCompaction(freePages, pages, lastCompaction(appDir), today))
        return;
    try {
        db.exec(QStringLiteral("VACUUM"));
        recordCompaction(appDir, today);
    } catch (const DbError& e) {
        if (isDamaged(e))
            throw;
        qCWarning(lcStore) << "VACUUM failed, start goes on without compaction:" << e.what();
    }
}

} // namespace

Database OpenConnection(const QString& path)
{
    Database db = Database::open(path);
    db.setBusyTimeout(kBusyTimeoutMs);
    return db;
}

LocalDatabaseResult OpenLocalDatabase(const QString& appDir, int busyTimeoutMs, const QDate& today)
{
    const QString path = QDir(appDir).filePath(QString::fromLatin1(kDatabaseFileName));
    if (!QFile::exists(path))
        return failure(LocalDatabaseResult::Kind::Missing, QString::fromUtf8(kMissingMessage));

    LocalDatabaseResult result;
    try {
        result.db = Database::open(path);
        result.db.setBusyTimeout(busyTimeoutMs);
        if (const QString damage = FindDatabaseDamage(result.db); !damage.isEmpty())
            return corrupt(damage);
        compactWhenDue(result.db, appDir, today);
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
