#pragma once

#include "TSMClient.h"

struct AppContext;

// The events recorded on the server with GravaDadosConexaoJSON.
struct ConnectionLogEvent
{
    QString obs;
    double orderValue = 0;
    double customer = -1;
    int orders = 0;

    static ConnectionLogEvent SyncCompleted(); // "Atualização do Cadastro"
    static ConnectionLogEvent AccessGranted(); // "Liberação de Acesso"
    // "Envio de Pedido": the order's VALOR and its customer code read as a number.
    static ConnectionLogEvent OrderSent(double orderValue, const QString& customerCode);
};

// An address field of the log: enclosed in single quotes, a quote inside doubled.
QString QuotedLogField(const QString& text);

// Records one event for `sellerCode` with the station data of `app` (computer name and the
// two addresses quoted, Windows user and domain as they are, the short system type).
void GravaDadosConexao(const TSMClient& client, const AppContext& app, double sellerCode,
                       const ConnectionLogEvent& event);
