/*
 * Serves the program's HTTP API. A front layer takes each accepted socket, runs the TLS handshake,
 * and reads and checks the request head within time and size limits. It refuses bad requests
 * before reading their body, then hands the connection to the HTTP library's request processing.
 * RequestDispatcher routes each request to the address echo, the file server, the postal-code
 * service, the datasnap method calls or the admin routes, and checks Basic credentials for the
 * non-public ones. RunHttpServer builds these pieces, wires one handler for every verb that turns
 * a dispatcher answer into a plain, gzip or streamed response, and runs until SIGINT or SIGTERM.
 */
#include "HttpServer.h"

#include "CepService.h"
#include "DemoFiles.h"
#include "GzipStream.h"
#include "RequestHead.h"
#include "ServerMethods.h"
#include "server/DownloadFields.h"
#include "server/ServerError.h"
#include "store/Database.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <httplib.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace salesserver {

namespace {

// The message goes through JsonText to form the value of the single error field.
QByteArray ErrorBody(const QString& message)
{
    QByteArray body("{\"error\":");
    body += JsonText(message);
    body += '}';
    return body;
}

// what is the short label that the request log prints for this answer.
HttpAnswer Error(int status, const QString& message, const QString& what)
{
    return {status, "application/json", ErrorBody(message), what};
}

// Each element is already JSON text and is joined as it is: elements 1 and "a" give
// {"result":[1,"a"]}, and no elements give {"result":[]}.
QByteArray ResultBody(const ResultElements& elements)
{
    QByteArray body("{\"result\":[");
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            body += ',';
        body += elements[i];
    }
    body += "]}";
    return body;
}

// Method names may arrive quoted in the path: "GetX" in quotes becomes GetX. A lone quote, or a
// name quoted on one side only, stays unchanged.
QString StripQuotes(QString name)
{
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return name;
}

// Every method call and admin route opens its own connection here, with a busy timeout of 30000,
// instead of sharing one between requests.
store::Database OpenDatabase(const QString& path)
{
    store::Database db = store::Database::open(path, store::Database::OpenMode::ReadWrite);
    db.setBusyTimeout(30000);
    return db;
}

std::mutex g_logMutex;

// Connection threads log concurrently. The mutex keeps each line whole, and the flush writes it
// out at once even when stdout is a pipe.
void LogLine(const QString& line)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// ---- The request front: every connection passes here before the HTTP layer sees it.

const char* reasonPhrase(int status)
{
    // Covers the statuses the front sends through refuse; any other status, such as one from
    // CheckRequestHead outside this list, gets the generic phrase.
    switch (status) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 408:
        return "Request Timeout";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    default:
        return "Error";
    }
}

using Clock = std::chrono::steady_clock;

// Threads for connections, started as connections need them: a client that stalls holds only
// its own thread, never one an honest client is waiting for. Grows up to a cap and keeps its
// threads for the next connections.
class ConnectionThreads final : public httplib::TaskQueue
{
public:
    explicit ConnectionThreads(size_t maximum) : m_maximum(maximum) {}
    ~ConnectionThreads() override { shutdown(); }

    // A thread starts only when queued tasks outnumber idle threads and the cap is not reached;
    // otherwise the task waits in the deque. Example: with 3 threads, 1 idle and now 2 tasks
    // queued, a fourth thread starts.
    void enqueue(std::function<void()> fn) override
    {
        std::unique_lock lock(m_mutex);
        m_tasks.push_back(std::move(fn));
        if (m_idle < m_tasks.size() && m_threads.size() < m_maximum)
            m_threads.emplace_back([this] { work(); });
        // Unlocking before the notify lets the woken thread take the mutex at once.
        lock.unlock();
        m_ready.notify_one();
    }

    // A worker returns only when the queue is empty, so the tasks still queued run before their
    // threads exit. join then waits for every running connection to end.
    void shutdown() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_ready.notify_all();
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
    }

private:
    // m_idle counts the threads blocked in wait; enqueue reads it to decide whether a new thread
    // is needed.
    void work()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_ready.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
                --m_idle;
                if (m_tasks.empty())
                    return;
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

    const size_t m_maximum;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_tasks;
    std::vector<std::thread> m_threads;
    // Guarded by m_mutex, like the deque, the thread list and m_stopping.
    size_t m_idle = 0;
    bool m_stopping = false;
};

// One connection's bytes, plain or TLS, on a non-blocking socket. Every wait has a limit: the
// idle limit for each read and write, and an overall deadline while one is set (the request head
// or body). Bytes read ahead (the head, a pipelined request) are handed out first.
class FrontStream final : public httplib::Stream
{
public:
    // The socket must already be non-blocking, as process_and_close_socket makes it, because every
    // wait is done with poll.
    FrontStream(socket_t sock, SSL* ssl, int idleSeconds) : m_sock(sock), m_ssl(ssl), m_idle(idleSeconds) {}

    // The deadline caps the waits together with the idle limit until it is replaced. serve sets
    // one for the head and then one for the body; refuse sets one for the error answer.
    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    void clearDeadline() { m_deadline.reset(); }

    // Buffered bytes, and bytes OpenSSL has already decrypted, count as readable, because poll on
    // the socket cannot see them.
    bool is_readable() const override
    {
        return m_offset < m_buffer.size() || (m_ssl && SSL_pending(m_ssl) > 0) || waitFor(POLLIN);
    }
    bool is_writable() const override { return waitFor(POLLOUT); }

    // Hands out read-ahead bytes first, at most size of them, and empties the buffer once it is
    // used up. A pipelined request read together with a head is therefore not lost; only after
    // that is the socket read.
    ssize_t read(char* ptr, size_t size) override
    {
        if (m_offset < m_buffer.size()) {
            const size_t n = std::min(size, m_buffer.size() - m_offset);
            std::memcpy(ptr, m_buffer.data() + m_offset, n);
            m_offset += n;
            if (m_offset == m_buffer.size()) {
                m_buffer.clear();
                m_offset = 0;
            }
            return ssize_t(n);
        }
        return receive(ptr, size);
    }

    // Loops until every byte is sent, waiting for the socket between partial sends, and returns -1
    // instead of a short count when a wait runs out or the connection fails. TLS writes go in
    // pieces of at most 1 MiB to fit the int length of SSL_write.
    ssize_t write(const char* ptr, size_t size) override
    {
        size_t written = 0;
        while (written < size) {
            ssize_t n = 0;
            if (m_ssl) {
                const int r = SSL_write(m_ssl, ptr + written, int(std::min<size_t>(size - written, 1 << 20)));
                if (r <= 0) {
                    const int error = SSL_get_error(m_ssl, r);
                    // A TLS write may need the socket to be readable first, and a read may need it
                    // writable, so the wait is on whichever direction OpenSSL asks for.
                    if ((error == SSL_ERROR_WANT_WRITE && waitFor(POLLOUT)) ||
                        (error == SSL_ERROR_WANT_READ && waitFor(POLLIN)))
                        continue;
                    return -1;
                }
                n = r;
            } else {
                // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising
                // SIGPIPE, which would end the process.
                n = ::send(m_sock, ptr + written, size - written, MSG_NOSIGNAL);
                if (n < 0) {
                    // Plain sends ignore the deadline and wait only up to the idle limit for each
                    // stall.
                    if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) &&
                        waitFor(POLLOUT, false))
                        continue;
                    return -1;
                }
            }
            written += size_t(n);
        }
        return ssize_t(written);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(false, ip, port); }
    socket_t socket() const override { return m_sock; }

    enum class Head
    {
        Complete,
        Nothing,  // closed or timed out before any byte
        TimedOut, // part of a head, then silence until the deadline
        // More than maxBytes are buffered and the end of a head is still not found.
        TooLarge,
    };

    // Reads until a whole request head is buffered; its length goes to *length.
    Head readHead(size_t maxBytes, size_t* length)
    {
        char chunk[4096];
        for (;;) {
            *length = RequestHeadLength(m_buffer.data() + m_offset, m_buffer.size() - m_offset);
            // A length of 0 means no complete head is buffered yet. The search runs before each
            // read, so a head already read ahead with the previous request is found without
            // touching the socket.
            if (*length > 0)
                return Head::Complete;
            // The size check comes after the search, so a head that ends within the bytes read is
            // accepted even past the limit. With a limit of 8192, the buffer can reach 8192 plus
            // one 4096-byte chunk before TooLarge.
            if (m_buffer.size() - m_offset > maxBytes)
                return Head::TooLarge;
            const ssize_t n = receive(chunk, sizeof chunk);
            if (n <= 0)
                return m_buffer.size() == m_offset ? Head::Nothing : Head::TimedOut;
            m_buffer.append(chunk, size_t(n));
        }
    }

    // After an early answer: stops sending, then reads and drops what the client is still sending
    // for a moment, so that closing does not reset the connection before the client reads the answer.
    void drainBriefly()
    {
        // SSL_shutdown sends the TLS close notice; on a plain socket, shutting the write side
        // sends FIN while reads go on.
        if (m_ssl)
            SSL_shutdown(m_ssl);
        else
            ::shutdown(m_sock, SHUT_WR);
        // The drain stops after at most 1.5 s, or earlier at the client's close or an error.
        m_deadline = Clock::now() + std::chrono::milliseconds(1500);
        char sink[16384];
        while (receive(sink, sizeof sink) > 0) {
        }
    }

    // length must be the one readHead reported. The bytes stay in the buffer, so process_request
    // reads the same head again through read.
    QByteArray bufferedHead(size_t length) const
    {
        return QByteArray(m_buffer.data() + m_offset, qsizetype(length));
    }

private:
    // Waits until the socket is ready: within the idle limit, and before the deadline when one is set.
    bool waitFor(short events, bool withDeadline = true) const
    {
        // The limit is the idle limit from now or the deadline, whichever comes first. poll runs
        // in slices of at most 1 s and is retried on EINTR. POLLHUP and POLLERR count as ready so
        // that the next read or write reports the failure. Example: with an idle limit of 30 s and
        // a deadline 5 s away, it gives up after 5 s.
        auto limit = Clock::now() + std::chrono::seconds(m_idle);
        if (withDeadline && m_deadline && *m_deadline < limit)
            limit = *m_deadline;
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd fd{m_sock, events, 0};
            const int r = ::poll(&fd, 1, int(std::min<long long>(left, 1000)));
            if (r > 0)
                return (fd.revents & (events | POLLHUP | POLLERR)) != 0;
            if (r < 0 && errno != EINTR)
                return false;
        }
    }

    // Returns the byte count, 0 at an orderly close (a TLS close notice or a plain recv of 0), or
    // -1 on an error or when a wait runs out.
    ssize_t receive(char* ptr, size_t size)
    {
        for (;;) {
            if (m_ssl) {
                const int r = SSL_read(m_ssl, ptr, int(std::min<size_t>(size, 1 << 20)));
                if (r > 0)
                    return r;
                const int error = SSL_get_error(m_ssl, r);
                if ((error == SSL_ERROR_WANT_READ && waitFor(POLLIN)) ||
                    (error == SSL_ERROR_WANT_WRITE && waitFor(POLLOUT)))
                    continue;
                return error == SSL_ERROR_ZERO_RETURN ? 0 : -1;
            }
            const ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n >= 0)
                return n;
            if ((errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && waitFor(POLLIN))
                continue;
            return -1;
        }
    }

    // Gives numeric addresses and ports, never names, and leaves ip and port unchanged when the
    // lookup fails.
    void address(bool remote, std::string& ip, int& port) const
    {
        sockaddr_storage addr{};
        socklen_t length = sizeof addr;
        const int r = remote ? getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &length)
                             : getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &length);
        char host[NI_MAXHOST] = {};
        char service[NI_MAXSERV] = {};
        if (r == 0 && getnameinfo(reinterpret_cast<sockaddr*>(&addr), length, host, sizeof host, service,
                                  sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
            ip = host;
            port = std::atoi(service);
        }
    }

    socket_t m_sock;
    SSL* m_ssl;
    int m_idle;
    std::optional<Clock::time_point> m_deadline;
    // Bytes read ahead of the reader; m_offset marks how many have already been handed out.
    std::string m_buffer;
    size_t m_offset = 0;
};

// The HTTP layer behind the front. The library reads and answers each request; the front sees
// the connection first: TLS handshake, request head and body within their time limits, the body's
// length and the credentials checked before a byte of the body is read.
class GuardedServer final : public httplib::Server
{
public:
    GuardedServer(const RequestLimits& limits, SSL_CTX* tls,
                  std::function<bool(const QByteArray&, const QByteArray&, const QByteArray&)> authorized,
                  std::function<void(const QString&)> log)
        : m_limits(limits), m_tls(tls), m_authorized(std::move(authorized)), m_log(std::move(log))
    {
    }

private:
    // Replaces the library's per-connection processing. The socket is made non-blocking for
    // FrontStream's poll-based waits, and it is shut down and closed here whatever the outcome.
    bool process_and_close_socket(socket_t sock) override
    {
        const int flags = fcntl(sock, F_GETFL, 0);
        fcntl(sock, F_SETFL, flags | O_NONBLOCK);
        // With TLS configured, a failed handshake ends the connection before any HTTP is read.
        SSL* ssl = m_tls ? handshake(sock) : nullptr;
        bool ok = false;
        if (!m_tls || ssl) {
            FrontStream stream(sock, ssl, m_limits.idleSeconds);
            ok = serve(stream);
        }
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    // The whole handshake must finish within headSeconds. Each poll waits for the direction
    // OpenSSL asks for; a poll error, any other SSL error or the deadline frees the SSL object and
    // returns null.
    SSL* handshake(socket_t sock)
    {
        SSL* ssl = SSL_new(m_tls);
        if (!ssl)
            return nullptr;
        SSL_set_fd(ssl, sock);
        const auto deadline = Clock::now() + std::chrono::seconds(m_limits.headSeconds);
        for (;;) {
            const int r = SSL_accept(ssl);
            if (r == 1)
                return ssl;
            const int error = SSL_get_error(ssl, r);
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if ((error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) && left > 0) {
                pollfd fd{sock, short(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
                if (::poll(&fd, 1, int(left)) >= 0)
                    continue;
            }
            SSL_free(ssl);
            return nullptr;
        }
    }

    // Serves up to keepAliveRequests requests on one connection, each head with its own deadline,
    // for as long as the server runs. The result is false after a refusal, after a failed request,
    // or when the client closed before sending any request.
    bool serve(FrontStream& stream)
    {
        for (int served = 0; served < m_limits.keepAliveRequests && is_running(); ++served) {
            stream.setDeadline(Clock::now() + std::chrono::seconds(m_limits.headSeconds));
            size_t headLength = 0;
            switch (stream.readHead(size_t(m_limits.maxHeadBytes), &headLength)) {
            case FrontStream::Head::Complete:
                break;
            case FrontStream::Head::Nothing:
                return served > 0;
            case FrontStream::Head::TimedOut:
                refuse(stream, 408, QStringLiteral("Requisição incompleta no tempo limite."));
                return false;
            case FrontStream::Head::TooLarge:
                refuse(stream, 431, QStringLiteral("Cabeçalho da requisição grande demais."));
                return false;
            }
            const HeadVerdict verdict =
                CheckRequestHead(stream.bufferedHead(headLength), m_limits, m_authorized);
            // A nonzero status from CheckRequestHead refuses the request before any byte of its
            // body is read, so a refused upload costs only its head.
            if (verdict.status != 0) {
                refuse(stream, verdict.status, verdict.message);
                return false;
            }
            // The body may take its idle limit per read, and in all as long as it takes at 1 KiB/s.
            const qint64 bodySeconds =
                verdict.chunked ? m_limits.maxBodyBytes / 1024 : verdict.contentLength / 1024;
            // Example: a Content-Length of 10 MiB adds 10240 s to headSeconds; a chunked body gets
            // the time of the largest allowed body.
            stream.setDeadline(Clock::now() + std::chrono::seconds(m_limits.headSeconds + bodySeconds));
            bool connectionClosed = false;
            // The last request allowed on a connection, and any request once the server is
            // stopping, is answered with the connection to be closed.
            const bool last = served + 1 == m_limits.keepAliveRequests || !is_running();
            const bool ok = process_request(stream, last, connectionClosed, nullptr);
            if (!ok || connectionClosed)
                return ok;
        }
        return true;
    }

    // Writes a minimal HTTP/1.1 answer itself, because the library never sees a refused request.
    // The answer always closes the connection, and a 401 carries the Basic challenge. Writing gets
    // one idle limit as its deadline; then the connection is drained and the refusal is logged
    // with the client's address.
    void refuse(FrontStream& stream, int status, const QString& message)
    {
        const QByteArray body = ErrorBody(message);
        const QByteArray answer =
            QByteArray("HTTP/1.1 ") + QByteArray::number(status) + ' ' + reasonPhrase(status) +
            "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            (status == 401 ? "\r\nWWW-Authenticate: Basic realm=\"SalesServer\"" : "") +
            "\r\nConnection: close\r\n\r\n" + body;
        stream.setDeadline(Clock::now() + std::chrono::seconds(m_limits.idleSeconds));
        stream.write(answer.constData(), size_t(answer.size()));
        stream.drainBriefly();
        std::string ip;
        int port = 0;
        stream.get_remote_ip_and_port(ip, port);
        m_log(QStringLiteral("%1 recusada antes do corpo: %2 %3")
                  .arg(QString::fromStdString(ip))
                  .arg(status)
                  .arg(message));
    }

    RequestLimits m_limits;
    SSL_CTX* m_tls;
    std::function<bool(const QByteArray&, const QByteArray&, const QByteArray&)> m_authorized;
    std::function<void(const QString&)> m_log;
};

} // namespace

// Returns a context that accepts TLS 1.2 or newer, with the certificate chain and the matching key
// loaded. On failure it returns null and sets *problem to the failed step plus OpenSSL's earliest
// queued error. The caller owns the returned context.
SSL_CTX* NewTlsContext(const QString& certificatePath, const QString& keyPath, QString* problem)
{
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // fail frees whatever was created; SSL_CTX_free accepts null, so fail also covers the case
    // where creation itself failed.
    const auto fail = [&](const QString& what) -> SSL_CTX* {
        char reason[256] = {};
        ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
        *problem = QStringLiteral("%1 (%2)").arg(what, QString::fromLatin1(reason));
        SSL_CTX_free(context);
        return nullptr;
    };
    if (!context)
        return fail(QStringLiteral("TLS indisponível"));
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_options(context, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
    if (SSL_CTX_use_certificate_chain_file(context, QFile::encodeName(certificatePath).constData()) != 1)
        return fail(QStringLiteral("Certificado não pôde ser lido: %1").arg(certificatePath));
    if (SSL_CTX_use_PrivateKey_file(context, QFile::encodeName(keyPath).constData(), SSL_FILETYPE_PEM) != 1)
        return fail(QStringLiteral("Chave privada não pôde ser lida: %1").arg(keyPath));
    if (SSL_CTX_check_private_key(context) != 1)
        return fail(QStringLiteral("A chave privada não corresponde ao certificado"));
    return context;
}

// Drops the query, then one leading and one trailing slash, splits the rest on slashes and
// percent-decodes each segment as UTF-8. Example: /datasnap/rest/TSM/%22Get%22/?x=1 gives
// datasnap, rest, TSM and Get in quotes. Inner empty segments stay ("/a//b" gives a, empty, b),
// and "/" gives none.
QStringList SplitTarget(const QByteArray& target)
{
    QByteArray path = target;
    const int query = int(path.indexOf('?'));
    if (query >= 0)
        path.truncate(query);
    QList<QByteArray> raw = path.split('/');
    if (!raw.isEmpty() && raw.first().isEmpty())
        raw.removeFirst();
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    QStringList segments;
    for (const QByteArray& segment : raw)
        segments << QString::fromUtf8(QByteArray::fromPercentEncoding(segment));
    return segments;
}

RequestDispatcher::RequestDispatcher(const ServerOptions& options, const ServerClock& clock, FileStore& files)
    : m_options(options), m_clock(clock), m_files(files)
{
}

// Compares the trimmed header with "Basic " plus the base64 of user:password, so the scheme's
// spelling and the encoding must match exactly.
bool RequestDispatcher::authorized(const QByteArray& authorization) const
{
    const QByteArray expected =
        "Basic " + (m_options.user + QLatin1Char(':') + m_options.password).toUtf8().toBase64();
    return authorization.trimmed() == expected;
}

// The file server, the address echo and the postal-code service are public, as the program calls
// them without credentials.
bool RequestDispatcher::isPublic(const QString& verb, const QStringList& segments)
{
    // Postal-code paths are public for every verb; the address echo and file downloads only for
    // GET. This must agree with the routes handle serves before its own credential check, because
    // the front uses it to refuse a head before the body.
    if (IsCepServicePath(segments))
        return true;
    return verb == QLatin1String("GET") && ((segments.size() == 1 && segments[0] == QLatin1String("ip")) ||
                                            (segments.size() == 2 && segments[0] == QLatin1String("files")));
}

// Called by the front with the raw head, before the body is read; handle checks the credentials
// again on the full request.
bool RequestDispatcher::credentialsHold(const QString& verb, const QByteArray& target,
                                        const QByteArray& authorization) const
{
    return isPublic(verb, SplitTarget(target)) || authorized(authorization);
}

// Routes in order: the public echo and file routes, the postal-code service, then the credential
// check, then /datasnap/rest/<module>/<method>/<params...> and /admin/..., and 404 for anything
// else. Example: /datasnap/rest/TSM/%22Foo%22/1/2 calls Foo with the params 1 and 2.
HttpAnswer RequestDispatcher::handle(const QString& verb, const QByteArray& target,
                                     const QByteArray& authorization, const QByteArray& body,
                                     const QString& remoteAddress)
{
    const QStringList segments = SplitTarget(target);
    if (verb == QLatin1String("GET") && segments.size() == 1 && segments[0] == QLatin1String("ip"))
        return {200, "text/plain; charset=utf-8", remoteAddress.toUtf8(), QStringLiteral("/ip")};
    if (verb == QLatin1String("GET") && segments.size() == 2 && segments[0] == QLatin1String("files")) {
        // An empty path from the file store is answered like an unreadable file, with 404.
        const QString path = m_files.filePath(segments[1]);
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return Error(404, QStringLiteral("Arquivo não encontrado: %1").arg(segments[1]), segments[1]);
        // The whole file is read into memory and sent as the body.
        return {200, "application/octet-stream", file.readAll(), QStringLiteral("/files/") + segments[1]};
    }
    if (IsCepServicePath(segments))
        return AnswerCepLookup(verb, body, m_options);
    if (!authorized(authorization))
        return Error(401, QStringLiteral("Usuário ou senha do servidor inválidos."),
                     QString::fromUtf8(target));
    if (segments.size() >= 4 && segments[0] == QLatin1String("datasnap") &&
        segments[1] == QLatin1String("rest")) {
        const QString module = segments[2];
        const QString name = StripQuotes(segments[3]);
        if (module == QLatin1String("DSAdmin") && name == QLatin1String("GetPlatformName"))
            return {200, "application/json",
                    ResultBody({JsonText(QStringLiteral("SalesServer de referência"))}), name};
        if (module == QLatin1String("TSM"))
            return handleMethod(verb, name, segments.mid(4), body, remoteAddress);
        return Error(404, QStringLiteral("Módulo desconhecido: %1").arg(module), name);
    }
    if (segments.size() >= 2 && segments[0] == QLatin1String("admin"))
        return handleAdmin(verb, segments.mid(1), body);
    return Error(404, QStringLiteral("Endereço desconhecido: %1").arg(QString::fromUtf8(target)),
                 QString::fromUtf8(target));
}

// Looks the name up, checks that the verb matches the method's POST flag, applies any simulated
// delay or failure set for that name, then runs the method on a fresh database connection.
// Exceptions become JSON errors: a MethodError keeps its own status, a ServerError gives 400, and
// database or other errors give 500.
HttpAnswer RequestDispatcher::handleMethod(const QString& verb, const QString& name,
                                           const QStringList& params, const QByteArray& body,
                                           const QString& remoteAddress)
{
    const ServerMethod* method = FindServerMethod(name);
    if (!method)
        return Error(404, QStringLiteral("Método desconhecido: %1").arg(name), name);
    if (method->post != (verb == QLatin1String("POST")))
        return Error(405, QStringLiteral("O método %1 requer %2.").arg(name, method->post ? "POST" : "GET"),
                     name);
    // A name without an entry in delays or failures reads 0 and runs normally. Example: a failure
    // of 503 for a name answers 503 before any database work.
    if (const int delay = m_options.delays.value(name, 0); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (const int status = m_options.failures.value(name, 0); status > 0)
        return Error(status, QStringLiteral("Falha simulada em %1.").arg(name), name);
    try {
        store::Database db = OpenDatabase(m_options.databasePath);
        CallContext call{params, body, db, m_clock, m_options, m_files, remoteAddress, {}};
        HttpAnswer answer{200, "application/json", {}, name};
        if (method->streamed) {
            const StreamedResult result = method->streamed(call);
            // The connection moves into the stream because the rows are read while the answer is
            // sent, after this function has returned.
            answer.stream = StreamAnswer(std::move(db), name, result, m_options);
        } else {
            answer.body = ResultBody(method->handler(call));
        }
        // A late answer: the method's work is done and committed, its answer is held back.
        if (const int late = m_options.lateAnswers.value(name, 0); late > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(late));
        return answer;
    } catch (const MethodError& e) {
        return Error(e.status(), e.message(), name);
    } catch (const ServerError& e) {
        return Error(400, e.message(), name);
    } catch (const store::DbError& e) {
        return Error(500, QStringLiteral("Erro no banco de dados do servidor: %1").arg(e.message()), name);
    } catch (const std::exception& e) {
        return Error(500, QString::fromUtf8(e.what()), name);
    }
}

// Support routes that change the server's data, as the distributor's back office would:
//   POST   /admin/produto/CODIGO   {"PR_PRECO": 10.5, ...}  changes listed product fields
//   DELETE /admin/produto/CODIGO                           deletes the product (an EXCLUIR row)
//   POST   /admin/resposta/VENDEDOR/IDINTERNO {"OBSERVACOES": "...", "USUARIO_RETORNO": "..."}
HttpAnswer RequestDispatcher::handleAdmin(const QString& verb, const QStringList& segments,
                                          const QByteArray& body)
{
    // what labels the log: the segments produto and 42 give admin/produto/42. handle passes at
    // least one segment, so segments[0] always exists.
    const QString what = QStringLiteral("admin/") + segments.join(QLatin1Char('/'));
    try {
        store::Database db = OpenDatabase(m_options.databasePath);
        // A body that is not a JSON object gives an empty object, which a POST to produto refuses
        // with 400.
        const QJsonObject values = QJsonDocument::fromJson(body).object();
        const qint64 now = m_clock.nowMs();
        if (segments[0] == QLatin1String("produto") && segments.size() == 2) {
            const store::Params key{{QStringLiteral(":P"), segments[1]}, {QStringLiteral(":AGORA"), now}};
            if (verb == QLatin1String("DELETE")) {
                if (db.run(QStringLiteral(
                               "UPDATE PRODUTO SET EXCLUIDO = 1, ALTERACAO = :AGORA WHERE PR_CODPRO = :P "
                               "AND EXCLUIDO = 0"),
                           key) == 0)
                    return Error(404, QStringLiteral("Produto não encontrado: %1").arg(segments[1]), what);
                return {200, "application/json", ResultBody({JsonBool(true)}), what};
            }
            if (verb != QLatin1String("POST") || values.isEmpty())
                return Error(400, QStringLiteral("Informe os campos do produto em um objeto JSON."), what);
            QStringList assignments;
            store::Params params = key;
            // Only fields of the AtualizaProdutoJSON download can be set, never PR_CODPRO or
            // PR_ID. Each value becomes a named parameter, so no value is placed in the SQL text.
            for (const DownloadField& field : DownloadDataSetOf(u"AtualizaProdutoJSON").fields) {
                if (!values.contains(field.name) || field.name == QLatin1String("PR_CODPRO") ||
                    field.name == QLatin1String("PR_ID"))
                    continue;
                assignments << field.name + QStringLiteral(" = :") + field.name;
                params.append({QLatin1Char(':') + field.name, values.value(field.name).toVariant()});
            }
            // Every JSON key must have matched an allowed field: {"PR_PRECO": 10.5, "X": 1} gives
            // one assignment for two keys and is refused.
            if (assignments.size() != values.size())
                return Error(400, QStringLiteral("Campo de produto desconhecido ou não alterável."), what);
            if (db.run(QStringLiteral(
                           "UPDATE PRODUTO SET %1, ALTERACAO = :AGORA WHERE PR_CODPRO = :P AND EXCLUIDO = 0")
                           .arg(assignments.join(QStringLiteral(", "))),
                       params) == 0)
                return Error(404, QStringLiteral("Produto não encontrado: %1").arg(segments[1]), what);
            return {200, "application/json", ResultBody({JsonBool(true)}), what};
        }
        if (segments[0] == QLatin1String("resposta") && segments.size() == 3 &&
            verb == QLatin1String("POST")) {
            const QDateTime moment = m_clock.now();
            // The new row copies DATA, HORA, DATABUSCA and ASSUNTO from the lowest-ID message with
            // this IDINTERNO and VENDEDOR. When there is none, the SELECT yields no row, nothing
            // is inserted, and changes() reports 0.
            db.run(
                QStringLiteral(
                    "INSERT INTO COMUNICACAO (IDINTERNO, VENDEDOR, TIPO, DATA, HORA, DATABUSCA, DATA_ENVIO, "
                    "HORA_ENVIO, ASSUNTO, OBSERVACOES, USUARIO_RETORNO) SELECT :I, :V, 'RETORNO', DATA, "
                    "HORA, DATABUSCA, :DE, :HE, ASSUNTO, :O, :U FROM COMUNICACAO WHERE IDINTERNO = :I AND "
                    "VENDEDOR = :V ORDER BY ID LIMIT 1"),
                // The answer repeats the conversation's date, time and subject (the program finds
                // a conversation's messages by them); it was sent now.
                {{QStringLiteral(":I"), segments[2].toLongLong()},
                 {QStringLiteral(":V"), segments[1].toInt()},
                 {QStringLiteral(":DE"), moment.toString(QStringLiteral("dd/MM/yyyy"))},
                 {QStringLiteral(":HE"), moment.toString(QStringLiteral("HH:mm"))},
                 {QStringLiteral(":O"), values.value(QStringLiteral("OBSERVACOES")).toString()},
                 {QStringLiteral(":U"), values.value(QStringLiteral("USUARIO_RETORNO")).toString()}});
            if (db.changes() == 0)
                return Error(404, QStringLiteral("Conversa não encontrada."), what);
            return {200, "application/json", ResultBody({JsonBool(true)}), what};
        }
    } catch (const store::DbError& e) {
        return Error(500, e.message(), what);
    }
    // Reached for any other admin path, and for a resposta path with a verb other than POST.
    return Error(404, QStringLiteral("Rota administrativa desconhecida."), what);
}

// Returns 0 after a stop by signal, and 1 when the TLS context could not be built or the address
// could not be bound.
int RunHttpServer(const ServerOptions& options, const ServerClock& clock, FileStore& files)
{
    // SIGINT and SIGTERM are taken by a waiting thread that stops the server cleanly.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocking the signals before any thread is created makes every later thread inherit the mask,
    // so only the waiter's sigwait receives them.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    RequestDispatcher dispatcher(options, clock, files);
    // Declared before the server, so the context outlives the server and the connections that use
    // it.
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> tls(nullptr, &SSL_CTX_free);
    if (!options.certificatePath.isEmpty()) {
        QString problem;
        tls.reset(NewTlsContext(options.certificatePath, options.keyPath, &problem));
        if (!tls) {
            LogLine(problem);
            return 1;
        }
    }
    GuardedServer server(
        options.limits, tls.get(),
        [&](const QByteArray& verb, const QByteArray& target, const QByteArray& authorization) {
            return dispatcher.credentialsHold(QString::fromLatin1(verb), target, authorization);
        },
        LogLine);
    // Each connection gets its own thread, up to 512 at once; further connections wait in the
    // queue.
    server.new_task_queue = [] { return new ConnectionThreads(512); };
    // The library's default on Linux is SO_REUSEPORT alone, which lets a second server share the
    // port and refuses a restart while the last run's connections are in TIME_WAIT. The reverse
    // is wanted: a quick restart on the same port, and a clear failure when the port is taken.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // process_request also enforces maxBodyBytes while it reads a body.
    server.set_payload_max_length(size_t(options.limits.maxBodyBytes));
    server.set_read_timeout(options.limits.idleSeconds);
    server.set_write_timeout(1200);
    // Sends the request to the dispatcher, sets the status and headers, and chooses a streamed, a
    // gzip-compressed or a plain body. A plain or compressed answer is logged when its body is set
    // up; a streamed one once sending ends.
    const auto handler = [&](const httplib::Request& req, httplib::Response& res) {
        QElapsedTimer timer;
        timer.start();
        const QByteArray authorization = QByteArray::fromStdString(req.get_header_value("Authorization"));
        // The request's own bytes, not a copy; they outlive the call.
        const QByteArray body = QByteArray::fromRawData(req.body.data(), qsizetype(req.body.size()));
        HttpAnswer answer =
            dispatcher.handle(QString::fromStdString(req.method), QByteArray::fromStdString(req.target),
                              authorization, body, QString::fromStdString(req.remote_addr));
        res.status = answer.status;
        if (answer.status == 401)
            res.set_header("WWW-Authenticate", "Basic realm=\"SalesServer\"");
        // JSON is sent as "application/json; charset=utf-8", a type the HTTP library leaves alone:
        // compression is decided here, at the level the command line chose.
        const bool json = answer.contentType == "application/json";
        const std::string type =
            json ? std::string("application/json; charset=utf-8") : answer.contentType.toStdString();
        // Example: with compression on and a client that accepts gzip, a 3000-byte JSON answer
        // goes plain and a 5000-byte one as gzip; any streamed JSON answer is compressed.
        const bool gzip = json && options.gzipLevel > 0 &&
                          AcceptsGzip(req.get_header_value("Accept-Encoding")) &&
                          (answer.stream || size_t(answer.body.size()) >= kCompressFromBytes);
        if (gzip) {
            res.set_header("Content-Encoding", "gzip");
            res.set_header("Vary", "Accept-Encoding");
        }
        // The closure copies the timer, the label, the address and the method, because for a
        // stream it runs after the handler has returned and req and answer are gone.
        const auto logLine = [&clock, timer, what = answer.what, address = req.remote_addr,
                              method = req.method](int status, qint64 bytes, const QString& note) {
            LogLine(QStringLiteral("%1 %2 %3 %4 %5 %6 bytes %7 ms%8")
                        .arg(clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                             QString::fromStdString(address), QString::fromStdString(method), what)
                        .arg(status)
                        .arg(bytes)
                        .arg(timer.elapsed())
                        .arg(note));
        };
        if (answer.stream) {
            // Written while it is read; the request is logged once it is sent.
            res.set_chunked_content_provider(type, [stream = answer.stream, gzip, level = options.gzipLevel,
                                                    logLine](size_t, httplib::DataSink& sink) {
                // The provider pulls the whole stream in one call and sends it raw or through a
                // GzipStream, then finishes the gzip trailer. It calls done only when everything
                // was sent, so an interrupted answer lacks the final chunk. bytes counts the
                // uncompressed bytes.
                const auto send = [&sink](const char* data, size_t size) { return sink.write(data, size); };
                std::optional<GzipStream> compressed;
                if (gzip)
                    compressed.emplace(level, send);
                qint64 bytes = 0;
                bool whole = stream([&](const char* data, size_t size) {
                    bytes += qint64(size);
                    return compressed ? compressed->write(data, size) : send(data, size);
                });
                if (whole && compressed)
                    whole = compressed->finish();
                if (whole)
                    sink.done();
                logLine(200, bytes,
                        QString(gzip ? QStringLiteral(" gzip") : QString()) +
                            (whole ? QString() : QStringLiteral(" (interrompida)")));
                return whole;
            });
            return;
        }
        // The body moves into a shared pointer so the providers, which run after the handler
        // returns, keep it alive; size is the uncompressed length used in the log.
        const auto shared = std::make_shared<QByteArray>(std::move(answer.body));
        const qsizetype size = shared->size();
        if (gzip) {
            // A compressed answer goes chunked because its length is not known in advance; the
            // whole body passes through the compressor as one piece.
            res.set_chunked_content_provider(type, [shared, level = options.gzipLevel](
                                                       size_t, httplib::DataSink& sink) {
                GzipStream compressed(
                    level, [&sink](const char* data, size_t length) { return sink.write(data, length); });
                if (!compressed.write(shared->constData(), size_t(shared->size())) || !compressed.finish())
                    return false;
                sink.done();
                return true;
            });
        } else {
            // A plain answer has a known length, so it goes with Content-Length, and the provider
            // writes whatever range the library asks for.
            res.set_content_provider(size_t(size), type,
                                     [shared](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(shared->constData() + offset, length);
                                         return true;
                                     });
        }
        logLine(answer.status, size, gzip ? QStringLiteral(" gzip") : QString());
    };
    // ".*" matches every path, so the dispatcher alone decides the routes.
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);

    // Blocks in sigwait until SIGINT or SIGTERM, then stops the server, which makes listen return.
    std::thread waiter([&] {
        int received = 0;
        sigwait(&stopSignals, &received);
        LogLine(QStringLiteral("sinal %1 recebido: encerrando").arg(received));
        server.stop();
    });
    LogLine(QStringLiteral("salesserver ouvindo em %1://%2:%3 (usuário REST \"%4\")")
                .arg(tls ? QStringLiteral("https") : QStringLiteral("http"), options.bind)
                .arg(options.port)
                .arg(options.user));
    const bool ok = server.listen(options.bind.toStdString().c_str(), options.port);
    if (!ok) {
        LogLine(QStringLiteral("não foi possível ouvir em %1:%2").arg(options.bind).arg(options.port));
        // When listen fails, a SIGTERM aimed at the waiter itself ends its sigwait, so the join
        // below returns.
        pthread_kill(waiter.native_handle(), SIGTERM);
    }
    waiter.join();
    return ok ? 0 : 1;
}

} // namespace salesserver
