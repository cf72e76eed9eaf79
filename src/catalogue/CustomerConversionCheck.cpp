/*
 * Asks the server, over the worker's own connection, whether a customer runs its own system, and
 * returns whether the server was reached along with the server's answer.
 */
#include "CustomerConversionCheck.h"

#include "server/TClientModule.h"

#include <QJsonObject>

namespace catalogue {

ConversionCheck VerificaSistemaCliente(TClientModule& server, store::Database& db, AppContext app,
                                       const QString& customerCode)
{
    ConversionCheck check;
    // An unreachable server ends the check here with every field at its default, and no question
    // is sent.
    if (!server.VerificaServidor(db, app))
        return check;
    check.connected = true;
    QJsonObject parameters;
    parameters.insert(QStringLiteral("CLIENTE"), customerCode);
    parameters.insert(QStringLiteral("TIPO"), app.SystemType.NomeLongo);
    const QJsonObject answer = server.GetSMClient().VerificaSistemaClienteJSON(parameters);
    check.temSistema = answer.value(QStringLiteral("TemSistema")).toBool();
    check.mensagem = answer.value(QStringLiteral("Mensagem")).toString();
    return check;
}

} // namespace catalogue
