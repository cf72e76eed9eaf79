#pragma once

#include <QString>

// Name of the program's log file in AppDir.
inline constexpr const char* kLogFileName = "Representante.log";

// Sends every Qt log message to stderr and appends it, with date and time, to the log file in
// appDir (created when missing). Safe from any thread. A file that cannot be opened leaves
// stderr alone. Calling it again moves the log to another folder.
void InstallLogHandler(const QString& appDir);
