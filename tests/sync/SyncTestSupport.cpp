/*
 * Test helpers for sync runs: AppFolder seeds a fresh client database with one user and points it
 * at a running test server, and RunSync builds an AppContext from that user, runs
 * datasync::SyncRun against the server and captures its log lines. AdminRequest drives the
 * server's admin routes over HTTP, OpenServerDatabase and Scalar read the server's file, and
 * LoadTableStep feeds a prepared DataSet straight through a TableLoader without the server.
 */
#include "SyncTestSupport.h"

#include "common/TCriptografa.h"
#include "server/ServerEndpoints.h"
#include "store/Schema.h"

#include <QDir>
#include <QJsonDocument>
#include <httplib.h>

namespace synctest {

AppFolder::AppFolder(const testsupport::SalesServerProcess& server)
{
    store::Database& db = m_fresh.db;
    // Seeds the single user row that RunSync later reads back; the password is stored encrypted,
    // so RunSync decrypts it to "1234".
    db.run(QStringLiteral("INSERT INTO TB_USUARIO (CODIGO, LOGIN, SENHA, ATUALIZACAO, ACESSOS) "
                          "VALUES (1, 'DEMO', :SENHA, '', 3)"),
           {{QStringLiteral(":SENHA"), EncryptText(QStringLiteral("1234"))}});
    db.close(); // the runs and the tests open connections of their own
    pointAt(server);
}

QString AppFolder::databasePath() const
{
    return m_fresh.databasePath();
}

store::Database AppFolder::open() const
{
    store::Database db = store::Database::open(databasePath());
    // A busy timeout of 5000 lets this connection wait for other open connections instead of
    // failing at once.
    db.setBusyTimeout(5000);
    return db;
}

void AppFolder::pointAt(const testsupport::SalesServerProcess& server) const
{
    SaveServerEndpoints(m_fresh.path(), server.endpoints());
}

// Returns the first matching log line, or an empty QString when no line has the prefix.
QString RunResult::lineStartingWith(const QString& prefix) const
{
    for (const QString& line : lines)
        if (line.startsWith(prefix))
            return line;
    return {};
}

namespace {

// Collects every log line into the caller's list and forwards it to the optional callback;
// progress reports are dropped.
class Recorder : public datasync::ISyncObserver
{
public:
    Recorder(QStringList& lines, const std::function<void(const QString&)>& onLine)
        : m_lines(lines), m_onLine(onLine)
    {
    }
    void logLine(const QString& line) override
    {
        m_lines << line;
        if (m_onLine)
            m_onLine(line);
    }
    void progress(const QString&, qint64, qint64) override {}

private:
    QStringList& m_lines;
    // Held by reference, so the list and the callback must outlive the Recorder, as they do inside
    // RunSync.
    const std::function<void(const QString&)>& m_onLine;
};

} // namespace

RunResult RunSync(const AppFolder& folder, bool fullProductLoad, datasync::IOpenOrderRepricer* repricer,
                  ConnectionLimits limits, const AppContext& start,
                  const std::function<void(const QString&)>& onLine)
{
    RunResult result;
    result.app = start;
    result.app.SetAppDir(folder.path());
    // Fixed machine and user identity, so every run sends the same values whatever host runs the
    // tests.
    result.app.ComputerName = QStringLiteral("ESTACAO-TESTE");
    result.app.WindowsUser = QStringLiteral("teste");
    result.app.WindowsDomain = QStringLiteral("TESTE");
    store::Database db = folder.open();
    const store::UserRow user = store::ReadUserRow(db);
    result.app.SellerCode = user.code;
    result.app.LastUpdate = user.lastUpdate;
    result.app.Login = user.login;
    result.app.Password = DecryptText(user.passwordCipher);
    // The client reads the endpoints that AppFolder::pointAt saved, so a folder re-pointed at
    // another server syncs there.
    TClientModule module(LoadServerEndpoints(folder.path()), limits);
    Recorder recorder(result.lines, onLine);
    datasync::SyncOptions options;
    options.fullProductLoad = fullProductLoad;
    // Snapshot taken before the run, so contextUntouched reports only changes the run made itself.
    const AppContext before = result.app;
    datasync::SyncRun run(db, result.app, module, recorder, repricer, options);
    result.outcome = run.Execute();
    // Compared before ApplySyncOutcome, which would otherwise fold the outcome into these same
    // fields.
    result.contextUntouched = result.app.RoundingDecimals == before.RoundingDecimals &&
                              result.app.AccessLimit == before.AccessLimit &&
                              result.app.LastUpdate == before.LastUpdate &&
                              result.app.SellerCode == before.SellerCode;
    datasync::ApplySyncOutcome(result.outcome, result.app);
    return result;
}

bool AdminRequest(const testsupport::SalesServerProcess& server, const QString& verb, const QString& path,
                  const QJsonObject& body, QString* error)
{
    httplib::Client client(server.host().toStdString(), server.port());
    client.set_basic_auth(server.user().toStdString(), server.password().toStdString());
    const std::string target = "/admin/" + path.toStdString();
    // Any verb other than "DELETE" is sent as a POST carrying the body as compact JSON.
    httplib::Result answer =
        verb == QLatin1String("DELETE")
            ? client.Delete(target)
            : client.Post(target, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                          "application/json");
    // No answer at all reports "sem resposta"; a non-200 answer reports the server's body; only
    // status 200 returns true.
    if (!answer) {
        if (error)
            *error = QStringLiteral("sem resposta");
        return false;
    }
    if (answer->status != 200 && error)
        *error = QString::fromStdString(answer->body);
    return answer->status == 200;
}

// The running server writes its file from other threads and, closing the last of its connections,
// holds it exclusively while it moves its log into it: a connection of the test waits for that
// like any second connection, never failing at once with "database is locked".
store::Database OpenServerDatabase(const testsupport::SalesServerProcess& server,
                                   store::Database::OpenMode mode)
{
    store::Database db = store::Database::open(server.databasePath(), mode);
    db.setBusyTimeout(5000);
    return db;
}

QVariant Scalar(store::Database& db, const QString& sql)
{
    return db.scalar(sql);
}

void LoadTableStep(store::Database& db, const datasync::TableStep& step, const DataSet& answer)
{
    // The whole step loads in one transaction, committed only after finish.
    store::Transaction transaction(db);
    datasync::TableLoader loader(db, step, {}, {});
    // Drives the loader as a single batch with index 0: begin, every row in order, end with the
    // row count, then finish.
    loader.begin(0, answer);
    for (qsizetype row = 0; row < answer.rowCount(); ++row)
        loader.row(0, answer, row);
    loader.end(0, answer.rowCount());
    loader.finish();
    transaction.commit();
}

} // namespace synctest
