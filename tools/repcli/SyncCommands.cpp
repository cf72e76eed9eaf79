/*
 * Implements the sync command, which brings the local database under --app-dir up to date with the
 * server through datasync::SyncRun. runSync checks the folder, the internet connection, the
 * database file's header and its schema version, switches the database to write-ahead logging,
 * loads the user and the station identity into AppContext, and only then starts the run.
 * PrintingObserver receives the run's log lines and those of the open-order repricer, so both
 * appear in one stream on standard output. The run's outcome picks the final message and exit
 * code.
 */
#include "Command.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "orders/OpenOrderRepricer.h"
#include "server/ServerEndpoints.h"
#include "store/DatabaseCheck.h"
#include "store/LocalDatabase.h"
#include "store/Schema.h"
#include "store/Settings.h"
#include "sync/SyncRun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

// Prints each log line as the run writes it; with `times`, after the seconds since the start.
class PrintingObserver : public datasync::ISyncObserver
{
public:
    explicit PrintingObserver(bool times) : m_times(times) { m_clock.start(); }
    void logLine(const QString& line) override
    {
        if (m_times)
            repcli::out() << QStringLiteral("[%1] ").arg(m_clock.elapsed() / 1000.0, 8, 'f', 3);
        repcli::out() << line << Qt::endl;
    }
    // Progress reports are ignored; only log lines are printed.
    void progress(const QString&, qint64, qint64) override {}

private:
    bool m_times;
    QElapsedTimer m_clock;
};

// The local address is cleared, and a failure reading the Windows user leaves it empty instead of
// stopping the sync.
void LoadStation(AppContext& app)
{
    app.ComputerName = ReadComputerName();
    app.LocalAddress.clear();
    try {
        app.WindowsUser = ReadWindowsUser();
    } catch (const std::exception&) {
        app.WindowsUser.clear();
    }
    app.WindowsDomain = ReadWindowsDomain();
}

int runSync(const QStringList& args)
{
    const repcli::Options options(args);
    const QString appDir = options.value(QStringLiteral("app-dir"));
    if (appDir.isEmpty() || !options.positional().isEmpty())
        return repcli::usageError(QStringLiteral("uso: repcli sync --app-dir PASTA [--full] [--times]"));
    // The lines go to standard output once; the program's log category would repeat them.
    QLoggingCategory::setFilterRules(QStringLiteral("rep.sync.info=false\nrep.sync.warning=false"));
    AppContext app;
    app.SetAppDir(appDir);
    if (!QFileInfo::exists(app.DatabasePath())) {
        repcli::err() << "Arquivo de dados não encontrado: " << QDir::toNativeSeparators(app.DatabasePath())
                      << Qt::endl;
        return 1;
    }
    if (!IsInternetConnected()) {
        repcli::err() << "Necessário conexão com a internet para realizar a atualização dos dados."
                      << Qt::endl;
        return 1;
    }
    try {
        store::Database db = store::OpenConnection(app.DatabasePath());
        // The header check is enough here: the run reads the tables and a damaged page fails it.
        if (const QString damage = store::FindFileDamage(db.path()); !damage.isEmpty()) {
            repcli::err() << "A base de dados está danificada: " << damage << Qt::endl;
            return 1;
        }
        // Any difference, older or newer, stops here and points to repcli db upgrade.
        if (db.userVersion() != store::kCurrentSchemaVersion) {
            repcli::err() << "A base de dados está na versão " << db.userVersion()
                          << "; atualize-a com repcli db upgrade." << Qt::endl;
            return 1;
        }
        store::UseWriteAheadLog(db); // as the program's start does
        // A user row must exist; ApplyUserRow then copies it into app before the run reads app.
        const store::UserRow user = store::ReadUserRow(db);
        if (!user.exists) {
            repcli::err() << "Nenhum usuário na base de dados: entre no sistema uma vez antes de sincronizar."
                          << Qt::endl;
            return 1;
        }
        store::ApplyUserRow(user, app);
        LoadStation(app);
        TClientModule module(LoadServerEndpoints(app.AppDir));
        PrintingObserver observer(options.has(QStringLiteral("times")));
        datasync::SyncOptions syncOptions;
        syncOptions.fullProductLoad = options.has(QStringLiteral("full"));
        // The repricer's lines go through the same observer, so --times prefixes them too.
        orders::OpenOrderRepricer repricer([&observer](const QString& line) { observer.logLine(line); });
        datasync::SyncRun run(db, app, module, observer, &repricer, syncOptions);
        const datasync::SyncOutcome outcome = run.Execute();
        // The outcome flags are checked in this order and the first one set decides the message;
        // all three exit 1 even though their messages go to standard output.
        if (outcome.eraseLocalData) {
            repcli::out() << "Dados locais apagados a pedido do servidor." << Qt::endl;
            return 1;
        }
        if (outcome.versionDiffers) {
            repcli::out() << "Existe uma atualização do sistema disponível" << Qt::endl;
            return 1;
        }
        if (outcome.failed) {
            repcli::out() << "Falha na atualização. Tente novamente" << Qt::endl;
            return 1;
        }
        repcli::out() << "Atualização finalizada." << Qt::endl;
        return 0;
    } catch (const std::exception& error) {
        repcli::err() << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}

const repcli::Registration sync{{"sync", "  repcli sync --app-dir PASTA [--full] [--times]", runSync}};

} // namespace
