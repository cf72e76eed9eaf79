#pragma once

#include "sync/ServerJob.h"

#include <functional>

class BackgroundTask;
class QObject;

// The open-orders report of the main window on a background task (common/BackgroundTask.h):
// the TB_PEDIDOSABERTO rows still to report go to the SalesServer and the rows it confirmed are
// marked (ReportOpenOrders). The job opens its own database connection and server module and
// works on a copy of the context. A failure is silent: the rows stay pending for the next report.
class TAtualizaPedidosAberto
{
public:
    using Settings = ServerJobSettings;

    struct Result
    {
        bool reported = false;   // the server answered and its rows were marked
        int preferredServer = 0; // the endpoint that answered (0: none)
    };

    // Called on the owner's thread.
    struct Callbacks
    {
        std::function<void(int done, int total)> progress;
        std::function<void(const Result& result)> finished; // after every progress call
    };

    static BackgroundTask* Start(QObject* owner, Settings settings, Callbacks callbacks);
};
