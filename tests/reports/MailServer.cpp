/*
 * Runs an external Python SMTP server, the mailserver.py script, as a child process for tests.
 * start turns the options into command-line arguments, generating test certificates when TLS is
 * used, then polls for the port file the script writes once it listens. messages reads the spool's
 * numbered .eml and .json pairs and, for each pair, runs the script's inspect mode to get a parsed
 * JSON view. The destructor kills a still-running server.
 */
#include "MailServer.h"

#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

namespace {

QString script()
{
    return QStringLiteral(REP_TEST_MAILSERVER_DIR "/mailserver.py");
}

} // namespace

QString MailServer::python()
{
    // Probed once per process: the first candidate, /usr/bin/python3 or python3 from PATH, that
    // can import aiosmtpd; an empty string if neither can.
    static const QString found = [] {
        for (const QString& candidate : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")})
            if (testsupport::RunProcess(candidate, {"-c", "import aiosmtpd"}, 30000).exitCode == 0)
                return candidate;
        return QString();
    }();
    return found;
}

MailServer::MailServer(Options options) : m_options(std::move(options)) {}

MailServer::~MailServer()
{
    // Kills a server still running and gives it up to 5 seconds to exit.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString MailServer::caFile() const
{
    // Empty until start has created certificates, which happens only when the TLS option is not
    // "none".
    return m_certificates ? m_certificates->path("ca.pem") : QString();
}

bool MailServer::start(QString* error)
{
    const QString spool = m_dir.filePath("spool");
    QDir().mkpath(spool);
    // -W ignore::DeprecationWarning keeps Python deprecation warnings out of the forwarded stderr.
    QStringList args{"-W",
                     "ignore::DeprecationWarning",
                     script(),
                     "--port-file",
                     m_dir.filePath("port"),
                     "--spool",
                     spool,
                     "--tls",
                     m_options.tls,
                     "--fault",
                     m_options.fault};
    if (m_options.tls != QLatin1String("none")) {
        m_certificates = std::make_unique<testsupport::TestCertificates>("DNS:localhost,IP:127.0.0.1");
        args << "--cert" << m_certificates->path("server.pem") << "--key"
             << m_certificates->path("server.key");
    }
    if (!m_options.user.isEmpty())
        args << "--user" << m_options.user << "--password" << m_options.password;
    if (m_options.size > 0)
        args << "--size" << QString::number(m_options.size);
    if (m_options.smtpUtf8)
        args << "--smtputf8";
    // The server's stderr goes straight to the test output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(python(), args);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("the mail server did not start: ") + m_process.errorString();
        return false;
    }
    // Polls every 50 ms for up to 20 seconds while the process runs; a port file that reads as 0
    // or non-numeric makes start fail.
    const QDeadlineTimer deadline(20000);
    QFile portFile(m_dir.filePath("port"));
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        if (portFile.open(QIODevice::ReadOnly)) {
            m_port = quint16(portFile.readAll().trimmed().toUInt());
            return m_port != 0;
        }
        QThread::msleep(50);
    }
    *error = QStringLiteral("the mail server did not start listening");
    return false;
}

QList<MailServer::Message> MailServer::messages() const
{
    QList<Message> result;
    // Messages are numbered from 1, and the first number whose .json or .eml is missing ends the
    // list.
    for (int n = 1;; ++n) {
        QFile data(m_dir.filePath(QStringLiteral("spool/%1.eml").arg(n)));
        QFile envelope(m_dir.filePath(QStringLiteral("spool/%1.json").arg(n)));
        if (!envelope.open(QIODevice::ReadOnly) || !data.open(QIODevice::ReadOnly))
            break;
        Message m;
        m.envelope = QJsonDocument::fromJson(envelope.readAll()).object();
        m.data = data.readAll();
        // Starts one inspect process for each message, and its JSON output is parsed into
        // inspected.
        const testsupport::ProcessResult inspected =
            testsupport::RunProcess(python(), {script(), "inspect", data.fileName()});
        m.inspected = QJsonDocument::fromJson(inspected.out.toUtf8()).object();
        result << m;
    }
    return result;
}
