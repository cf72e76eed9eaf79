/*
 * Reports the running executable's name, whether the system considers itself online, and the
 * public IPv4 address as seen by echo services. IsInternetConnected lets REP_ONLINE override, then
 * loads Qt's network-information backend at most once from the UI thread and maps its reachability
 * to yes or no. ReadPublicAddress asks the echo URLs in order through libcurl easy handles. Each
 * answer is capped in size and accepted only as a dotted IPv4 address.
 */
#include "Platform.h"

#include "CurlEasy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkInformation>
#include <QThread>
#include <algorithm>

Q_LOGGING_CATEGORY(lcPlatform, "rep.common.platform")

QString ExecutableFileName()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Without a QCoreApplication the application file path cannot be asked for, so the fixed name
    // "representante" is returned.
    return QStringLiteral("representante");
}

bool IsInternetConnected()
{
    // Only the exact texts "1" and "0" force the answer. Any other value, or none, falls through
    // to the system state.
    const QByteArray forced = qgetenv("REP_ONLINE");
    if (forced == "1")
        return true;
    if (forced == "0")
        return false;

    // The backend is a QObject of the thread that loads it: only the UI thread loads it, so that it
    // does not belong to a worker that ends. A worker asking before that gets "unknown" below.
    static QMutex mutex;
    // tried is set before the load, so a failed load is never retried. The mutex keeps concurrent
    // callers from racing on tried.
    static bool tried = false;
    {
        QMutexLocker lock(&mutex);
        const QCoreApplication* app = QCoreApplication::instance();
        if (!tried && app && QThread::currentThread() == app->thread()) {
            tried = true;
            if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
                qCWarning(lcPlatform) << "no network state backend; the connection is assumed";
        }
    }
    const QNetworkInformation* info = QNetworkInformation::instance();
    if (!info)
        return true; // unknown: let the caller try and report its own failure
    // Local counts as offline along with Disconnected. Online, Site and Unknown all count as
    // connected.
    switch (info->reachability()) {
    case QNetworkInformation::Reachability::Disconnected:
    case QNetworkInformation::Reachability::Local:
        return false;
    default:
        return true;
    }
}

QStringList DefaultEchoUrls()
{
    // A set but empty REP_ECHO_URLS yields an empty list, so no service is asked. Empty items
    // between commas are dropped in both cases.
    if (qEnvironmentVariableIsSet("REP_ECHO_URLS"))
        return qEnvironmentVariable("REP_ECHO_URLS").split(u',', Qt::SkipEmptyParts);
    // The deployment's list, a build setting (REP_ECHO_URLS in the CMake cache); empty by default.
    return QStringLiteral(REP_DEFAULT_ECHO_URLS).split(u',', Qt::SkipEmptyParts);
}

namespace {

constexpr size_t kMaxEchoAnswer = 1024;

size_t AppendLimited(char* data, size_t size, size_t count, void* target)
{
    auto* answer = static_cast<QByteArray*>(target);
    const size_t bytes = size * count;
    // Returning a count other than the bytes handed over makes libcurl stop with a write error.
    // AskEcho then logs this as a failed service.
    if (size_t(answer->size()) + bytes > kMaxEchoAnswer)
        return 0; // far too long for an address: abort the transfer
    answer->append(data, qsizetype(bytes));
    return bytes;
}

bool IsDottedAddress(const QString& text)
{
    // Exactly four parts, each of one to three ASCII digits and at most 255. Leading zeros such as
    // "010" are accepted.
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return false;
        if (part.toInt() > 255)
            return false;
    }
    return true;
}

std::optional<QString> AskEcho(const QString& url, int timeoutMs)
{
    CurlEasy curl = NewCurlEasy();
    // When no easy handle can be made, this service counts as not answering.
    if (!curl)
        return std::nullopt;
    QByteArray answer;
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_URL, address.constData());
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 3L);
    // The same limit applies to connecting and to the whole transfer, redirects included, so one
    // service takes about timeoutMs at most.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, long(timeoutMs));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, AppendLimited);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer);
    const CURLcode result = curl_easy_perform(curl.get());
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    // A transport error or an HTTP status of 400 or more rejects the answer. The status stays 0
    // when no response arrived.
    if (result != CURLE_OK || status >= 400) {
        qCInfo(lcPlatform) << "echo service" << url << "failed:" << curl_easy_strerror(result) << status;
        return std::nullopt;
    }
    const QString text = QString::fromLatin1(answer).trimmed();
    if (!IsDottedAddress(text)) {
        qCInfo(lcPlatform) << "echo service" << url << "gave no address";
        return std::nullopt;
    }
    return text;
}

} // namespace

std::optional<QString> ReadPublicAddress(const QStringList& urls, int timeoutMs)
{
    // Services are asked one after another, so when all fail the wait adds up to about timeoutMs
    // per URL. The first valid address ends the search.
    for (const QString& url : urls)
        if (auto address = AskEcho(url.trimmed(), timeoutMs))
            return address;
    return std::nullopt;
}
