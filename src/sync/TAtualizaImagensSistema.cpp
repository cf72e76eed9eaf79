/*
 * Runs the picture update on a background task. The worker builds a ServerJob from the settings
 * and calls AtualizaImagens with a cancel check, then returns its message together with the
 * endpoint that answered. The completion turns a missing result into an error message and hands it
 * to the finished callback.
 */
#include "sync/TAtualizaImagensSistema.h"

#include "common/BackgroundTask.h"
#include "sync/BackgroundUpdates.h"

BackgroundTask* TAtualizaImagensSistema::Start(QObject* owner, Settings settings, Callbacks callbacks)
{
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), progress = callbacks.progress](TaskControl& control) mutable {
            ServerJob job(control, settings, progress);
            Result result;
            result.ResultadoAtualizacaoImagens =
                datasync::AtualizaImagens(job.db, job.server, settings.app, settings.todos, job.progress, {},
                                          [&control] { return control.cancelled(); });
            // Read after the call, from the copy of the context that the job worked on.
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
