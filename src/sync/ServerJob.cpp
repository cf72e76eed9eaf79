/*
 * Gives a background server job its own database connection and server module, plus a progress
 * callback that posts each report to the owner's thread.
 */
#include "sync/ServerJob.h"

#include "common/BackgroundTask.h"
#include "store/LocalDatabase.h"

ServerJob::ServerJob(TaskControl& control, const ServerJobSettings& settings,
                     std::function<void(int done, int total)> ownerProgress)
    : db(store::OpenConnection(settings.databasePath)), server(settings.endpoints, settings.limits)
{
    if (ownerProgress)
        progress = [&control, ownerProgress = std::move(ownerProgress)](int done, int total) {
            control.post([ownerProgress, done, total] { ownerProgress(done, total); });
        };
}
