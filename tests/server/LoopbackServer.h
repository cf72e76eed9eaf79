#pragma once

#include "server/RestCall.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP server on 127.0.0.1 for the server-link tests: it checks the Basic credentials
// (401 otherwise), records every request and lets the test answer it.
class LoopbackServer
{
public:
    struct Request
    {
        std::string method;
        std::string target; // raw, as sent
        std::string body;
        httplib::Headers headers;

        std::string header(const char* name) const;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Listens on `host` at `port` (0: any free port); port() is -1 when the address is taken.
    explicit LoopbackServer(Handler handler, const std::string& host = "127.0.0.1", int port = 0);
    ~LoopbackServer();

    int port() const { return m_port; }
    std::vector<Request> requests() const;
    // Settings of a connection to this server with its credentials ("rest"/"rest") and short time-outs.
    RestConnection connection() const;

    // Sets {"result":ITEMS} as the answer.
    static void answer(httplib::Response& response, const std::string& items);

private:
    httplib::Server m_server;
    std::string m_host;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// JSON of a container with one dataset of text columns and the given rows; a null QString is a NULL field.
QByteArray TextDataSetJson(const QString& name, const QStringList& columns, const QList<QStringList>& rows);
