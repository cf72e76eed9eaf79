#pragma once

#include <functional>

class QWidget;
class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// The customer windows of the side bar: the customer list ("Clientes / Consulta"), the registration
// lookup on the server and the invoiced products. openUpdate opens the application update when the
// server expects another version.
void RegisterCustomerWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                             std::function<void(QWidget* parent)> openUpdate);
