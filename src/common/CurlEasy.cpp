#include "CurlEasy.h"

#include <QFile>
#include <mutex>

CurlEasy NewCurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasy handle(curl_easy_init());
    if (!handle)
        return handle;
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    // Addresses come from the server and from settings: never a local file or another protocol,
    // neither asked for nor reached by a redirect.
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    return handle;
}

void SetTlsVerification(CURL* handle, const QString& caFile)
{
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.isEmpty()) {
        // libcurl copies the text.
        curl_easy_setopt(handle, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }
}
