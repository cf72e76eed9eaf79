/*
 * Implements SmtpPeer, an SMTP server on a loopback port that runs on its own QThread. PeerServer
 * takes each connection into a QSslSocket and a Session that handles the protocol line by line.
 * Sessions append the commands and messages they receive under a mutex, so the test thread can
 * read them through commands() and messages(). Options choose plain, STARTTLS or implicit TLS, the
 * credentials, refusing every login, or dropping every connection. MimeMessage::parse splits a
 * recorded message into headers and multipart parts and decodes base64 and quoted-printable
 * bodies. start() must be called before connecting, and the destructor deletes the server on its
 * own thread before stopping it.
 */
#include "SmtpPeer.h"

#include <QFile>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

namespace {

QString dataFile(const char* name)
{
    // REP_TEST_DATA_DIR is a string literal that the compiler joins with "/".
    return QStringLiteral(REP_TEST_DATA_DIR "/") + QLatin1String(name);
}

// One client connection, living on the peer's thread.
class Session : public QObject
{
public:
    // The socket is the session's parent, so the session is deleted with the socket, and the
    // socket deletes itself later once it disconnects.
    Session(SmtpPeer& peer, QSslSocket* socket) : QObject(socket), m_peer(peer), m_socket(socket)
    {
        connect(socket, &QSslSocket::readyRead, this, [this] { readLines(); });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // With implicit TLS, the greeting can only be sent once the handshake has finished.
        connect(socket, &QSslSocket::encrypted, this, [this] {
            if (m_greetAfterHandshake)
                reply("220 peer ESMTP ready");
        });
    }

    void begin()
    {
        // With dropConnections, a connection is closed before any greeting.
        if (m_peer.options().dropConnections) {
            m_socket->disconnectFromHost();
            return;
        }
        if (m_peer.options().tls == SmtpPeer::Tls::Implicit) {
            m_greetAfterHandshake = true;
            startTls();
        } else {
            reply("220 peer ESMTP ready");
        }
    }

private:
    void startTls()
    {
        // The first certificate in the file is used, together with an RSA key, and nothing older
        // than TLS 1.2 is accepted.
        m_socket->setLocalCertificate(QSslCertificate::fromPath(SmtpPeer::certificateFile()).value(0));
        QFile key(dataFile("smtp-peer.key"));
        key.open(QIODevice::ReadOnly);
        m_socket->setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
        m_socket->setProtocol(QSsl::TlsV1_2OrLater);
        m_socket->startServerEncryption();
    }

    // Multi-line replies pass their inner CRLFs in line, and only the final CRLF is added here.
    void reply(const QByteArray& line) { m_socket->write(line + "\r\n"); }

    void readLines()
    {
        // Reads can end in the middle of a line. Only complete CRLF-terminated lines are handled,
        // and the rest waits in m_buffer for the next read.
        m_buffer += m_socket->readAll();
        qsizetype end;
        while ((end = m_buffer.indexOf("\r\n")) >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            if (m_inData)
                dataLine(line);
            else
                command(line);
        }
    }

    void dataLine(const QByteArray& line)
    {
        // A line holding only "." ends the data. The encryption state and the login are taken at
        // that moment, and the message is reset for the next transaction.
        if (line == ".") {
            m_inData = false;
            m_message.encrypted = m_socket->isEncrypted();
            m_message.login = m_login;
            m_peer.record(m_message);
            m_message = {};
            reply("250 2.0.0 queued");
            return;
        }
        // A leading ".." loses one dot, and each line is terminated again with CRLF.
        m_message.data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
    }

    void command(const QByteArray& line)
    {
        // Every line received outside the data is recorded, including the answers to
        // authentication prompts.
        m_peer.recordCommand(QString::fromUtf8(line));
        // While a login is in progress, lines are answers to its prompts, not commands.
        if (m_authStep > 0) {
            authStep(line);
            return;
        }
        const QByteArray verb = line.split(' ').value(0).toUpper();
        const SmtpPeer::Options& o = m_peer.options();
        if (verb == "EHLO" || verb == "HELO") {
            // STARTTLS is only offered when configured and not yet encrypted. The last line, "250
            // SIZE", has no dash and so ends the reply.
            QByteArray lines = "250-peer greets you\r\n250-8BITMIME\r\n";
            if (o.tls == SmtpPeer::Tls::StartTls && !m_socket->isEncrypted())
                lines += "250-STARTTLS\r\n";
            lines += "250-AUTH LOGIN PLAIN\r\n250 SIZE 10485760";
            reply(lines);
        } else if (verb == "STARTTLS" && o.tls == SmtpPeer::Tls::StartTls && !m_socket->isEncrypted()) {
            reply("220 2.0.0 ready to start TLS");
            // The reply is flushed so it goes out in the clear before the handshake, and anything
            // sent ahead of it is discarded rather than read after TLS starts.
            m_socket->flush();
            m_buffer.clear();
            startTls();
        } else if (verb == "AUTH") {
            const QList<QByteArray> words = line.split(' ');
            const QByteArray mechanism = words.value(1).toUpper();
            if (mechanism == "LOGIN") {
                m_authStep = 1;
                // An initial response on the AUTH line is taken as the user name at once, which
                // leads straight to the password prompt.
                if (words.size() > 2) {
                    authStep(words[2]);
                } else {
                    reply("334 VXNlcm5hbWU6");
                }
            } else if (mechanism == "PLAIN") {
                // PLAIN with an initial response is checked at once. Otherwise step 3 waits for
                // the credentials on the next line.
                if (words.size() > 2) {
                    checkPlain(words[2]);
                } else {
                    m_authStep = 3;
                    reply("334 ");
                }
            } else {
                reply("504 5.5.4 mechanism not supported");
            }
        } else if (verb == "MAIL") {
            // The address is the trimmed text after the first colon.
            m_message.mailFrom = line.mid(line.indexOf(':') + 1).trimmed();
            reply("250 2.1.0 ok");
        } else if (verb == "RCPT") {
            m_message.recipients << line.mid(line.indexOf(':') + 1).trimmed();
            reply("250 2.1.5 ok");
        } else if (verb == "DATA") {
            m_inData = true;
            reply("354 end data with <CR><LF>.<CR><LF>");
        } else if (verb == "QUIT") {
            reply("221 2.0.0 bye");
            m_socket->disconnectFromHost();
        } else if (verb == "RSET" || verb == "NOOP") {
            reply("250 2.0.0 ok");
        } else {
            reply("502 5.5.2 command not recognised");
        }
    }

    void authStep(const QByteArray& line)
    {
        // Step 1 reads the user name, step 2 the password, and step 3 PLAIN's credentials. Each
        // answer is base64.
        if (m_authStep == 1) {
            m_user = QByteArray::fromBase64(line);
            m_authStep = 2;
            reply("334 UGFzc3dvcmQ6");
        } else if (m_authStep == 2) {
            m_authStep = 0;
            finishLogin(m_user, QByteArray::fromBase64(line));
        } else {
            m_authStep = 0;
            checkPlain(line);
        }
    }

    void checkPlain(const QByteArray& encoded)
    {
        // The decoded credentials are split at NUL bytes, with the user name in field 1 and the
        // password in field 2. Missing fields come out empty.
        const QList<QByteArray> fields = QByteArray::fromBase64(encoded).split('\0');
        finishLogin(fields.value(1), fields.value(2));
    }

    void finishLogin(const QByteArray& user, const QByteArray& password)
    {
        const SmtpPeer::Options& o = m_peer.options();
        // refuseLogin rejects even the right credentials, and a failed login leaves m_login
        // unchanged.
        if (!o.refuseLogin && user == o.user.toUtf8() && password == o.password.toUtf8()) {
            m_login = user;
            reply("235 2.7.0 authentication successful");
        } else {
            reply("535 5.7.8 authentication credentials invalid");
        }
    }

    SmtpPeer& m_peer;
    QSslSocket* m_socket;
    QByteArray m_buffer;
    bool m_inData = false;
    bool m_greetAfterHandshake = false;
    int m_authStep = 0;
    QByteArray m_user;
    QByteArray m_login;
    SmtpPeer::Message m_message;
};

class PeerServer : public QTcpServer
{
public:
    explicit PeerServer(SmtpPeer& peer) : m_peer(peer) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket's parent is the server, so sockets still open are deleted together with the
        // server.
        auto* socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The session is owned by the socket, so nothing here keeps it.
        auto* session = new Session(m_peer, socket);
        session->begin();
    }

private:
    SmtpPeer& m_peer;
};

QByteArray decodeQuotedPrintable(const QByteArray& text)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.mid(i + 1, 2) == "\r\n") {
            // "=" followed by CRLF is a soft line break and is removed.
            i += 2; // soft line break
        } else {
            // "=" followed by two hex digits becomes that byte, so "=3D" gives '='.
            out += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        }
    }
    return out;
}

QList<QPair<QByteArray, QByteArray>> parseHeaders(const QByteArray& block)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QByteArray& line : block.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if (l.isEmpty())
            continue;
        // A line starting with a space or tab continues the previous header and is joined to it
        // with one space.
        if ((l.startsWith(' ') || l.startsWith('\t')) && !headers.isEmpty()) {
            headers.last().second += ' ' + l.trimmed();
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    return headers;
}

QByteArray headerValue(const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& name)
{
    // Names are compared without regard to case, and the first match wins.
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

} // namespace

SmtpPeer::SmtpPeer() : SmtpPeer(Options{}) {}

SmtpPeer::SmtpPeer(Options options) : m_options(std::move(options)) {}

SmtpPeer::~SmtpPeer()
{
    // Only a started peer has a thread. The server and its sockets live on that thread, so they
    // are deleted there by a blocking call before the thread is stopped.
    if (m_thread) {
        QMetaObject::invokeMethod(
            m_server, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
    }
}

bool SmtpPeer::start()
{
    m_thread = std::make_unique<QThread>();
    // The thread runs before the server is moved onto it.
    m_thread->start();
    auto* server = new PeerServer(*this);
    server->moveToThread(m_thread.get());
    m_server = server;
    bool listening = false;
    // listen() runs on the server's thread. The blocking call waits for it to finish, which keeps
    // the captures by reference valid, and port 0 lets the system pick a free port.
    QMetaObject::invokeMethod(
        server,
        [&] {
            listening = server->listen(QHostAddress::LocalHost, 0);
            m_port = server->serverPort();
        },
        Qt::BlockingQueuedConnection);
    return listening;
}

QString SmtpPeer::certificateFile()
{
    return dataFile("smtp-peer.pem");
}

QList<SmtpPeer::Message> SmtpPeer::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
}

QStringList SmtpPeer::commands() const
{
    QMutexLocker lock(&m_mutex);
    return m_commands;
}

// Called from sessions on the peer's thread, while the test reads from its own, hence the mutex.
void SmtpPeer::record(const Message& message)
{
    QMutexLocker lock(&m_mutex);
    m_messages << message;
}

void SmtpPeer::recordCommand(const QString& command)
{
    QMutexLocker lock(&m_mutex);
    m_commands << command;
}

QByteArray MimeMessage::header(const QByteArray& name) const
{
    return headerValue(headers, name);
}

MimeMessage MimeMessage::parse(const QByteArray& data)
{
    MimeMessage message;
    // The message headers end at the first blank line, and the body starts after those four bytes.
    const qsizetype split = data.indexOf("\r\n\r\n");
    message.headers = parseHeaders(data.left(split));
    const QByteArray body = data.mid(split + 4);
    // The boundary is taken from Content-Type, with or without quotes. Without one, the message
    // has no parts.
    const QRegularExpressionMatch m = QRegularExpression("boundary=\"?([^\";]+)\"?")
                                          .match(QString::fromLatin1(message.header("Content-Type")));
    if (!m.hasMatch())
        return message;
    // Delimiter lines start with "--" and the boundary. The closing one adds a further "--", after
    // which no part is open.
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    const QList<QByteArray> pieces = body.split('\n');
    QByteArray current;
    bool inPart = false;
    auto finish = [&] {
        if (!inPart)
            return;
        // A part's own headers end at its first blank line.
        const qsizetype end = current.indexOf("\r\n\r\n");
        Part part;
        const auto headers = parseHeaders(current.left(end));
        part.contentType = headerValue(headers, "Content-Type");
        part.encoding = headerValue(headers, "Content-Transfer-Encoding").toLower();
        part.disposition = headerValue(headers, "Content-Disposition");
        QByteArray raw = current.mid(end + 4);
        // The CRLF before the next delimiter belongs to the delimiter, not to the body.
        if (raw.endsWith("\r\n"))
            raw.chop(2);
        if (part.encoding == "base64")
            part.body = QByteArray::fromBase64(raw);
        else if (part.encoding == "quoted-printable")
            part.body = decodeQuotedPrintable(raw);
        else
            part.body = raw;
        message.parts << part;
    };
    for (const QByteArray& piece : pieces) {
        // Lines are split at LF with the CR removed, then stored again with CRLF, so the blank
        // line between a part's headers and its body can be found.
        const QByteArray line = piece.endsWith('\r') ? piece.chopped(1) : piece;
        if (line.startsWith(boundary)) {
            finish();
            current.clear();
            inPart = !line.startsWith(boundary + "--");
            continue;
        }
        if (inPart)
            current += line + "\r\n";
    }
    return message;
}
