/*
 * Opens the program's database for the folder given by --app-dir, or else by the REP_APP_DIR
 * environment variable. It refuses the file when it is missing or when the raw file shows damage.
 * A foreign log beside the file is set aside before the connection is opened, and any notice about
 * it is printed. The connection is handed back only when its user version equals the current
 * schema; newer and older versions each print their own message.
 */
#include "AppDatabase.h"

#include "common/AppContext.h"
#include "store/DatabaseCheck.h"
#include "store/LocalDatabase.h"
#include "store/Schema.h"

#include <QDir>
#include <QFileInfo>

namespace repcli {

std::optional<store::Database> OpenAppDatabase(const Options& options, const QString& usage)
{
    QString dir = options.value(QStringLiteral("app-dir"));
    if (dir.isEmpty())
        dir = qEnvironmentVariable("REP_APP_DIR");
    if (dir.isEmpty()) {
        // usageError prints the usage to stderr, but its exit code is dropped here, so the caller
        // only sees an empty result.
        usageError(QStringLiteral("informe --app-dir PASTA\nuso:\n") + usage);
        return std::nullopt;
    }
    AppContext context;
    context.SetAppDir(dir);
    if (!QFileInfo::exists(context.DatabasePath())) {
        err() << "Arquivo de dados não encontrado: " << QDir::toNativeSeparators(context.DatabasePath())
              << Qt::endl;
        return std::nullopt;
    }
    // An empty or truncated file is damaged, whatever version the engine would read from it.
    if (const QString damage = store::FindFileDamage(context.DatabasePath()); !damage.isEmpty()) {
        err() << "A base de dados está danificada: " << damage << Qt::endl;
        return std::nullopt;
    }
    if (const QString notice = store::SetAsideForeignLog(context.DatabasePath()); !notice.isEmpty())
        err() << notice << Qt::endl;
    store::Database db = store::OpenConnection(context.DatabasePath());
    // Newer is tested before the equality check, so a file from a later program gets the
    // newer-schema message instead of advice to upgrade.
    if (store::IsNewerSchema(db.userVersion())) {
        err() << store::NewerSchemaMessage(db.userVersion()) << Qt::endl;
        return std::nullopt;
    }
    // Any older version is refused too, because this opener never upgrades; that is left to repcli
    // db upgrade.
    if (db.userVersion() != store::kCurrentSchemaVersion) {
        err() << QStringLiteral("A base de dados está na versão %1; atualize-a com repcli db upgrade.")
                     .arg(db.userVersion())
              << Qt::endl;
        return std::nullopt;
    }
    return db;
}

} // namespace repcli
