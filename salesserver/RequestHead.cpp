/*
 * Finds where a request head ends in the buffered bytes and judges a complete head before any body
 * byte is read. RequestHeadLength looks for the blank line that closes the head. CheckRequestHead
 * collects the Content-Length, Transfer-Encoding and Authorization headers and refuses
 * inconsistent body framing. It calls the authorized callback only when a body is declared, then
 * compares the declared length with the limit. Refusals are built by refuse; a verdict with status
 * 0 lets the caller go on with the framing it reports.
 */
#include "RequestHead.h"

#include <QList>
#include <cstring>

namespace salesserver {

namespace {

// Only status and message are set, so a refusal always reports contentLength 0 and chunked false.
HeadVerdict refuse(int status, const QString& message)
{
    HeadVerdict verdict;
    verdict.status = status;
    verdict.message = message;
    return verdict;
}

bool allDigits(const QByteArray& text)
{
    // An empty value is not all digits, so an empty Content-Length header ends in 400.
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

std::size_t RequestHeadLength(const char* data, std::size_t size)
{
    // The end is a LF followed directly by LF or by CRLF. For "GET / HTTP/1.1\r\n\r\n" the LF at
    // index 15 is followed by CR and LF at 16 and 17, giving 18. The bounds checks keep reads
    // inside size, so a trailing LF alone returns 0 until more bytes arrive.
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] != '\n')
            continue;
        if (i + 1 < size && data[i + 1] == '\n')
            return i + 2;
        if (i + 2 < size && data[i + 1] == '\r' && data[i + 2] == '\n')
            return i + 3;
    }
    return 0;
}

HeadVerdict CheckRequestHead(const QByteArray& head, const RequestLimits& limits,
                             const std::function<bool(const QByteArray& verb, const QByteArray& target,
                                                      const QByteArray& authorization)>& authorized)
{
    // Splitting on LF and then chopping one CR handles both line endings; the empty closing lines
    // have no colon and are skipped below.
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    // An empty head yields one empty part here, and a doubled space yields four, so both come back
    // with status 0.
    const QList<QByteArray> requestLine = lines.value(0).split(' ');
    if (requestLine.size() != 3)
        return {}; // the HTTP layer answers 400 for it

    QByteArray authorization;
    QList<QByteArray> lengths;
    QByteArray transferEncoding;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const qsizetype colon = line.indexOf(':');
        // Skips lines with no colon and lines whose name would be empty.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Every Content-Length is kept so that repeats can be compared; for the other two headers
        // the last one wins.
        if (name == "content-length")
            lengths << value;
        else if (name == "transfer-encoding")
            transferEncoding = value.toLower();
        else if (name == "authorization")
            authorization = value;
    }

    HeadVerdict verdict;
    if (!transferEncoding.isEmpty()) {
        // Only "chunked", compared in lower case after trimming, is accepted, and never alongside
        // any Content-Length.
        if (transferEncoding != "chunked" || !lengths.isEmpty())
            return refuse(400, QStringLiteral("Codificação de transferência não aceita."));
        verdict.chunked = true;
    }
    for (const QByteArray& length : lengths) {
        // At most 18 digits: the value always fits a 64-bit integer.
        if (!allDigits(length) || length.size() > 18)
            return refuse(400, QStringLiteral("Content-Length inválido."));
        // Differing texts are compared as numbers, so "010" and "10" agree while "10" and "11" are
        // refused.
        if (length != lengths.first() && length.toLongLong() != lengths.first().toLongLong())
            return refuse(400,
                          QStringLiteral("Content-Length informado mais de uma vez com valores diferentes."));
    }
    if (!lengths.isEmpty())
        verdict.contentLength = lengths.first().toLongLong();

    // Requests without a declared body pass without calling authorized at all.
    const bool hasBody = verdict.chunked || verdict.contentLength > 0;
    if (hasBody && !authorized(requestLine[0], requestLine[1], authorization))
        return refuse(401, QStringLiteral("Usuário ou senha do servidor inválidos."));
    // Only a declared length is compared here; a chunked request has contentLength 0 at this
    // point.
    if (verdict.contentLength > limits.maxBodyBytes)
        return refuse(413,
                      QStringLiteral("Requisição maior que o limite de %1 bytes.").arg(limits.maxBodyBytes));
    return verdict;
}

} // namespace salesserver
