#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>

namespace salesserver {

// What the server accepts from a client before it reads a request's body.
struct RequestLimits
{
    int headSeconds = 10; // the whole request head, from the first byte or the last answer
    int idleSeconds = 10; // a body that stops arriving
    int keepAliveRequests = 100;
    qint64 maxHeadBytes = 16 * 1024;
    // The largest real request is an order: about 2 KiB a line in the dataset container, and a
    // representative's largest orders have some hundreds of lines. 8 MiB (some 4 000 lines) is
    // above any of them; a larger body is refused with 413 before it is read, so that a few
    // clients at once cannot take the server's memory.
    qint64 maxBodyBytes = 8LL * 1024 * 1024;
};

// Length of the request head (request line and headers, through the empty line) at the start of
// the bytes, or 0 when it is not complete yet. Lines may end with CRLF or LF alone.
std::size_t RequestHeadLength(const char* data, std::size_t size);

// The front's verdict on a complete request head.
struct HeadVerdict
{
    int status = 0;           // 0: go on; otherwise the answer (400, 401, 413, ...) and close
    QString message;          // the error text of the answer
    qint64 contentLength = 0; // the declared body, 0 without one
    bool chunked = false;
};

// Checks a request head before any body byte is read: a body length that is malformed, negative,
// given twice with different values or together with a transfer coding is 400; a body above the
// limit is 413; a body sent to a route whose credentials (`authorized(verb, target, authorization)`)
// do not hold is 401. A request line the HTTP layer cannot parse is left for it to refuse.
HeadVerdict CheckRequestHead(const QByteArray& head, const RequestLimits& limits,
                             const std::function<bool(const QByteArray& verb, const QByteArray& target,
                                                      const QByteArray& authorization)>& authorized);

} // namespace salesserver
