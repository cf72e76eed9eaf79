#pragma once

#include <functional>

class QDate;
class QWidget;
class TClientModule;
class TfrmPrincipal;
struct OrderWindowServices;
namespace store {
class Database;
}

// The customer windows of the side bar: the customer list ("Clientes / Consulta"), the registration
// lookup on the server and the invoiced products. openUpdate opens the application update when the
// server expects another version.
void RegisterCustomerWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                             std::function<void(QWidget* parent)> openUpdate);

// The customer windows the order window opens: the new customer's form and the customer's card.
void SetOrderCustomerWindows(OrderWindowServices& services, store::Database& db);

// Customers without a purchase in the last kInactiveCustomerDays days: those whose last purchase is
// unknown or that many days old or more.
inline constexpr int kInactiveCustomerDays = 90;
int InactiveCustomerCount(store::Database& db, const QDate& today);

// The first activation's reminder, for a representative (not a supervisor) whose company asks for
// it: how many customers have not bought for 90 days, then the customer list showing them.
void MostraClientesInativos(TfrmPrincipal& main, store::Database& db);
