#pragma once

#include "HttpServer.h"

#include <QStringList>

namespace salesserver {

// The postal-code lookup of the demo: the SOAP operation consultaCEP of the public postal service,
// answered from a few fixed postal codes and those of the server's customers, so that the program's
// address lookup works without the internet. Public, as the real service is. --fail consultaCEP=S
// answers a fault with status S; --delay consultaCEP=MS waits first.

// True for the service's path: /ws/AtendeCliente.
bool IsCepServicePath(const QStringList& segments);

HttpAnswer AnswerCepLookup(const QString& verb, const QByteArray& body, const ServerOptions& options);

} // namespace salesserver
