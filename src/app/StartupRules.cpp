/*
 * Start-up rules used by the session: choosing the application folder, reading the first user row
 * and copying it into the context, deciding whether an automatic synchronisation is due, and
 * renaming the old settings file. Each function works only on the arguments, database or folder
 * passed in.
 */
#include "app/StartupRules.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <algorithm>

namespace {

const char* const kAppDirOption = "--app-dir";
const char* const kOldSettingsFileName = "Represenante.Ini";

} // namespace

// Command line first, then the environment, then the executable's folder. Both "--app-dir X" and
// "--app-dir=X" are accepted, and the first match wins. A trailing "--app-dir" with no value is
// skipped; for example, {"prog","--app-dir","/data"} gives "/data". A blank environment value
// falls through, and a non-blank one is returned untrimmed.
QString ResolveAppDir(const QStringList& arguments, const QString& environmentValue,
                      const QString& executableDir)
{
    const QString option = QString::fromLatin1(kAppDirOption);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(option + '='))
            return arguments[i].mid(option.size() + 1);
    }
    if (!environmentValue.trimmed().isEmpty())
        return environmentValue;
    return executableDir;
}

UserRow ReadUserRow(store::Database& db)
{
    // Only the first row by rowid is read; an empty table returns the default row with exists
    // false.
    UserRow row;
    const store::Rows rows = db.select("SELECT CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, SUPERVISOR, ACESSOS, "
                                       "PERCPRECO FROM TB_USUARIO ORDER BY rowid LIMIT 1");
    if (rows.isEmpty())
        return row;
    row.exists = true;
    row.code = rows.number(0, "CODIGO");
    row.name = rows.text(0, "NOME");
    row.login = rows.text(0, "LOGIN");
    row.passwordCipher = rows.text(0, "SENHA");
    row.lastUpdate = rows.text(0, "ATUALIZACAO");
    row.supervisor = rows.text(0, "SUPERVISOR");
    row.accesses = int(rows.number(0, "ACESSOS"));
    row.pricePercentage = rows.number(0, "PERCPRECO");
    return row;
}

void LoadUserContext(store::Database& db, AppContext& context)
{
    const UserRow row = ReadUserRow(db);
    // With no user row the context is left as it was.
    if (!row.exists)
        return;
    context.LastUpdate = row.lastUpdate;
    context.SellerName = row.name;
    context.PricePercentage = row.pricePercentage;
    context.SellerCode = row.code;
    context.Login = row.login;
    context.Password = DecryptText(row.passwordCipher);
}

// Order matters. An empty mark or exceeded accesses return true without calling isOnline, and
// equal accesses and limit do not count as exceeded. The date check compares the first ten
// characters with today as dd/MM/yyyy, and only a differing date asks isOnline.
bool NeedsAutomaticSync(const QString& lastUpdate, int accesses, int accessLimit, const QDate& today,
                        const std::function<bool()>& isOnline)
{
    const QString mark = lastUpdate.trimmed();
    if (mark.isEmpty())
        return true;
    if (accesses > accessLimit)
        return true;
    if (mark.left(10) != today.toString(QStringLiteral("dd/MM/yyyy")))
        return isOnline();
    return false;
}

// True only when the old file existed and the rename succeeded; QFile::rename does not overwrite
// an existing target, so it fails when the new name is already taken.
bool RenameOldSettingsFile(const QString& appDir)
{
    const QDir dir(appDir);
    const QString oldPath = dir.filePath(QString::fromLatin1(kOldSettingsFileName));
    if (!QFile::exists(oldPath))
        return false;
    return QFile::rename(oldPath, dir.filePath(QString::fromLatin1(kSettingsFileName)));
}
