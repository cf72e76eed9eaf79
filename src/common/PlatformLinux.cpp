/*
 * Answers the machine questions of Platform.h on Linux from POSIX calls and the environment. A
 * single-instance guard is kept as an flock lock on a per-user file in the temporary folder.
 */
#include "Platform.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

QString ReadComputerName()
{
    char name[256] = {};
    // One byte is held back and the buffer is zeroed, so the name stays terminated even when
    // gethostname truncates it. The part after the first dot is then dropped.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name).section(u'.', 0, 0).left(15);
}

QString ReadWindowsUser()
{
    // The password-database entry of the effective user comes first. USER is read only when that
    // lookup gives no name.
    if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QString fromEnvironment = qEnvironmentVariable("USER");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The errno left by the failed lookup is reported when set, otherwise ENOENT.
    throw std::system_error(errno ? errno : ENOENT, std::generic_category(),
                            "Não foi possível ler o nome do usuário");
}

QString ReadWindowsDomain()
{
    const QString domain = qEnvironmentVariable("USERDOMAIN");
    return (domain.isEmpty() ? ReadComputerName() : domain).left(30);
}

void TrimWorkingSet()
{
    malloc_trim(0);
}

// A lock (flock) on a per-user file in the temporary folder. The lock goes with the process:
// it is released on exit or crash, and the descriptor is not inherited by started programs.
SingleInstanceGuard::SingleInstanceGuard(const QString& name)
{
    QString safeName = name;
    // Characters other than letters, digits, '.', '_' and '-' become '_', so the name forms a
    // single file name. The user id in the path gives each user a separate lock.
    safeName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9._-]")), QStringLiteral("_"));
    const QString path =
        QDir(QDir::tempPath()).filePath(QStringLiteral("%1-%2.lock").arg(safeName).arg(getuid()));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcPlatform) << "cannot create the instance lock" << path << strerror(errno);
        m_alreadyRunning = true;
        return;
    }
    // LOCK_NB makes a lock held by another process fail at once with EWOULDBLOCK. That is the
    // normal already-running case and is not logged.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK)
            qCWarning(lcPlatform) << "cannot lock" << path << strerror(errno);
        ::close(fd);
        m_alreadyRunning = true;
        return;
    }
    m_handle = fd;
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    release();
}

void SingleInstanceGuard::release()
{
    if (m_handle >= 0) {
        ::close(int(m_handle)); // closing the only descriptor drops the lock
        m_handle = -1;
    }
}
