#pragma once

#include "sync/ServerJob.h"

#include <functional>

class BackgroundTask;
class QObject;

// The picture update of the main window on a background task (common/BackgroundTask.h): the
// advertising set and the product picture archives into ImagesDir (AtualizaImagens). The job
// opens its own database connection and server module and works on a copy of the context; it
// stops between two archives when its owner goes away.
class TAtualizaImagensSistema
{
public:
    struct Settings : ServerJobSettings
    {
        bool todos = false; // every archive again, not only the new ones
    };

    struct Result
    {
        QString ResultadoAtualizacaoImagens; // empty on success
        int preferredServer = 0;             // the endpoint that answered (0: none)
    };

    // Called on the owner's thread.
    struct Callbacks
    {
        std::function<void(int done, int total)> progress;
        std::function<void(const Result& result)> finished; // after every progress call
    };

    static BackgroundTask* Start(QObject* owner, Settings settings, Callbacks callbacks);
};
