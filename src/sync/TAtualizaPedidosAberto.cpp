#include "sync/TAtualizaPedidosAberto.h"

#include "common/BackgroundTask.h"
#include "store/LocalDatabase.h"
#include "sync/BackgroundUpdates.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcOpenOrders, "rep.sync.openorders")

BackgroundTask* TAtualizaPedidosAberto::Start(QObject* owner, Settings settings, Callbacks callbacks)
{
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), progress = callbacks.progress](TaskControl& control) mutable {
            store::Database db = store::Database::open(settings.databasePath);
            db.setBusyTimeout(store::kBusyTimeoutMs);
            TClientModule module(settings.endpoints, settings.limits);
            const auto post = [&control, &progress](int done, int total) {
                if (progress)
                    control.post([progress, done, total] { progress(done, total); });
            };
            Result result;
            result.reported = datasync::ReportOpenOrders(db, module, settings.app, post);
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
