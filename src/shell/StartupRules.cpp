/*
 * Start-up decisions kept apart from the windows, so each depends only on its arguments, the
 * database or the folder.
 */
#include "shell/StartupRules.h"

#include "common/AppContext.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>

namespace {

const char* const kAppDirOption = "--app-dir";
const char* const kOldSettingsFileName = "Represenante.Ini";

} // namespace

QString ResolveAppDir(const QStringList& arguments, const QString& environmentValue,
                      const QString& executableDir)
{
    const QString option = QString::fromLatin1(kAppDirOption);
    // The first match wins. A bare --app-dir as the last argument has no value and is passed over,
    // so the arguments {"--app-dir"} fall back to the environment value.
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

void LoadUserContext(store::Database& db, AppContext& context)
{
    store::ApplyUserRow(store::ReadUserRow(db), context);
}

bool NeedsAutomaticSync(const QString& lastUpdate, int accesses, int accessLimit, const QDate& today,
                        const std::function<bool()>& isOnline)
{
    const QString mark = lastUpdate.trimmed();
    if (mark.isEmpty())
        return true;
    if (accesses > accessLimit)
        return true;
    // Only the first ten characters are compared, the day in dd/MM/yyyy form, so a time after it
    // does not matter; a mark in another format never equals today and leaves the answer to
    // isOnline.
    if (mark.left(10) != today.toString(QStringLiteral("dd/MM/yyyy")))
        return isOnline();
    return false;
}

bool RenameOldSettingsFile(const QString& appDir)
{
    const QDir dir(appDir);
    const QString oldPath = dir.filePath(QString::fromLatin1(kOldSettingsFileName));
    if (!QFile::exists(oldPath))
        return false;
    return QFile::rename(oldPath, dir.filePath(QString::fromLatin1(kSettingsFileName)));
}
