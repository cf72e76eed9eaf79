/*
 * Drives one run of the program. RunProgram builds the Qt application and a ProgramSession. Its
 * StartApplication takes the single-instance guard and shows the splash while the local database
 * is opened off the UI thread. It then builds the server module and main window, registers the
 * window groups, runs the login and loads the user and company context. Only when that returns
 * true does RunEventLoop show the main window; otherwise the session's recorded exit code is
 * returned. EndProgram is the exit path used by the database repair, login, synchronisation and
 * update windows: it records the code, optionally relaunches, closes the open windows and leaves
 * the event loop only while it runs.
 */
#include "app/Startup.h"

#include "app/AdvertisingWindows.h"
#include "app/AnalyticsWindows.h"
#include "app/AppLocale.h"
#include "app/AppLog.h"
#include "app/AppStyle.h"
#include "app/CommunicationWindows.h"
#include "app/CustomerWindows.h"
#include "app/OrderWindows.h"
#include "app/ProductWindows.h"
#include "app/PromotionWindows.h"
#include "app/TfrmAcesso.h"
#include "app/TfrmPrincipal.h"
#include "app/TfrmSplash.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/LocalWait.h"
#include "common/Platform.h"
#include "common/TCriptografa.h"
#include "common/ui/Forms.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "orders/OpenOrderRepricer.h"
#include "server/RestCall.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "shell/StartupRules.h"
#include "store/LocalDatabase.h"
#include "store/TCorrigeBase.h"
#include "store/ui/TfrmCorrigeBaseDados.h"
#include "sync/ui/TfrmAtualizaSistema.h"
#include "sync/ui/TfrmAtualizaTabelasSistema.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLoggingCategory>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <optional>
#include <system_error>

// Every message of the start-up sequence goes to this category, so it can be filtered on its own.
Q_LOGGING_CATEGORY(lcStartup, "rep.app.startup")

namespace {

// Name of the update archive and the path where the server's file area serves it.
constexpr auto kUpdateArchiveName = EncipherLiteral("atualizacao.zip", "804263");
// %1 takes the server address and %2 the archive name; both are filled in by updateSourceFor.
constexpr auto kUpdateUrlTemplate = EncipherLiteral("%1/files/%2", "804263");

// A machine-data reader that throws a std::exception yields an empty string and a warning instead
// of stopping the start-up; other exception types still propagate.
QString readOrEmpty(QString (*reader)())
{
    try {
        return reader();
    } catch (const std::exception& e) {
        qCWarning(lcStartup) << "machine data not read:" << e.what();
        return {};
    }
}

// A failed read leaves only that field empty. LocalAddress is always cleared, and PublicAddress is
// empty when ReadPublicAddress returns no value.
void readMachineData(AppContext& app)
{
    app.ComputerName = readOrEmpty(&ReadComputerName);
    app.LocalAddress.clear();
    app.PublicAddress = ReadPublicAddress().value_or(QString());
    app.WindowsUser = readOrEmpty(&ReadWindowsUser);
    app.WindowsDomain = readOrEmpty(&ReadWindowsDomain);
}

// The archive name, template and port are decrypted at run time, and the one port is used for both
// hosts. For each host, %1 takes ServerAddress(host, port) and %2 the archive name, which gives
// one download URL per host plus the certificate file.
UpdateSource updateSourceFor(const ServerEndpoints& endpoints)
{
    const QString archive = DecryptText(QString::fromLatin1(kUpdateArchiveName.c_str()));
    const QString url = DecryptText(QString::fromLatin1(kUpdateUrlTemplate.c_str()));
    const int port = DecryptText(endpoints.port).toInt();
    return {archive, url.arg(ServerAddress(DecryptText(endpoints.host1), port), archive),
            url.arg(ServerAddress(DecryptText(endpoints.host2), port), archive), endpoints.caFile};
}

} // namespace

// Only the command line and machine facts are filled here: splashWaitMs keeps its default, and
// launch and openDatabase stay empty so the session supplies their defaults.
StartupOptions StartupOptions::FromCommandLine(const QStringList& arguments)
{
    StartupOptions options;
    options.arguments = arguments;
    options.executableDir = QCoreApplication::applicationDirPath();
    options.guardName = ExecutableFileName();
    return options;
}

ProgramSession::ProgramSession(StartupOptions options) : m_options(std::move(options))
{
    // An empty launcher is replaced by a detached QProcess start, so EndProgram can always call
    // m_options.launch.
    if (!m_options.launch)
        m_options.launch = [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        };
}

ProgramSession::~ProgramSession() = default;

// The guard object must live for the whole session. On a second instance it is released at once,
// the user is warned and the exit code becomes 1, which RunProgram returns.
bool ProgramSession::acquireGuard()
{
    m_guard = std::make_unique<SingleInstanceGuard>(m_options.guardName);
    if (!m_guard->alreadyRunning())
        return true;
    qCWarning(lcStartup) << "second instance refused:" << m_options.guardName;
    ShowMessage(MessageKind::Warning, QStringLiteral("O aplicativo já está aberto"));
    m_guard.reset();
    m_exitCode = 1;
    return false;
}

// Three outcomes. A corrupt database opens the repair dialog and then ends the program: with a
// restart and code 0 when the repair is accepted, or code 1 otherwise, and false is returned
// either way. Any other non-Ok kind shows its message and exits with 1. Ok moves the handle into
// m_db.
bool ProgramSession::openDatabase(store::LocalDatabaseResult result)
{
    if (result.kind == store::LocalDatabaseResult::Kind::Corrupt) {
        qCWarning(lcStartup).noquote() << "database repair:" << result.message;
        TfrmCorrigeBaseDados repair({App().DatabasePath(), store::FindSqliteShell(m_options.executableDir)});
        const bool rebuilt = repair.exec() == QDialog::Accepted;
        EndProgram(rebuilt, rebuilt ? 0 : 1);
        return false;
    }
    if (result.kind != store::LocalDatabaseResult::Kind::Ok) {
        qCWarning(lcStartup).noquote() << "database not opened:" << result.message;
        ShowMessage(MessageKind::Error, result.message);
        m_exitCode = 1;
        return false;
    }
    if (!result.notice.isEmpty())
        ShowMessage(MessageKind::Warning, result.notice);
    // Only a changed version is logged; equal versions mean no upgrade ran.
    if (result.fromVersion != result.toVersion)
        qCInfo(lcStartup) << "database upgraded from version" << result.fromVersion << "to"
                          << result.toVersion;
    // m_db must hold the open database before the main window and the registrations, which are
    // given it by pointer or reference.
    m_db = std::move(result.db);
    return true;
}

bool ProgramSession::StartApplication()
{
    AppContext& app = App();
    // The folder comes from --app-dir, then REP_APP_DIR, then the executable's folder; logging is
    // installed there before the first message is written.
    app.SetAppDir(
        ResolveAppDir(m_options.arguments, qEnvironmentVariable("REP_APP_DIR"), m_options.executableDir));
    InstallLogHandler(app.AppDir);
    qCInfo(lcStartup) << "program" << kProgramVersion << "starting in" << app.AppDir;
    // The guard is taken before the splash, so a second instance shows only its warning.
    if (!acquireGuard())
        return false;

    app.ImageExtension = QStringLiteral(".jpg");
    auto splash = std::make_unique<TfrmSplash>();
    splash->show();
    // Deliberate, once: the splash is painted before anything else happens (no loop, no input).
    QCoreApplication::processEvents();
    // The database is checked (and compacted when due) during the splash pause, off the UI thread.
    TaskOutcome<store::LocalDatabaseResult> opened = RunDuringPause(
        m_options.splashWaitMs, [open = m_options.openDatabase, dir = app.AppDir](TaskControl&) {
            // The task captures copies of the opener and folder because it runs on another thread;
            // a supplied opener replaces store::OpenLocalDatabase.
            return open ? open(dir) : store::OpenLocalDatabase(dir);
        });
    store::LocalDatabaseResult database;
    // A task that did not finish or gave no value becomes an UpgradeFailed result carrying the
    // task's error, so openDatabase reports it like any other failure.
    if (opened.status == TaskStatus::Finished && opened.value) {
        database = std::move(*opened.value);
    } else {
        // Not an engine error (those come back as a result): the program ends with the reason.
        database.kind = store::LocalDatabaseResult::Kind::UpgradeFailed;
        database.message = QStringLiteral("Falha na abertura do banco de dados: ") + opened.error;
    }

    app.ImagesUpdateRunning = false;
    app.OpenOrdersUpdateRunning = false;
    app.SystemType = TTipoSistema();
    // Machine data is read while the splash is still up, before the database outcome is acted on.
    readMachineData(app);

    if (!openDatabase(std::move(database)))
        return false;
    // The server module is built from the endpoints stored in the application folder, only after
    // the database opened.
    m_server = std::make_unique<TClientModule>(LoadServerEndpoints(app.AppDir));

    m_main = std::make_unique<TfrmPrincipal>(&m_db);
    m_main->SetServer(m_server.get());
    // The main window asks the session to open the synchronisation, so the session can end the
    // program from it.
    m_main->SetSynchronisationOpener(
        [this](TfrmPrincipal& main, bool forced) { openSynchronisation(main, forced); });
    // Customer and analytics windows reach the application update through the session, which owns
    // the exit path.
    RegisterCustomerWindows(*m_main, m_db, *m_server,
                            [this](QWidget* parent) { OpenApplicationUpdate(parent); });
    RegisterProductWindows(*m_main, m_db, m_server.get());
    RegisterOrderWindows(*m_main, m_db, *m_server);
    RegisterAnalyticsWindows(*m_main, m_db, *m_server,
                             [this](QWidget* parent) { OpenApplicationUpdate(parent); });
    RegisterCommunicationWindows(*m_main, m_db, *m_server);
    RegisterPromotionWindows(*m_main, m_db);
    RegisterAdvertisingWindow(*m_main);
    // The hint adjuster needs a QApplication; with a plain core application it is skipped.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        InstallHintAdjuster(*application, m_main->WorkArea());
    app.PreferredServer = 1;
    // The automatic synchronisation stays off until loadContext decides it is due.
    m_main->SetIniciaAtualizacao(false);
    // The splash closes just before the login dialog appears.
    splash.reset();

    // With an empty user table LastUpdate becomes an empty string.
    app.LastUpdate = ReadUserRow(m_db).lastUpdate;
    // A refused login returns false with m_exitCode as EndProgram left it, or 0 when the user
    // simply quit.
    if (!login())
        return false;
    loadContext();
    m_main->MostraDataAtualizacao();
    return true;
}

bool ProgramSession::login()
{
    // Cleared first, so only a confirmation from this dialog counts.
    App().LoginConfirmed = false;
    // The update callback closes the database and then opens the update window, whose completion
    // calls EndProgram.
    TfrmAcesso window(m_db, *m_server, [this](TfrmAcesso& login) {
        m_db.close();
        OpenApplicationUpdate(&login);
    });
    // m_login lets EndProgram reject this dialog while exec() runs; it is cleared before the
    // window leaves scope.
    m_login = &window;
    window.exec();
    m_login = nullptr;
    // m_endRequested is checked as well, because EndProgram may have closed the dialog even after
    // a confirmed login.
    if (m_endRequested || !App().LoginConfirmed) {
        qCInfo(lcStartup) << "login not confirmed: the program ends";
        return false;
    }
    return true;
}

void ProgramSession::loadContext()
{
    AppContext& app = App();
    const UserRow user = ReadUserRow(m_db);
    app.AccessLimit = ReadAccessLimit(m_db);
    // The sync is due when the user row has no update date, when the accesses exceed the limit, or
    // when the date is not today and the machine is online. For example, accesses 6 with limit 5
    // start it even offline.
    if (NeedsAutomaticSync(user.lastUpdate, user.accesses, app.AccessLimit, QDate::currentDate(),
                           [] { return IsInternetConnected(); })) {
        if (user.accesses > app.AccessLimit)
            ShowMessage(
                MessageKind::Information,
                QStringLiteral("Número de acessos excedidos. Necessário atualização da base de dados. "));
        // The stored credentials go into the context for the synchronisation the main window
        // starts.
        app.Login = user.login;
        app.Password = DecryptText(user.passwordCipher);
        app.SellerCode = user.code;
        m_main->SetIniciaAtualizacao(true);
        qCInfo(lcStartup) << "a full synchronisation starts with the main window";
    }
    m_main->SetSideBarEnabled(true);
    // LoadUserContext leaves the context untouched when the user table is empty.
    LoadUserContext(m_db, app);
    LoadCompanyContext(m_db, app);
    // An old-named settings file is renamed; the log line appears only when the rename succeeded.
    if (RenameOldSettingsFile(app.AppDir))
        qCInfo(lcStartup) << "settings file renamed to" << kSettingsFileName;
}

void ProgramSession::openSynchronisation(TfrmPrincipal& main, bool forced)
{
    // The window, the repricer and endRequested live on this frame, and the lambdas below capture
    // them by reference; exec() returns before they leave scope.
    TfrmAtualizaTabelasSistema window(m_db, &main);
    // The open orders are repriced on the run's thread; what it says joins the window's log.
    orders::OpenOrderRepricer repricer([&window](const QString& line) {
        // The repricer calls back on the run's thread; the queued invocation runs AppendLogLine on
        // the window's thread.
        QMetaObject::invokeMethod(
            &window, [&window, line] { window.AppendLogLine(line); }, Qt::QueuedConnection);
    });
    window.SetOpenOrderRepricer(&repricer);
    window.SetIniciaAutomatico(forced);
    // The window is placed over the main window's work area.
    window.setGeometry(main.WorkAreaGlobalRect());
    bool endRequested = false;
    // Each connection has main or window as its context, and all of them are dropped when window
    // is destroyed at the end of this method.
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::mainNavigationEnabled, &main,
                     &TfrmPrincipal::SetSideBarEnabled);
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::lastUpdateChanged, &main, [this, &main] {
        LoadUserContext(m_db, App());
        main.MostraDataAtualizacao();
    });
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::startupSyncCleared, &main,
                     [&main] { main.SetIniciaAtualizacao(false); });
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::imagesDownloadRequested, &main,
                     &TfrmPrincipal::ExecutaAtualizaImagens);
    // The update opens over the synchronisation window, which stays behind it until the update
    // ends the program.
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::applicationUpdateRequested, &window, [&] {
        OpenApplicationUpdate(&window);
        // After the update window returns, the synchronisation closes as rejected.
        window.done(QDialog::Rejected);
    });
    QObject::connect(&window, &TfrmAtualizaTabelasSistema::programEndRequested, &window,
                     [&] { endRequested = true; });
    window.exec();
    // Only when nothing has ended the program yet, so an earlier exit code (such as 0 from a
    // restart) is kept; a requested end or ProgramMustEnd ends with code 1 and no restart.
    if (!m_endRequested && (endRequested || window.ProgramMustEnd()))
        EndProgram(false, 1);
}

void ProgramSession::OpenApplicationUpdate(QWidget* parent)
{
    // The callback ends with a restart and code 0 after a successful update, or code 1 without a
    // restart.
    TfrmAtualizaSistema window(
        updateSourceFor(m_server->endpoints()), App().AppDir,
        [this](bool restart) { EndProgram(restart, restart ? 0 : 1); }, parent);
    // While the main window is not visible, as during the login, the window keeps its default
    // placement.
    if (m_main && m_main->isVisible()) // centred over the work area, at its own size
        CentreWindowOver(&window, m_main->WorkAreaGlobalRect());
    window.exec();
}

// Can be called before, during or after the event loop. It records the end and the code, rejects a
// running login dialog and hides the main window. QCoreApplication::exit is called only while the
// loop runs; before that, StartApplication's false return carries the code.
void ProgramSession::EndProgram(bool restart, int exitCode)
{
    m_endRequested = true;
    m_exitCode = exitCode;
    if (restart) {
        m_guard.reset(); // the new program takes the guard
        const QString program = QCoreApplication::applicationFilePath();
        const QStringList arguments{QStringLiteral("--app-dir"), App().AppDir};
        // A failed launch is only logged; the program still ends with the given code.
        if (!m_options.launch(program, arguments))
            qCWarning(lcStartup) << "the program could not be started again:" << program;
    }
    if (m_login)
        m_login->done(QDialog::Rejected);
    if (m_main)
        m_main->hide();
    if (m_eventLoopRunning)
        QCoreApplication::exit(exitCode);
}

int ProgramSession::RunEventLoop()
{
    m_main->showMaximized();
    m_eventLoopRunning = true;
    // The flag is true only around exec(), so EndProgram knows whether exit() has a loop to stop.
    const int code = QApplication::exec();
    m_eventLoopRunning = false;
    // When EndProgram ended the run, its recorded code wins over the loop's return value.
    return m_endRequested ? m_exitCode : code;
}

int RunProgram(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvex - Sistema de representantes"));
    ApplyPortugueseLocale(application);
    ApplyLightTheme(application);
    InstallKeyConventions(application);
    ProgramSession session(StartupOptions::FromCommandLine(QApplication::arguments()));
    // A failed start-up returns the session's recorded code without running the loop.
    const int code = session.StartApplication() ? session.RunEventLoop() : session.exitCode();
    BackgroundTask::WaitForAll(); // no job outlives the session it may use
    return code;
}
