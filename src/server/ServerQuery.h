#pragma once

#include "common/AppContext.h"

#include <QString>
#include <functional>

class TClientModule;
class TSMClient;

// What a query window's worker learned: whether the server check passed, whether the data came,
// the reason of a failure, and the version the server expects.
struct ServerQueryResult
{
    bool ConectouServidor = false;
    bool RecebeuCadastro = false;
    QString MensagemErro;
    QString ServerVersion;
};

// The worker of a server query: VerificaServidor on the worker's own connection to the local
// database and a copy of the context (its failure lines become MensagemErro), then `call` with a
// proxy. An exception of `call` ends it with RecebeuCadastro false and its message.
ServerQueryResult RunServerQuery(TClientModule& server, const QString& databasePath, AppContext app,
                                 const std::function<void(const TSMClient& client)>& call);

// How a query ended for the window.
enum class ServerQueryEnd
{
    Received,    // the data are there
    OfferUpdate, // not connected and the server expects another version
    Failed,      // FailureText tells why
};
ServerQueryEnd ClassifyServerQuery(const ServerQueryResult& result);

// "Erro na conexão ao servidor. ..." with the reason, or `queryFailed` ("Erro ao consultar os
// clientes: " unless the query says otherwise) + the reason + ".".
QString ServerQueryFailureText(const ServerQueryResult& result);
QString ServerQueryFailureText(const ServerQueryResult& result, const QString& queryFailed);

inline constexpr const char* kUpdateAvailableText = "Existe uma atualização do sistema disponível";
