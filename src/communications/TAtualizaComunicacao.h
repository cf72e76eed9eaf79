#pragma once

#include "sync/ServerJob.h"

#include <QString>
#include <functional>

class BackgroundTask;
class QObject;

// The exchange of the communications window: the messages waiting to be sent go to the SalesServer
// and the company's answers come back, through the synchronisation's own two steps, after the
// server check. Each exchange starts with no error: one failure never silences the next exchange.
class TAtualizaComunicacao
{
public:
    using Settings = ServerJobSettings;

    struct Result
    {
        bool ConectouServidor = false; // the server check passed
        bool ErroAtualizacao = false;  // the check or a step failed (its transaction rolled back)
        QString MensagemErro;          // what to show; empty when the exchange succeeded
        int preferredServer = 0;       // the endpoint that answered (0: none)
    };

    // The exchange itself, on the caller's thread: `db` and `server` are the job's own. `progress`
    // sees the answer rows written (done, total).
    static Result Execute(store::Database& db, TClientModule& server, AppContext app,
                          const std::function<void(int done, int total)>& progress = {});

    // Called on the owner's thread.
    struct Callbacks
    {
        std::function<void(int done, int total)> progress;
        std::function<void(const Result& result)> finished; // after every progress call
    };

    // Execute on a background task with its own database connection and server module.
    static BackgroundTask* Start(QObject* owner, Settings settings, Callbacks callbacks);
};
