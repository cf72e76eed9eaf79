#pragma once

#include "ServerClock.h"
#include "ServerMethods.h"
#include "ServerOptions.h"

#include <QByteArray>
#include <QString>
#include <functional>

typedef struct ssl_ctx_st SSL_CTX;

namespace salesserver {

class FileStore;

// One answer of the server: status, content type and body.
struct HttpAnswer
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QString what;           // the method or path, for the request log
    BodyWriter stream = {}; // when set, the body is written by it while it is sent
};

// Everything a request needs, without the HTTP library: the dispatcher is tested directly and the
// HTTP layer only moves bytes.
class RequestDispatcher
{
public:
    RequestDispatcher(const ServerOptions& options, const ServerClock& clock, FileStore& files);

    // verb "GET"/"POST"/..., target the raw request target, authorization the header's value.
    HttpAnswer handle(const QString& verb, const QByteArray& target, const QByteArray& authorization,
                      const QByteArray& body, const QString& remoteAddress);

    // Whether a request may go on to its body: a public route, or the right credentials. Decided
    // from the request line and headers alone.
    bool credentialsHold(const QString& verb, const QByteArray& target,
                         const QByteArray& authorization) const;

private:
    HttpAnswer handleMethod(const QString& verb, const QString& name, const QStringList& params,
                            const QByteArray& body, const QString& remoteAddress);
    HttpAnswer handleAdmin(const QString& verb, const QStringList& segments, const QByteArray& body);
    bool authorized(const QByteArray& authorization) const;
    static bool isPublic(const QString& verb, const QStringList& segments);

    const ServerOptions& m_options;
    const ServerClock& m_clock;
    FileStore& m_files;
};

// Splits a request target into its path segments and percent-decodes each one after splitting, so
// that an encoded "/" stays inside its segment. The query string is ignored; a trailing "/" ends the
// last segment; an empty segment is an empty text.
QStringList SplitTarget(const QByteArray& target);

// A TLS context with the certificate chain and private key (PEM files); null with *problem set.
SSL_CTX* NewTlsContext(const QString& certificatePath, const QString& keyPath, QString* problem);

// Runs the HTTP (or, with a certificate, HTTPS) server until SIGINT or SIGTERM. Every connection
// passes the request front first (ServerOptions::limits). Returns the process exit code.
int RunHttpServer(const ServerOptions& options, const ServerClock& clock, FileStore& files);

} // namespace salesserver
