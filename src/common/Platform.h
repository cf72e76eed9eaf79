#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// Machine and process facilities with one implementation per operating system
// (PlatformWindows.cpp for the target laptops, PlatformLinux.cpp for development and tests).

// The computer's name, at most 15 characters.
QString ReadComputerName();
// The logged-in user's name. Throws std::system_error when it cannot be read.
QString ReadWindowsUser();
// The user's domain (USERDOMAIN; on a machine without one, the computer name), at most 30 characters.
QString ReadWindowsDomain();
// Returns unused memory to the system after memory-heavy steps; errors are ignored.
void TrimWorkingSet();

// File name (with extension, without folder) of the running executable.
QString ExecutableFileName();

// Guard against a second copy of the program started under the same executable name.
// Held from construction until release() or destruction; a process releases it before starting
// its own replacement (restart after an update or a repair). Failure to create the guard counts
// as "already running", as the program cannot tell otherwise.
class SingleInstanceGuard
{
public:
    explicit SingleInstanceGuard(const QString& name = ExecutableFileName());
    ~SingleInstanceGuard();
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    bool alreadyRunning() const { return m_alreadyRunning; }
    void release();

private:
    bool m_alreadyRunning = false;
    std::intptr_t m_handle = -1; // lock file descriptor or mutex handle
};

// The system's connected-to-the-internet state; no request is made. The environment variable
// REP_ONLINE=1 or REP_ONLINE=0 forces the answer (tests against the loopback server, support).
// The system backend is loaded by the first call on the UI thread; until then the state is unknown
// and counts as connected, so the caller tries and reports its own failure.
bool IsInternetConnected();

// Address-echo services asked by ReadPublicAddress: REP_ECHO_URLS (comma-separated) when set,
// even when empty; otherwise the deployment's list given at build time.
QStringList DefaultEchoUrls();

// Asks each echo service in turn (timeoutMs for each) and returns the first answer that,
// trimmed, is a dotted IPv4 address (four parts of 0-255); nothing when none answers so.
std::optional<QString> ReadPublicAddress(const QStringList& urls = DefaultEchoUrls(), int timeoutMs = 2000);
