/*
 * Decides a login in two stages. A match against the stored user row succeeds without the network.
 * Only when that fails and isOnline answers true is the server asked through TClientModule. A
 * server acceptance rewrites TB_USUARIO with the server's row and the encrypted password, so the
 * next login with the same credentials succeeds locally. The access log on the server comes last
 * and only warns when it fails; every other outcome is reported through context.LoginError.
 */
#include "shell/LogaSistema.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "server/ConnectionLog.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcLogin, "rep.app.login")

namespace {

QString authenticationError(const QString& detail)
{
    return QString::fromUtf8(kServerAuthenticationFailed) + u'\n' + detail;
}

// Replaces the local user with the server's row; a failure leaves the old row.
void replaceLocalUser(store::Database& db, const DataSet& user, const QString& login, const QString& password)
{
    store::Transaction transaction(db);
    db.exec("DELETE FROM TB_USUARIO");
    // SENHA holds EncryptText of the typed password, the same cipher LogaSistema compares on a
    // local login. CODIGO arrives as a double and is rounded to the nearest integer, EMAIL is cut
    // to 100 characters, and ATUALIZACAO starts empty.
    db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, EMAIL, BACKUP, "
           "SERVIDORPREFERENCIAL, "
           "FTPPREFERENCIAL, SUPERVISOR, ACESSOS, UF) VALUES (:CODIGO, :NOME, :LOGIN, :SENHA, '', :EMAIL, "
           "'', 1, 1, "
           ":SUPERVISOR, 1, :UF)",
           {{":CODIGO", qint64(std::llround(user.field(0, "CODIGO").asDouble()))},
            {":NOME", user.field(0, "NOME").asString()},
            {":LOGIN", login},
            {":SENHA", EncryptText(password)},
            {":EMAIL", user.field(0, "EMAIL").asString().left(100)},
            {":SUPERVISOR", user.field(0, "SUPERVISOR").asString()},
            {":UF", user.field(0, "ESTADO").asString()}});
    transaction.commit();
}

// The server part of the verification; false with context.LoginError set on failure.
void verifyOnServer(store::Database& db, TClientModule& server, AppContext& context, const QString& usuario,
                    const QString& senha)
{
    // The connection parameters are checked first; when they fail, no request is made.
    if (!server.VerificaServidor(db, context)) {
        context.LoginError = QString::fromUtf8(kServerParametersFailed);
        return;
    }
    double sellerCode = 0;
    try {
        const TSMClient client = server.GetSMClient();
        const DataSetContainer answer =
            client.LiberaUsuarioJSON(usuario, senha, context.SystemType.NomeLongo);
        // No data set at all, or a first data set that is empty, is a refusal. Exactly one empty
        // set points to the password, while no set, or several sets, sends the user to support.
        if (answer.isEmpty() || answer.at(0).isEmpty()) {
            context.LoginError = authenticationError(
                QString::fromUtf8(answer.count() == 1 ? kCheckPassword : kContactSupport));
            return;
        }
        const DataSet& user = answer.at(0);
        replaceLocalUser(db, user, usuario, senha);
        sellerCode = std::round(user.field(0, "CODIGO").asDouble());
    } catch (const std::exception& e) {
        context.LoginError = authenticationError(QString::fromUtf8(e.what()));
        return;
    }
    // The access is granted once the user row is stored; a failed log entry does not undo it.
    try {
        GravaDadosConexao(server.GetSMClient(), context, sellerCode, ConnectionLogEvent::AccessGranted());
    } catch (const std::exception& e) {
        qCWarning(lcLogin) << "access not recorded on the server:" << e.what();
    }
}

} // namespace

void LogaSistema(const QString& databasePath, TClientModule& server, AppContext& context,
                 const QString& usuario, const QString& senha, const std::function<bool()>& isOnline)
{
    // Cleared first, so an error from an earlier attempt cannot survive this one.
    context.LoginError.clear();
    if (usuario.isEmpty() || senha.isEmpty()) {
        context.LoginError = QString::fromUtf8(kInvalidLogin);
        return;
    }
    try {
        store::Database db = store::OpenConnection(databasePath);

        const store::UserRow local = store::ReadUserRow(db);
        // The typed password is encrypted and compared with the stored cipher, so the match holds
        // only while EncryptText gives the same output for the same input.
        if (local.exists && local.login == usuario && local.passwordCipher == EncryptText(senha)) {
            context.LoginConfirmed = true;
            db.exec("UPDATE TB_USUARIO SET ACESSOS = COALESCE(ACESSOS,0)+1");
            qCInfo(lcLogin) << "local login of" << usuario;
            return;
        }
        if (!isOnline()) {
            // A local user with other credentials gets the invalid-login text, while an empty
            // table offline means no login is possible at all.
            context.LoginError = QString::fromUtf8(local.exists ? kInvalidLogin : kNoInternet);
            return;
        }
        verifyOnServer(db, server, context, usuario, senha);
        qCInfo(lcLogin) << "server login of" << usuario
                        << (context.LoginError.isEmpty() ? "accepted" : "refused:") << context.LoginError;
    } catch (const store::DbError& e) {
        context.LoginError =
            QStringLiteral("Ocorreu o seguinte erro ao tentar comunicar com o banco de dados: ") +
            e.message();
        qCWarning(lcLogin) << "login failed on the local database:" << e.what();
    }
}

void TakeLoginResult(const AppContext& from, AppContext& to)
{
    ServerSession::Of(from).ApplyTo(to);
    to.LoginError = from.LoginError;
}
