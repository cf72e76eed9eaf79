#include "CurlEasy.h"

#include <mutex>

CurlEasy NewCurlEasy()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CurlEasy handle(curl_easy_init());
    if (handle)
        curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    return handle;
}
