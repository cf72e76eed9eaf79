/*
 * Runs the salesserver executable as a child process for tests. start stops any earlier run, takes
 * a free port and launches the server with its database, files and log in the object's temporary
 * folder. It then polls until the port accepts a TCP connection or the process ends. stop asks the
 * process to end and kills it if it does not. output joins the appended log file with the helper's
 * own notes, so it covers every restart.
 */
#include "SalesServerProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace testsupport {

SalesServerProcess::SalesServerProcess() : m_dir(std::make_unique<QTemporaryDir>()) {}

SalesServerProcess::~SalesServerProcess()
{
    stop();
}

QString SalesServerProcess::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QString SalesServerProcess::databasePath() const
{
    return QDir(m_dir->path()).filePath(QStringLiteral("salesserver.db"));
}

QString SalesServerProcess::filesPath() const
{
    return QDir(m_dir->path()).filePath(QStringLiteral("files"));
}

bool SalesServerProcess::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

QString SalesServerProcess::logPath() const
{
    return QDir(m_dir->path()).filePath(QStringLiteral("salesserver.log"));
}

QString SalesServerProcess::output()
{
    QFile log(logPath());
    // Before the first start there is no log file, and only the notes are returned.
    const QByteArray written = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    return QString::fromUtf8(written + m_notes);
}

static bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    // One connection attempt of at most 200 ms for each poll.
    return socket.waitForConnected(200);
}

qint64 SalesServerProcess::pid() const
{
    return m_process && m_process->state() == QProcess::Running ? m_process->processId() : 0;
}

bool SalesServerProcess::start(const QStringList& extraArgs, int timeoutMs)
{
    // A second start replaces the running server. The log is opened in append mode, so earlier
    // output stays.
    stop();
    m_port = FreeTcpPort();
    m_process = std::make_unique<QProcess>();
    // The server logs a line per request. A pipe that nobody reads while a test runs fills up and
    // blocks the server, so its output goes to a file in the temporary folder.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->setStandardOutputFile(logPath(), QIODevice::Append);
#ifdef Q_OS_LINUX
    // A test that crashes must not leave its server running.
    m_process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
    QStringList args{QStringLiteral("--db"),    databasePath(),
                     QStringLiteral("--files"), filesPath(),
                     QStringLiteral("--port"),  QString::number(m_port),
                     QStringLiteral("--bind"),  QStringLiteral("127.0.0.1")};
    args += extraArgs;
    m_process->start(BuiltExecutable(QStringLiteral("salesserver/salesserver")), args);
    // Failing to launch at all is recorded within 5 seconds, with Qt's error text.
    if (!m_process->waitForStarted(5000)) {
        m_notes += "could not start salesserver: " + m_process->errorString().toUtf8();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // A server that exits early is reported at once, with its exit code, instead of waiting
        // out the whole deadline.
        if (m_process->waitForFinished(0) || m_process->state() != QProcess::Running) {
            m_notes += "\nsalesserver ended with code " + QByteArray::number(m_process->exitCode());
            return false;
        }
        if (portAnswers(m_port))
            return true;
        // 50 ms between port probes.
        QThread::msleep(50);
    }
    m_notes += "\nsalesserver did not answer in time";
    return false;
}

void SalesServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        // A polite terminate first, with kill only after 5 seconds without an exit.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    // Dropping the QProcess makes isRunning false and pid 0 until the next start.
    m_process.reset();
}

} // namespace testsupport
