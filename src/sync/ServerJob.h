#pragma once

#include "common/AppContext.h"
#include "server/TClientModule.h"
#include "store/Database.h"

#include <functional>

class TaskControl;

// What a window hands to a background job that talks to the server (the main window's picture
// update and open-orders report, the synchronisation).
struct ServerJobSettings
{
    QString databasePath;
    ServerEndpoints endpoints = ServerEndpoints::BuiltIn();
    ConnectionLimits limits;
    AppContext app; // a copy of the program's context
};

// What such a job works with on its own thread: its own database connection (with the busy
// timeout), its own server module, and its progress posted to the owner's thread.
struct ServerJob
{
    ServerJob(TaskControl& control, const ServerJobSettings& settings,
              std::function<void(int done, int total)> ownerProgress);

    store::Database db;
    TClientModule server;
    std::function<void(int done, int total)> progress; // callable on the job's thread
};
