#include "sync/TAtualizaImagensSistema.h"

#include "common/BackgroundTask.h"
#include "store/LocalDatabase.h"
#include "sync/BackgroundUpdates.h"

BackgroundTask* TAtualizaImagensSistema::Start(QObject* owner, Settings settings, Callbacks callbacks)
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
            result.ResultadoAtualizacaoImagens =
                datasync::AtualizaImagens(db, module, settings.app, settings.todos, post, {},
                                          [&control] { return control.cancelled(); });
            result.preferredServer = settings.app.PreferredServer;
            return result;
        },
        [finished = std::move(callbacks.finished)](TaskOutcome<Result> outcome) {
            Result result = outcome.value.value_or(Result());
            if (!outcome.value) // the database could not be opened
                result.ResultadoAtualizacaoImagens =
                    QStringLiteral("Erro na importação das imagens") + outcome.error;
            if (finished)
                finished(result);
        });
}
