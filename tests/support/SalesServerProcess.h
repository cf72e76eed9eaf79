#pragma once

#include "server/ServerEndpoints.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// The program's endpoints for a server on a loopback port: both hosts 127.0.0.1, user and password
// "rest". A port nobody answers on gives the endpoints of a server that is down.
inline ServerEndpoints LoopbackEndpoints(quint16 port)
{
    return ServerEndpoints::FromPlain(QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.1"),
                                      QString::number(port), QStringLiteral("rest"), QStringLiteral("rest"));
}

// Runs the reference salesserver executable on a free loopback port for one test (or one suite).
// The database lives in a temporary folder removed with the object; the process is stopped by stop()
// or the destructor. Typical use:
//
//   testsupport::SalesServerProcess server;
//   ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
//   ... call http://127.0.0.1:<server.port()>/datasnap/rest/... with user "rest", password "rest" ...
class SalesServerProcess
{
public:
    SalesServerProcess();
    ~SalesServerProcess();
    SalesServerProcess(const SalesServerProcess&) = delete;
    SalesServerProcess& operator=(const SalesServerProcess&) = delete;

    // Starts the server with --db, --port and --bind already given, followed by extraArgs (for example
    // --seed demo --scale 1, --now "01/03/2026 10:00:00", --fail METHOD=STATUS). Waits until the port
    // answers; false (with output() telling why) when the process ended or did not answer in time.
    bool start(const QStringList& extraArgs = {}, int timeoutMs = 30000);
    void stop();
    bool isRunning() const;
    qint64 pid() const; // 0 when not running

    quint16 port() const { return m_port; }
    QString host() const { return QStringLiteral("127.0.0.1"); }
    QString baseUrl() const;      // http://127.0.0.1:PORT
    QString databasePath() const; // the server's SQLite file (may be opened read-only by tests)
    QString filesPath() const;    // the folder of the served files
    QString user() const { return QStringLiteral("rest"); }
    QString password() const { return QStringLiteral("rest"); }
    // The program's endpoints for this server (a test that uses them links the server library).
    ServerEndpoints endpoints() const { return LoopbackEndpoints(m_port); }

    // Everything the process wrote so far (its request log and errors), across restarts.
    QString output();

private:
    QString logPath() const; // the process's standard output and error

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QByteArray m_notes; // what the helper itself adds: start failures and exit codes
};

} // namespace testsupport
