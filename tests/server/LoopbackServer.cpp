/*
 * Runs an httplib server on its own thread for the server-link tests. A single route serves every
 * GET and POST target: it records each request under the mutex, answers 401 with a JSON error when
 * the Basic header is not rest:rest, and passes the rest to the test's handler. The constructor
 * binds, starts the listener and waits until it runs; the destructor stops and joins it.
 * connection() describes this server to the client, and TextDataSetJson builds dataset answers.
 */
#include "LoopbackServer.h"

#include <QByteArray>

// Names match case-insensitively; an absent header and an empty one both give an empty string.
std::string LoopbackServer::Request::header(const char* name) const
{
    for (const auto& [key, value] : headers)
        if (QByteArray::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

LoopbackServer::LoopbackServer(Handler handler, const std::string& host, int port) : m_host(host)
{
    const std::string expected = "Basic " + QByteArray("rest:rest").toBase64().toStdString();
    auto route = [this, handler, expected](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the credential check, so refused requests also show in requests().
            m_requests.push_back({request.method, request.target, request.body, request.headers});
        }
        if (request.get_header_value("Authorization") != expected) {
            response.status = 401;
            response.set_content(R"({"error":"Usuário ou senha inválidos"})", "application/json");
            return;
        }
        handler(request, response);
    };
    m_server.Get(".*", route);
    m_server.Post(".*", route);
    if (port == 0)
        m_port = m_server.bind_to_any_port(host);
    else
        m_port = m_server.bind_to_port(host, port) ? port : -1;
    // After a failed bind no thread starts, m_thread stays unjoinable and the destructor does
    // nothing.
    if (m_port <= 0)
        return;
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() only ends a server that already runs: wait for it before anyone may stop it.
    while (!m_server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    if (!m_thread.joinable())
        return;
    m_server.stop();
    m_thread.join();
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

RestConnection LoopbackServer::connection() const
{
    RestConnection connection;
    connection.host = QString::fromStdString(m_host);
    connection.port = m_port;
    connection.user = QStringLiteral("rest");
    connection.password = QStringLiteral("rest");
    connection.connectTimeoutMs = 5000;
    connection.inactivitySeconds = 5;
    return connection;
}

void LoopbackServer::answer(httplib::Response& response, const std::string& items)
{
    response.set_content("{\"result\":" + items + "}", "application/json");
}

QByteArray TextDataSetJson(const QString& name, const QStringList& columns, const QList<QStringList>& rows)
{
    DataSetContainer container;
    DataSet& set = container.add(name);
    for (const QString& column : columns)
        set.addColumn(column, FieldType::AnsiString, 50);
    for (const QStringList& values : rows) {
        const qsizetype row = set.appendRow();
        // Cells holding a null QString are never set, which leaves the field NULL; an empty
        // non-null string is set as text.
        for (int c = 0; c < values.size(); ++c)
            if (!values[c].isNull())
                set.set(row, c, values[c]);
    }
    return container.toJson();
}
