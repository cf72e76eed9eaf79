/*
 * Runs the open-orders report on a background task. The worker calls ReportOpenOrders through its
 * own ServerJob and keeps the answering endpoint only when the report went through. The completion
 * logs a missing result under rep.sync.openorders and still calls finished; in that case it passes
 * a default Result, with reported false.
 */
#include "sync/TAtualizaPedidosAberto.h"

#include "common/BackgroundTask.h"
#include "sync/BackgroundUpdates.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOpenOrders, "rep.sync.openorders")

BackgroundTask* TAtualizaPedidosAberto::Start(QObject* owner, Settings settings, Callbacks callbacks)
{
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), progress = callbacks.progress](TaskControl& control) mutable {
            ServerJob job(control, settings, progress);
            Result result;
            result.reported = datasync::ReportOpenOrders(job.db, job.server, settings.app, job.progress);
            if (result.reported)
                result.preferredServer = settings.app.PreferredServer;
            return result;
        },
        [finished = std::move(callbacks.finished)](TaskOutcome<Result> outcome) {
            if (!outcome.value)
                qCWarning(lcOpenOrders) << "open-orders report not run:" << outcome.error;
            if (finished)
                finished(outcome.value.value_or(Result()));
        });
}
