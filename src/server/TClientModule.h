#pragma once

#include "RestCall.h"
#include "ServerEndpoints.h"
#include "TSMClient.h"

#include <QStringList>
#include <mutex>

struct AppContext;
namespace store {
class Database;
}

// Time limits set on the connection each time it is established: 10 minutes to connect and
// 20 minutes without any data received. Tests shorten them.
struct ConnectionLimits
{
    int connectTimeoutMs = 600000;
    int inactivitySeconds = 1200;
};

// The platform's connection test: DSAdmin.GetPlatformName must answer a non-empty text.
// Failures are logged; the function never throws.
bool TestServerConnection(const RestConnection& connection);

// Deciphers the credentials and the endpoints, sets them on the connection and tests the
// preferred endpoint, then the other one. False when neither answers.
bool ConectaServidor(RestConnection& connection, int preferredServer, const ServerEndpoints& endpoints,
                     const ConnectionLimits& limits = {});

// 1 when the connection's host and port are those of the first endpoint, otherwise 2.
int PreferredServerFor(const RestConnection& connection, const ServerEndpoints& endpoints);

// The one server connection of the program and the source of its proxies.
class TClientModule
{
public:
    explicit TClientModule(ServerEndpoints endpoints = ServerEndpoints::BuiltIn(),
                           ConnectionLimits limits = {});

    const ServerEndpoints& endpoints() const { return m_endpoints; }
    const ConnectionLimits& limits() const { return m_limits; }
    // The connection last established (a copy: another thread may connect meanwhile).
    RestConnection connection() const;

    // A proxy bound to the connection as it is now; each copy may be used on its own thread.
    TSMClient GetSMClient() const { return TSMClient(connection()); }

    // ConectaServidor with the stored endpoints on a copy of the connection, which replaces the
    // module's connection only once an endpoint answered: a proxy made meanwhile on another thread
    // never gets an endpoint under test. On success updates `preferredServer`.
    bool Connect(int& preferredServer);

    // "Falha na conexão ao servidor. Tente novamente", followed by why Servidor.ini was ignored
    // when it was.
    QString ConnectionFailureText() const;

    // The check before any server work: connection, the company row (counter, sales message,
    // expected version) and the user's access. Failure lines go to `log` when given.
    bool VerificaServidor(store::Database& database, AppContext& app, QStringList* log = nullptr);

private:
    ServerEndpoints m_endpoints;
    ConnectionLimits m_limits;
    mutable std::mutex m_mutex; // guards m_connection
    RestConnection m_connection;
};
