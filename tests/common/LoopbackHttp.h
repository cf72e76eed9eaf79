#pragma once

#include <httplib.h>
#include <string>
#include <thread>

// A cpp-httplib server on 127.0.0.1 and a free port, running on its own thread while it lives.
// Add routes through server() before calling start().
class LoopbackHttp
{
public:
    ~LoopbackHttp()
    {
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }
    httplib::Server& server() { return m_server; }
    void start()
    {
        // The socket listens once bound, so requests queue until the accept loop runs.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};
