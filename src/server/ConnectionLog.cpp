/*
 * Builds the events recorded on the server and sends one of them through GravaDadosConexaoJSON,
 * together with this station's identity and addresses.
 */
#include "ConnectionLog.h"

#include "ServerLog.h"
#include "common/AppContext.h"

#include <QSysInfo>

namespace {

// Identifier of this installation's machine in the log.
QString serialText(const AppContext& app)
{
    const QByteArray id = QSysInfo::machineUniqueId();
    // Falls back to the computer name when the system reports no machine id.
    return id.isEmpty() ? app.ComputerName : QString::fromLatin1(id);
}

} // namespace

ConnectionLogEvent ConnectionLogEvent::SyncCompleted()
{
    return {QStringLiteral("Atualização do Cadastro"), 0, -1, 0};
}

ConnectionLogEvent ConnectionLogEvent::AccessGranted()
{
    return {QStringLiteral("Liberação de Acesso"), 0, -1, 0};
}

ConnectionLogEvent ConnectionLogEvent::OrderSent(double orderValue, const QString& customerCode)
{
    bool ok = false;
    const double customer = customerCode.trimmed().toDouble(&ok);
    if (!ok)
        qCWarning(lcServer) << "Código de cliente não numérico no registro de conexão:" << customerCode;
    // A customer code that is not a number is logged with a warning and recorded as customer 0.
    // The other two events record -1 as the customer.
    return {QStringLiteral("Envio de Pedido"), orderValue, ok ? customer : 0, 1};
}

QString QuotedLogField(const QString& text)
{
    QString quoted = text;
    // Doubles each single quote before wrapping the text in quotes, so a'b becomes 'a''b'.
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

void GravaDadosConexao(const TSMClient& client, const AppContext& app, double sellerCode,
                       const ConnectionLogEvent& event)
{
    client.GravaDadosConexaoJSON(
        sellerCode, event.orderValue, event.customer, event.orders, QString::fromLatin1(kProgramVersion),
        event.obs, serialText(app), QuotedLogField(app.ComputerName), QuotedLogField(app.LocalAddress),
        QuotedLogField(app.PublicAddress), app.WindowsUser, app.WindowsDomain, app.SystemType.NomeCurto);
}
