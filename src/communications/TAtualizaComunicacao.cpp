/*
 * Exchanges the communications with the server, directly through Execute or on a worker through
 * Start. Execute checks the server first and stops with the connection-failure text when that
 * fails. It then runs the communications step and, if that succeeded, the answers step, with an
 * observer that hides their log lines but keeps the last one for the error message. Start runs
 * Execute in a background task and always hands `finished` a Result, filling in an error when the
 * job produced no value.
 */
#include "communications/TAtualizaComunicacao.h"

#include "common/BackgroundTask.h"
#include "sync/SyncRun.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCommunications, "rep.communications")

namespace {

// Keeps the steps' lines out of sight (the exchange shows none) but remembers the last one: a step
// that fails ends with the line of its failure.
class ExchangeObserver : public datasync::ISyncObserver
{
public:
    explicit ExchangeObserver(const std::function<void(int, int)>& progress) : m_progress(progress) {}

    void logLine(const QString& line) override { m_lastLine = line; }
    void progress(const QString& step, qint64 done, qint64 total) override
    {
        // Progress is passed on only for the answers step and only when a total is known (total >=
        // 0); the counts are narrowed to int.
        if (m_progress && step == QLatin1String("AtualizaRespostasJSON") && total >= 0)
            m_progress(int(done), int(total));
    }
    const QString& lastLine() const { return m_lastLine; }

private:
    // A reference, so the function passed to the constructor must outlive the observer, as
    // Execute's parameter does.
    const std::function<void(int, int)>& m_progress;
    QString m_lastLine;
};

} // namespace

TAtualizaComunicacao::Result TAtualizaComunicacao::Execute(store::Database& db, TClientModule& server,
                                                           AppContext app,
                                                           const std::function<void(int, int)>& progress)
{
    Result result;
    QStringList checkLines;
    result.ConectouServidor = server.VerificaServidor(db, app, &checkLines);
    if (!result.ConectouServidor) {
        // The server check's lines are logged only when it fails.
        if (!checkLines.isEmpty())
            qCInfo(lcCommunications).noquote() << checkLines.join(u'\n');
        result.ErroAtualizacao = true;
        result.MensagemErro = server.ConnectionFailureText();
        return result;
    }
    result.preferredServer = app.PreferredServer;
    ExchangeObserver observer(progress);
    datasync::SyncRun steps(db, app, server, observer);
    steps.AtualizaComunicacaoJSON();
    if (!steps.failed())
        steps.AtualizaRespostasJSON();
    if (steps.failed()) {
        result.ErroAtualizacao = true;
        result.MensagemErro = observer.lastLine();
    }
    return result;
}

BackgroundTask* TAtualizaComunicacao::Start(QObject* owner, Settings settings, Callbacks callbacks)
{
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), progress = callbacks.progress](TaskControl& control) mutable {
            ServerJob job(control, settings, progress);
            return Execute(job.db, job.server, settings.app, job.progress);
        },
        [finished = std::move(callbacks.finished)](TaskOutcome<Result> outcome) {
            // With no value the job never ran, so a default Result is marked failed with the
            // task's error appended.
            Result result = outcome.value.value_or(Result());
            if (!outcome.value) {
                // The job could not even open its connection: the exchange did not happen.
                result.ErroAtualizacao = true;
                result.MensagemErro = QStringLiteral("Erro no envio das comunicações ") + outcome.error;
            }
            if (finished)
                finished(result);
        });
}
