#pragma once

#include "common/AppContext.h"

#include <QString>

class TClientModule;
namespace store {
class Database;
}

namespace catalogue {

// What the server says about a customer's own system before its code-conversion table is
// edited here.
struct ConversionCheck
{
    bool connected = false; // the server check passed
    bool temSistema = false;
    QString mensagem;
};

// The server check, then VerificaSistemaClienteJSON {"CLIENTE": code, "TIPO": NomeLongo}. Runs on
// a worker: `db` is the worker's own connection and `app` a copy of the program's context.
// Throws on a transport or answer error.
ConversionCheck VerificaSistemaCliente(TClientModule& server, store::Database& db, AppContext app,
                                       const QString& customerCode);

} // namespace catalogue
