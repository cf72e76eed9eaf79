#pragma once

#include <QString>
#include <functional>

struct AppContext;
class TClientModule;

// Texts of the login.
inline constexpr const char* kInvalidLogin = "Nome de usuário ou senha inválidos.";
inline constexpr const char* kNoInternet = "Conexão com a internet não realizada.";
inline constexpr const char* kServerParametersFailed =
    "Erro na inicialização dos parâmetros de conexão ao servidor.";
inline constexpr const char* kServerAuthenticationFailed = "Erro ao autenticar no servidor:";
inline constexpr const char* kCheckPassword = "Verifique sua senha.";
inline constexpr const char* kContactSupport = "Entre em contato com o suporte.";

// The login verification. Opens its own connection to the database file and checks the typed
// login and password against the TB_USUARIO row (a match counts the access in ACESSOS);
// otherwise, online, verifies the user on the server and replaces the local user row with the
// server's data in one transaction, then records the access on the server. Writes the outcome
// to context.LoginConfirmed and context.LoginError (empty on success); VerificaServidor writes
// its own fields of context. Runs on a worker thread: context is the worker's own copy.
void LogaSistema(const QString& databasePath, TClientModule& server, AppContext& context,
                 const QString& usuario, const QString& senha, const std::function<bool()>& isOnline);

// Copies what the login verification writes from the worker's context into the program's.
void TakeLoginResult(const AppContext& from, AppContext& to);
