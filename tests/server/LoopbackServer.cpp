#include "LoopbackServer.h"

#include <QByteArray>

std::string LoopbackServer::Request::header(const char* name) const
{
    for (const auto& [key, value] : headers)
        if (QByteArray::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

LoopbackServer::LoopbackServer(Handler handler, std::string user, std::string password)
{
    const std::string expected =
        "Basic " + QByteArray::fromStdString(user + ":" + password).toBase64().toStdString();
    auto route = [this, handler, expected](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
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
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

LoopbackServer::~LoopbackServer()
{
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
    connection.host = QStringLiteral("127.0.0.1");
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
