#pragma once

// The start-up rules without windows: the program's folder, the user and company context, the
// automatic-synchronisation rule and the settings-file name repair.

#include "store/CompanyContext.h"
#include "store/Settings.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

struct AppContext;
namespace store {
class Database;
}

// The user row of the settings module, under the names the start-up has always used.
using store::ReadUserRow;
using store::UserRow;

// The program's folder: "--app-dir DIR" (or "--app-dir=DIR") among the arguments, else the
// value of REP_APP_DIR when not empty, else the executable's folder.
QString ResolveAppDir(const QStringList& arguments, const QString& environmentValue,
                      const QString& executableDir);

// Representative fields of the context from the TB_USUARIO row; nothing changes without a row.
void LoadUserContext(store::Database& db, AppContext& context);

// Whether a full synchronisation must start with the main window: never synchronised, more
// starts than the limit, or not synchronised today while online. isOnline is asked only when
// the answer depends on it.
bool NeedsAutomaticSync(const QString& lastUpdate, int accesses, int accessLimit, const QDate& today,
                        const std::function<bool()>& isOnline);

// The old settings file "Represenante.Ini" in appDir takes its right name when that is free.
// Returns true when a file was renamed; a failure is not reported.
bool RenameOldSettingsFile(const QString& appDir);
