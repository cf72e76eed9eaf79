#include "sync/ServerJob.h"

#include "common/BackgroundTask.h"
#include "store/LocalDatabase.h"

namespace {

store::Database OpenJobDatabase(const QString& path)
{
    store::Database db = store::Database::open(path);
    db.setBusyTimeout(store::kBusyTimeoutMs);
    return db;
}

} // namespace

ServerJob::ServerJob(TaskControl& control, const ServerJobSettings& settings,
                     std::function<void(int done, int total)> ownerProgress)
    : db(OpenJobDatabase(settings.databasePath)), server(settings.endpoints, settings.limits)
{
    if (ownerProgress)
        progress = [&control, ownerProgress = std::move(ownerProgress)](int done, int total) {
            control.post([ownerProgress, done, total] { ownerProgress(done, total); });
        };
}
