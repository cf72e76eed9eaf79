#pragma once

#include "common/AppContext.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "sync/SyncRun.h"
#include "sync/SyncSteps.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>

namespace synctest {

// A program folder for the demo seller: a fresh DADOS.FRM of the current version holding only the user row
// (login DEMO, password 1234 enciphered, no mark yet) and a Servidor.ini pointing at `server`.
class AppFolder
{
public:
    explicit AppFolder(const testsupport::SalesServerProcess& server);
    QString path() const { return m_fresh.path(); }
    QString databasePath() const;
    store::Database open() const; // a connection of the test's own
    // Points Servidor.ini at another server (after a restart on a new port).
    void pointAt(const testsupport::SalesServerProcess& server) const;

private:
    testsupport::FreshDatabase m_fresh;
};

// What one run reported.
struct RunResult
{
    datasync::SyncOutcome outcome;
    QStringList lines;
    AppContext app;                // the context given, after ApplySyncOutcome
    bool contextUntouched = false; // the run itself left the context given as it was

    bool logged(const QString& line) const { return lines.contains(line); }
    // The first line that starts with `prefix`, or an empty text.
    QString lineStartingWith(const QString& prefix) const;
};

// The run without a window, as repcli does it, on a context of its own (not the program's):
// `start` with the folder's user, then the outcome applied. `onLine` sees each log line as the run
// writes it (to act in the middle of a run).
RunResult RunSync(const AppFolder& folder, bool fullProductLoad = false,
                  datasync::IOpenOrderRepricer* repricer = nullptr, ConnectionLimits limits = {},
                  const AppContext& start = AppContext(),
                  const std::function<void(const QString&)>& onLine = {});

// The reference server's back-office routes (/admin/...): false with the reason in *error.
bool AdminRequest(const testsupport::SalesServerProcess& server, const QString& verb, const QString& path,
                  const QJsonObject& body = {}, QString* error = nullptr);

// A look at the server's own database (read-only unless asked), with a busy timeout.
store::Database OpenServerDatabase(const testsupport::SalesServerProcess& server,
                                   store::Database::OpenMode mode = store::Database::OpenMode::ReadOnly);

// One value of a query.
QVariant Scalar(store::Database& db, const QString& sql);

// Loads `answer` as the table step does, row by row, inside a transaction of its own.
void LoadTableStep(store::Database& db, const datasync::TableStep& step, const DataSet& answer);

} // namespace synctest
