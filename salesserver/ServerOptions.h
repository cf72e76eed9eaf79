#pragma once

#include "GzipStream.h"
#include "RequestHead.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace salesserver {

struct ServerOptions
{
    QString databasePath;
    QString filesPath; // folder of the served files; defaults to "<database>.files"
    quint16 port = 53160;
    QString bind = QStringLiteral("127.0.0.1");
    QString user = QStringLiteral("rest");
    QString password = QStringLiteral("rest");
    QString seed; // "demo" or empty
    int scale = 1;
    QString now;                     // "dd/mm/yyyy hh:nn:ss" or empty for the real clock
    QString answerAs;                // the company user who answers each new message at once (demo)
    QHash<QString, int> failures;    // method -> HTTP status to answer
    QHash<QString, int> delays;      // method -> milliseconds to wait before answering
    QHash<QString, int> lateAnswers; // method -> milliseconds to wait after it ran, before answering
    // Faults in the middle of a streamed answer, after that many rows of its first dataset:
    QHash<QString, int> cuts;          // the connection is dropped
    QHash<QString, int> stalls;        // nothing more is sent for half a minute, then the connection drops
    QHash<QString, int> badRows;       // that row (from 1) holds a text where a number is due
    QString certificatePath;           // PEM certificate chain: serve HTTPS
    QString keyPath;                   // PEM private key of the certificate
    RequestLimits limits;              // time-outs and sizes of the request front
    int gzipLevel = kDefaultGzipLevel; // of the answers a client asks compressed (0: never)
};

// Reads the command line (without the program name). Returns an empty text on success, else a
// Portuguese message that names the bad argument.
QString ParseServerOptions(const QStringList& args, ServerOptions* options);

QString ServerUsage();

} // namespace salesserver
