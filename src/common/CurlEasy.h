#pragma once

#include <QString>
#include <curl/curl.h>
#include <memory>

// One libcurl easy handle, owned by one call; global initialisation happens once per process.
struct CurlEasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// A fresh handle with the options every request of the program shares: no signals, so it is safe
// on worker threads, and HTTP or HTTPS only. Null only when libcurl cannot allocate one.
CurlEasy NewCurlEasy();

// HTTPS with the server's certificate and name verified; caFile (PEM), when given, is the only
// trusted authority (a private CA) instead of the system's store.
void SetTlsVerification(CURL* handle, const QString& caFile);
