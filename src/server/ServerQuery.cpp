/*
 * Runs a server query on a worker and turns its outcome into what the window shows. RunServerQuery
 * fills a ServerQueryResult, which ClassifyServerQuery and ServerQueryFailureText only read.
 */
#include "server/ServerQuery.h"

#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"

ServerQueryResult RunServerQuery(TClientModule& server, const QString& databasePath, AppContext app,
                                 const std::function<void(const TSMClient& client)>& call)
{
    ServerQueryResult result;
    try {
        store::Database db = store::OpenConnection(databasePath);
        QStringList log;
        result.ConectouServidor = server.VerificaServidor(db, app, &log);
        // Copied even when the check fails, so ClassifyServerQuery can offer an update.
        result.ServerVersion = app.ServerVersion;
        if (!result.ConectouServidor) {
            result.MensagemErro = log.join(u'\n');
            return result;
        }
        call(server.GetSMClient());
        result.RecebeuCadastro = true;
    } catch (const std::exception& e) {
        result.RecebeuCadastro = false;
        result.MensagemErro = QString::fromUtf8(e.what());
    }
    return result;
}

ServerQueryEnd ClassifyServerQuery(const ServerQueryResult& result)
{
    if (result.ConectouServidor)
        return result.RecebeuCadastro ? ServerQueryEnd::Received : ServerQueryEnd::Failed;
    const QString version = result.ServerVersion.trimmed();
    // Exact comparison after trimming: a server "2.1 " against a program "2.1" ends Failed, not
    // OfferUpdate.
    if (!version.isEmpty() && version != QLatin1String(kProgramVersion))
        return ServerQueryEnd::OfferUpdate;
    return ServerQueryEnd::Failed;
}

QString ServerQueryFailureText(const ServerQueryResult& result)
{
    return ServerQueryFailureText(result, QStringLiteral("Erro ao consultar os clientes: "));
}

QString ServerQueryFailureText(const ServerQueryResult& result, const QString& queryFailed)
{
    if (!result.ConectouServidor)
        return QStringLiteral("Erro na conexão ao servidor. Por favor, tente mais tarde.\n"
                              "Se o erro persistir, entre em contato com nosso suporte.") +
               (result.MensagemErro.isEmpty() ? QString() : u'\n' + result.MensagemErro);
    return queryFailed + result.MensagemErro + u'.';
}
