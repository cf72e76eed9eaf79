/*
 * Runs the login verification on a worker thread against the thread's own copy of the context, and
 * copies the verification's result fields from such a copy into the program's context.
 */
#include "app/TVerificaUsuario.h"

#include "app/LogaSistema.h"
#include "common/Platform.h"

TVerificaUsuario::TVerificaUsuario(QString databasePath, TClientModule& server, AppContext context,
                                   QString usuario, QString senha, QObject* parent)
    : QThread(parent), m_databasePath(std::move(databasePath)), m_server(server),
      m_context(std::move(context)), m_usuario(std::move(usuario)), m_senha(std::move(senha))
{
}

// Connectivity is passed as a callback, so LogaSistema asks for it only when it needs to.
void TVerificaUsuario::run()
{
    LogaSistema(m_databasePath, m_server, m_context, m_usuario, m_senha,
                [] { return IsInternetConnected(); });
}

// Only these eight fields are copied; the login, the password and the rest of the target context
// are kept.
void TakeLoginResult(const AppContext& from, AppContext& to)
{
    to.LoginConfirmed = from.LoginConfirmed;
    to.LoginError = from.LoginError;
    to.ServerVersion = from.ServerVersion;
    to.SalesMessage = from.SalesMessage;
    to.EraseNotebookData = from.EraseNotebookData;
    to.CompanyCounter = from.CompanyCounter;
    to.PreferredServer = from.PreferredServer;
    to.ShowInactiveCustomers = from.ShowInactiveCustomers;
}
