/*
 * Routes every Qt log message through writeLogLine, which formats it with time, level and category
 * and writes it to stderr and, when open, to the log file. A mutex guards the shared file pointer,
 * so a move of the log and concurrent messages do not interleave.
 */
#include "app/AppLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>
#include <memory>

namespace {

// Guards logFile and the writes to both outputs, so lines from different threads come out whole.
QMutex logMutex;
std::unique_ptr<QFile> logFile;

const char* levelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "debug";
    case QtInfoMsg:
        return "info";
    case QtWarningMsg:
        return "warning";
    case QtCriticalMsg:
        return "critical";
    case QtFatalMsg:
        return "fatal";
    }
    // A message type outside the listed ones is labelled "?".
    return "?";
}

void writeLogLine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A line reads "<date time> warning rep.app.locale: text", and messages without a category get
    // "default". The line is formatted before the lock is taken.
    const QByteArray line =
        QStringLiteral("%1 %2 %3: %4\n")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                 QString::fromLatin1(levelName(type)),
                 QString::fromLatin1(context.category ? context.category : "default"), message)
            .toUtf8();
    QMutexLocker lock(&logMutex);
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    if (logFile) {
        logFile->write(line);
        // Flushed after every line so the file holds each message written so far.
        logFile->flush();
    }
}

} // namespace

void InstallLogHandler(const QString& appDir)
{
    {
        QMutexLocker lock(&logMutex);
        auto file = std::make_unique<QFile>(QDir(appDir).filePath(QString::fromLatin1(kLogFileName)));
        // Append keeps earlier runs' lines. When the file cannot be opened, any previous file is
        // dropped and only stderr is written.
        if (file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
            logFile = std::move(file);
        else
            logFile.reset();
    }
    // Installed after the file is chosen, replacing any earlier handler.
    qInstallMessageHandler(writeLogLine);
}
