// The reference server's request front under clients that stall, lie about their body or send
// too much.
#include "RequestHead.h"
#include "server/TSMClient.h"
#include "support/SalesServerProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using salesserver::CheckRequestHead;
using salesserver::RequestLimits;

namespace {

// The exact Authorization value that AcceptOnlyRest accepts. It is built from the plain
// user:password pair, so the test heads can embed it directly after "Authorization: ".
const QByteArray kCredentials = "Basic " + QByteArray("rest:rest").toBase64();

// Authorizer passed to CheckRequestHead. The /ip target is granted to anyone. Any other target
// needs an Authorization value byte-equal to kCredentials. The first argument is ignored, so any
// other Basic value gets 401, as in the "wrong credentials" case.
bool AcceptOnlyRest(const QByteArray&, const QByteArray& target, const QByteArray& authorization)
{
    return target == "/ip" || authorization == kCredentials;
}

// A raw client: connects, writes what a test wants, reads whatever comes back.
std::unique_ptr<QTcpSocket> Connect(quint16 port)
{
    // A failed connect is reported through EXPECT_TRUE, not ASSERT, so the caller still gets the
    // socket and the test goes on with an unconnected one.
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    EXPECT_TRUE(socket->waitForConnected(5000));
    return socket;
}

// Reads until the server closes the connection or the time runs out; the bytes read.
QByteArray ReadUntilClosed(QTcpSocket& socket, int timeoutMs, bool* closed)
{
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    *closed = false;
    // The loop polls in 100 ms steps, so a close is seen within about 100 ms. When the timeout
    // passes while the socket is still connected, *closed stays false.
    while (timer.elapsed() < timeoutMs) {
        if (socket.state() != QAbstractSocket::ConnectedState) {
            *closed = true;
            break;
        }
        socket.waitForReadyRead(100);
        answer += socket.readAll();
    }
    // Collects bytes that arrived in the same step in which the server closed the connection.
    answer += socket.readAll();
    return answer;
}

// Returns the server's resident memory in KiB from Linux /proc/<pid>/status. It returns -1 when
// the file cannot be opened or has no VmRSS line, which makes the callers' ASSERT_GT stop the
// test.
qint64 ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Builds a client connection to the spawned server with that server's own host, port and
// credentials. Connect and inactivity timeouts are both 5 s.
RestConnection ConnectionTo(const testsupport::SalesServerProcess& server)
{
    RestConnection connection;
    connection.host = server.host();
    connection.port = server.port();
    connection.user = server.user();
    connection.password = server.password();
    connection.connectTimeoutMs = 5000;
    connection.inactivitySeconds = 5;
    return connection;
}

} // namespace

// A status of 0 means the head is passed on and must carry contentLength. Any other status must
// carry a message. The cases show the checks in order: credentials are judged before size, so
// 500000000 bytes without credentials gets 401, not 413. A malformed request line returns 0,
// leaving it to the HTTP layer.
TEST(RequestHead, VerdictBeforeTheBody)
{
    RequestLimits limits;
    // The limit is inclusive: Content-Length 1000 passes, and 1001 gets 413.
    limits.maxBodyBytes = 1000;
    const QByteArray post = "POST /datasnap/rest/TSM/%22RecebePedidoJSON%22/ HTTP/1.1\r\nHost: x\r\n";
    const QByteArray auth = "Authorization: " + kCredentials + "\r\n";
    struct Case
    {
        const char* label;
        QByteArray head;
        int status;
        qint64 length;
    } cases[] = {
        {"plain GET", "GET /ip HTTP/1.1\r\nHost: x\r\n\r\n", 0, 0},
        {"body with credentials", post + auth + "Content-Length: 1000\r\n\r\n", 0, 1000},
        {"same length twice", post + auth + "Content-Length: 10\r\ncontent-length: 010\r\n\r\n", 0, 10},
        {"LF line ends", "POST /x HTTP/1.1\nAuthorization: " + kCredentials + "\nContent-Length: 5\n\n", 0,
         5},
        {"negative length", post + auth + "Content-Length: -5\r\n\r\n", 400, 0},
        {"signed length", post + auth + "Content-Length: +5\r\n\r\n", 400, 0},
        {"length with letters", post + auth + "Content-Length: 12abc\r\n\r\n", 400, 0},
        {"empty length", post + auth + "Content-Length:\r\n\r\n", 400, 0},
        {"length beyond 64 bits", post + auth + "Content-Length: 99999999999999999999\r\n\r\n", 400, 0},
        {"two different lengths", post + auth + "Content-Length: 10\r\nContent-Length: 11\r\n\r\n", 400, 0},
        {"length and chunks", post + auth + "Content-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
         0},
        {"unknown coding", post + auth + "Transfer-Encoding: gzip\r\n\r\n", 400, 0},
        {"body without credentials", post + "Content-Length: 10\r\n\r\n", 401, 0},
        {"chunks without credentials", post + "Transfer-Encoding: chunked\r\n\r\n", 401, 0},
        {"wrong credentials", post + "Authorization: Basic eDp5\r\nContent-Length: 10\r\n\r\n", 401, 0},
        {"too large", post + auth + "Content-Length: 1001\r\n\r\n", 413, 0},
        {"too large without credentials: credentials first", post + "Content-Length: 500000000\r\n\r\n", 401,
         0},
        {"no body without credentials: for the dispatcher", "GET /datasnap/rest/TSM/X/ HTTP/1.1\r\n\r\n", 0,
         0},
        {"malformed request line: for the HTTP layer", "GARBAGE\r\nContent-Length: -1\r\n\r\n", 0, 0},
    };
    for (const Case& c : cases) {
        const salesserver::HeadVerdict verdict = CheckRequestHead(c.head, limits, &AcceptOnlyRest);
        EXPECT_EQ(verdict.status, c.status) << c.label;
        if (c.status == 0)
            EXPECT_EQ(verdict.contentLength, c.length) << c.label;
        else
            EXPECT_FALSE(verdict.message.isEmpty()) << c.label;
    }

    // RequestHeadLength counts up to and including the empty line. Here, 16 + 6 + 2 = 24 bytes,
    // which is the 28-byte total minus "BODY".
    const QByteArray complete = "GET / HTTP/1.1\r\nA: b\r\n\r\nBODY";
    EXPECT_EQ(salesserver::RequestHeadLength(complete.constData(), size_t(complete.size())),
              size_t(complete.size() - 4));
    // With LF-only line ends, the head "GET / HTTP/1.1\n\n" is 14 + 1 + 1 = 16 bytes of the 17.
    EXPECT_EQ(salesserver::RequestHeadLength("GET / HTTP/1.1\n\nX", 17), 16u);
    // When no empty line has arrived yet, the head is incomplete and the function returns 0, the
    // same as for empty input.
    EXPECT_EQ(salesserver::RequestHeadLength("GET / HTTP/1.1\r\nA: b\r\n", 22), 0u);
    EXPECT_EQ(salesserver::RequestHeadLength("", 0), 0u);
}

// 64 clients that send half a request line and then nothing hold no thread an honest client needs.
TEST(HostileClients, StalledConnectionsDoNotKeepHonestClientsWaiting)
{
    testsupport::SalesServerProcess server;
    // A long head limit: the stalled clients stay connected for the whole test.
    ASSERT_TRUE(server.start({"--request-timeout", "60"})) << server.output().toStdString();
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 64; ++i) {
        stalled.push_back(Connect(server.port()));
        // No line end is sent, so the server can never complete this head and would hold the
        // connection for the full 60 s.
        stalled.back()->write("GET /datasnap/rest/DSAdmin/GetPla");
        ASSERT_TRUE(stalled.back()->waitForBytesWritten(5000));
    }
    RestConnection connection = ConnectionTo(server);
    connection.inactivitySeconds = 2; // fails the call if it waits behind the stalled clients
    const TSMClient client(connection);
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        // Each honest call must finish within its 2 s inactivity limit while all 64 stalled
        // sockets are open. The printed times show the margin.
        EXPECT_NO_THROW(client.VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}}));
        std::printf("honest request %d answered in %lld ms\n", i, timer.elapsed());
    }
    // The stalled sockets still being connected shows the honest calls were served alongside them,
    // not after the server dropped them.
    for (const auto& socket : stalled)
        EXPECT_EQ(socket->state(), QAbstractSocket::ConnectedState);
}

// A head that never ends, or a declared body that never comes, is cut after the time limit.
TEST(HostileClients, SilentClientsAreCutAfterTheTimeLimit)
{
    testsupport::SalesServerProcess server;
    // A 2 s request timeout. A partial head is answered with 408 before closing. A body that never
    // completes, or a silent client, is closed with no answer; startsWith("") holds for an empty
    // answer.
    ASSERT_TRUE(server.start({"--request-timeout", "2"})) << server.output().toStdString();
    struct Case
    {
        const char* label;
        QByteArray sent;
        const char* answer; // start of what the server says before closing
    } cases[] = {
        {"half a request line", "GET /datasnap/rest/DSAdmin/GetPla", "HTTP/1.1 408"},
        {"headers without their end", "GET /ip HTTP/1.1\r\nHost: x\r\n", "HTTP/1.1 408"},
        {"declared body never sent",
         "POST /datasnap/rest/TSM/%22RecebePedidoJSON%22/ HTTP/1.1\r\nAuthorization: " + kCredentials +
             "\r\nContent-Length: 100\r\n\r\n{\"_par",
         ""},
        {"nothing at all", "", ""},
    };
    for (const Case& c : cases) {
        auto socket = Connect(server.port());
        socket->write(c.sent);
        socket->waitForBytesWritten(2000);
        QElapsedTimer timer;
        timer.start();
        bool closed = false;
        // The 15 s window is far above the 2 s limit, so a close within it shows the limit acted.
        const QByteArray answer = ReadUntilClosed(*socket, 15000, &closed);
        EXPECT_TRUE(closed) << c.label;
        EXPECT_LT(timer.elapsed(), 15000) << c.label;
        EXPECT_TRUE(answer.startsWith(c.answer)) << c.label << ": " << answer.left(80).toStdString();
    }
    // The server still answers.
    EXPECT_NO_THROW(
        TSMClient(ConnectionTo(server)).VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}}));
}

// A huge body is refused from its headers: nothing of it is read or kept.
TEST(HostileClients, HugeBodyIsRefusedWithoutBeingRead)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    // The idle baseline is measured only after one request has been answered.
    EXPECT_NO_THROW(
        TSMClient(ConnectionTo(server)).VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}}));
    const qint64 idleKiB = ResidentKiB(server.pid());
    ASSERT_GT(idleKiB, 0);

    // 524288000 is 500 × 2^20, that is 500 MiB, the same bound the send loop uses.
    const QByteArray head = "POST /datasnap/rest/TSM/%22RecebePedidoJSON%22/ HTTP/1.1\r\nHost: x\r\n"
                            "Content-Length: 524288000\r\n";
    struct Case
    {
        const char* label;
        QByteArray head;
        const char* status;
    } cases[] = {
        {"without credentials", head + "\r\n", "HTTP/1.1 401"},
        {"with credentials", head + "Authorization: " + kCredentials + "\r\n\r\n", "HTTP/1.1 413"},
        {"negative length",
         "POST /datasnap/rest/TSM/%22RecebePedidoJSON%22/ HTTP/1.1\r\nContent-Length: -1\r\n"
         "Authorization: " +
             kCredentials + "\r\n\r\n",
         "HTTP/1.1 400"},
    };
    const QByteArray megabyte(1 << 20, 'x');
    for (const Case& c : cases) {
        auto socket = Connect(server.port());
        socket->write(c.head);
        // Sends the body, as a client that does not wait for an early answer, until the answer comes
        // or the server closes; at most the whole 500 MB.
        qint64 sent = 0;
        QByteArray answer;
        // Sending stops at 500 MiB, or when the socket leaves the connected state. It also stops
        // when any answer byte arrives, when a write fails, or when 3 s pass without the server
        // taking the bytes.
        while (sent < 500LL * (1 << 20) && socket->state() == QAbstractSocket::ConnectedState) {
            answer += socket->readAll();
            if (!answer.isEmpty() || socket->write(megabyte) < 0 || !socket->waitForBytesWritten(3000))
                break;
            sent += megabyte.size();
        }
        bool closed = false;
        answer += ReadUntilClosed(*socket, 5000, &closed);
        EXPECT_TRUE(answer.startsWith(c.status)) << c.label << ": " << answer.left(80).toStdString();
        EXPECT_TRUE(answer.contains("{\"error\":")) << c.label;
        std::printf("%s: %lld MiB sent before the server closed\n", c.label, sent >> 20);
        const qint64 nowKiB = ResidentKiB(server.pid());
        // Resident growth must stay under 50 MiB (50 × 1024 KiB), a tenth of the declared body, so
        // the body was not buffered.
        EXPECT_LT(nowKiB - idleKiB, 50 * 1024)
            << c.label << ": " << idleKiB << " KiB idle, " << nowKiB << " KiB";
    }
    // The server still answers a normal call after refusing every case.
    EXPECT_NO_THROW(
        TSMClient(ConnectionTo(server)).VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "1"}}));
}
