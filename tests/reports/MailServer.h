#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {
class TestCertificates;
}

// A real mail server for one test: Debian's aiosmtpd on a loopback port, run by
// mailserver/mailserver.py with a certificate made for the test. It keeps each accepted message
// as received and can play a server's faults (see the script).
class MailServer
{
public:
    struct Options
    {
        QString tls = QStringLiteral("starttls"); // "none", "starttls" or "implicit"
        QString user = QStringLiteral("vendas@norvex.test");
        QString password = QStringLiteral("s3nh@ segura");
        qint64 size = 0; // the SIZE advertised; 0: the script's default (32 MB)
        bool smtpUtf8 = false;
        QString fault = QStringLiteral("none");
    };
    struct Message
    {
        QJsonObject envelope;  // mail_from, rcpt_tos, mail_options, login
        QByteArray data;       // as received
        QJsonObject inspected; // what Python's email package reads in it (see the script)
    };

    // A Python with aiosmtpd, empty when none is installed.
    static QString python();

    explicit MailServer(Options options);
    ~MailServer();
    MailServer(const MailServer&) = delete;
    MailServer& operator=(const MailServer&) = delete;

    // Starts the server and waits until it listens; false with the reason in `error`.
    bool start(QString* error);
    quint16 port() const { return m_port; }
    // The authority that signed the server's certificate, for CERTIFICADO_CA.
    QString caFile() const;
    QList<Message> messages() const;

private:
    Options m_options;
    QTemporaryDir m_dir;
    std::unique_ptr<testsupport::TestCertificates> m_certificates;
    QProcess m_process;
    quint16 m_port = 0;
};
