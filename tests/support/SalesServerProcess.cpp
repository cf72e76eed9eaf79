#include "SalesServerProcess.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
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

QString SalesServerProcess::output()
{
    if (m_process)
        m_output += m_process->readAll();
    return QString::fromUtf8(m_output);
}

static bool portAnswers(quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return socket.waitForConnected(200);
}

bool SalesServerProcess::start(const QStringList& extraArgs, int timeoutMs)
{
    stop();
    m_port = FreeTcpPort();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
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
    if (!m_process->waitForStarted(5000)) {
        m_output += "could not start salesserver: " + m_process->errorString().toUtf8();
        return false;
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (m_process->state() != QProcess::Running) {
            output();
            m_output += "\nsalesserver ended with code " + QByteArray::number(m_process->exitCode());
            return false;
        }
        if (portAnswers(m_port))
            return true;
        m_process->waitForReadyRead(100);
    }
    m_output += "\nsalesserver did not answer in time";
    return false;
}

void SalesServerProcess::stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(2000);
        }
    }
    output();
    m_process.reset();
}

} // namespace testsupport
