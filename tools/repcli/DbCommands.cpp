/*
 * Registers the db command group, which acts on the file named by the second positional argument.
 * Its four actions create a file at a chosen schema version, upgrade one to the current version,
 * print its version and table row counts, or repair it. runDb checks the action and argument
 * count, then dispatches, and turns any store::DbError into a printed message and exit code 1.
 * upgrade and info check the open database for damage first. upgrade also checks the raw file and
 * refuses a newer schema.
 */
#include "Command.h"
#include "store/Database.h"
#include "store/DatabaseCheck.h"
#include "store/Schema.h"
#include "store/TCorrigeBase.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

using store::Database;
using store::DbError;

int create(const repcli::Options& options)
{
    const QString file = options.positional().value(1);
    bool ok = true;
    // Without --version the current version is used. Text that does not parse, or a number outside
    // the base-to-current range, such as 0, is a usage error.
    const int version = options.value("version", QString::number(store::kCurrentSchemaVersion)).toInt(&ok);
    if (!ok || version < store::kBaseSchemaVersion || version > store::kCurrentSchemaVersion)
        return repcli::usageError(QString("versão inválida (use de %1 a %2)")
                                      .arg(store::kBaseSchemaVersion)
                                      .arg(store::kCurrentSchemaVersion));
    store::CreateDatabase(file, version);
    repcli::out() << "criado " << file << " na versão " << version << Qt::endl;
    return 0;
}

// Prints the damage of an existing file to stderr; true when the file is sound.
bool reportDamage(Database& db)
{
    const QString damage = store::FindDatabaseDamage(db);
    if (damage.isEmpty())
        return true;
    repcli::err() << "A base de dados está danificada: " << damage << Qt::endl;
    return false;
}

int upgrade(const QString& file)
{
    // The raw-file check runs only for an existing file, so on a missing path upgrade goes
    // straight on to Database::open.
    if (const QString damage = QFileInfo::exists(file) ? store::FindFileDamage(file) : QString();
        !damage.isEmpty()) {
        repcli::err() << "A base de dados está danificada: " << damage << Qt::endl;
        return 1;
    }
    // The foreign log is set aside before the database is opened; its notice is only printed and
    // never stops the upgrade.
    if (const QString notice = store::SetAsideForeignLog(file); !notice.isEmpty())
        repcli::err() << notice << Qt::endl;
    Database db = Database::open(file);
    if (!reportDamage(db))
        return 1;
    // A newer schema is refused before UpgradeSchema runs, so a file from a later program is left
    // unchanged.
    if (const int version = store::ReadSchemaVersion(db); store::IsNewerSchema(version)) {
        repcli::err() << store::NewerSchemaMessage(version) << Qt::endl;
        return 1;
    }
    const store::UpgradeResult result = store::UpgradeSchema(db);
    repcli::out() << "versão " << result.fromVersion << " -> " << result.toVersion << Qt::endl;
    return 0;
}

int info(const QString& file)
{
    // Opened read-only, so info never writes to the file it reports on.
    Database db = Database::open(file, Database::OpenMode::ReadOnly);
    if (!reportDamage(db))
        return 1;
    repcli::out() << "versão " << db.userVersion() << Qt::endl;
    const store::Rows tables = db.select("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY name");
    for (int i = 0; i < tables.size(); ++i) {
        const QString name = tables.text(i, "name");
        // The table name is quoted before it is joined into the COUNT query, so names with spaces
        // or odd characters still count.
        const qint64 rows = db.scalar("SELECT COUNT(*) FROM " + store::QuoteIdentifier(name)).toLongLong();
        repcli::out() << name << '\t' << rows << '\n';
    }
    // The per-table lines end with '\n' and not Qt::endl, so they are flushed once here.
    repcli::out().flush();
    return 0;
}

// The program's repair on any database file: the damaged file is kept as FILE.BAK.
int repair(const QString& file)
{
    // The sqlite shell is looked up in the folder of the running executable.
    store::TCorrigeBase worker({file, store::FindSqliteShell(QCoreApplication::applicationDirPath())});
    worker.Execute();
    // Failure is read from the worker's error text, not from a return value.
    if (!worker.MensagemErro().isEmpty()) {
        repcli::err() << worker.MensagemErro() << Qt::endl;
        return 1;
    }
    repcli::out() << "base reconstruída na versão " << worker.RestoredVersion() << "; a danificada ficou em "
                  << file << store::kRepairBackupSuffix << Qt::endl;
    return 0;
}

int runDb(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& pos = options.positional();
    const QString action = pos.value(0);
    // Exactly an action and a file are required, and only the four named actions pass.
    if (pos.size() != 2 ||
        (action != "create" && action != "upgrade" && action != "info" && action != "repair"))
        return repcli::usageError("uso: repcli db create|upgrade|info|repair ARQUIVO [--version 1|84]");
    try {
        if (action == "create")
            return create(options);
        if (action == "upgrade")
            return upgrade(pos[1]);
        if (action == "repair")
            return repair(pos[1]);
        return info(pos[1]);
    } catch (const DbError& e) {
        repcli::err() << e.message() << Qt::endl;
        return 1;
    }
}

const repcli::Registration db{{"db",
                               "  repcli db create ARQUIVO [--version 1|84]\n"
                               "  repcli db upgrade ARQUIVO\n"
                               "  repcli db info ARQUIVO\n"
                               "  repcli db repair ARQUIVO",
                               runDb}};

} // namespace
