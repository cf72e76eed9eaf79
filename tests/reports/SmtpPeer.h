#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>

class QThread;
class QObject;

// A small SMTP server on a loopback port, run on its own thread for one test: plain with or
// without STARTTLS, or TLS from the first byte, with a test certificate; it can refuse the login
// or drop every connection. It records the commands and the messages it accepted.
class SmtpPeer
{
public:
    enum class Tls
    {
        StartTls, // plain, offering STARTTLS
        Plain,    // plain, no STARTTLS offered
        Implicit, // TLS from the first byte
    };
    struct Options
    {
        Tls tls = Tls::StartTls;
        QString user = "vendas@norvex.test";
        QString password = "s3nh@ segura";
        bool refuseLogin = false;     // every AUTH answered 535
        bool dropConnections = false; // accept and close at once, without a greeting
    };
    struct Message
    {
        QByteArray mailFrom;
        QList<QByteArray> recipients;
        QByteArray data; // headers and body, dot-stuffing undone
        bool encrypted = false;
        QByteArray login; // the user name of the accepted AUTH, empty without login
    };

    SmtpPeer();
    explicit SmtpPeer(Options options);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    bool start();
    quint16 port() const { return m_port; }
    QList<Message> messages() const;
    QStringList commands() const; // as received, AUTH payloads included

    // The test certificate (self-signed, for 127.0.0.1 and localhost) the TLS modes present.
    static QString certificateFile();

    // Called by the sessions on the peer's thread.
    void record(const Message& message);
    void recordCommand(const QString& command);
    const Options& options() const { return m_options; }

private:
    Options m_options;
    std::unique_ptr<QThread> m_thread;
    QObject* m_server = nullptr;
    quint16 m_port = 0;
    mutable QMutex m_mutex;
    QList<Message> m_messages;
    QStringList m_commands;
};

// A received MIME message taken apart: its top headers and its leaf parts, decoded.
struct MimeMessage
{
    struct Part
    {
        QByteArray contentType;
        QByteArray encoding;
        QByteArray disposition;
        QByteArray body; // decoded (quoted-printable or base64 undone)
    };
    QList<QPair<QByteArray, QByteArray>> headers;
    QList<Part> parts;

    QByteArray header(const QByteArray& name) const;
    static MimeMessage parse(const QByteArray& data);
};
