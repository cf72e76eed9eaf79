#pragma once

#include <functional>

struct CustomerHandOffs;
class QString;
class QWidget;
class TClientModule;
class TfrmConsultaProdutos;
class TfrmPrincipal;
namespace store {
class Database;
}

// The order status of one customer, modal over `from`: refused without internet; the side bar is
// held while the query runs and "Gerar Pedido" opens the new order in the order consultation
// window. `caption` is the line above the grids ("Cliente: " + code + "-" + name).
void AbreStatusPedidos(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                       const std::function<void(QWidget* parent)>& openUpdate, QWidget* from, double customer,
                       const QString& caption);

// The open titles of one customer, modal over `from`, with the report, the bank slips and their
// mail to `email`.
void AbreDocumentosPendentes(store::Database& db, TClientModule& server, QWidget* from,
                             const QString& customer, const QString& email);

// The product search's "Conv.": the customer's conversion table, modal over the search.
void SetConversionWindow(store::Database& db, TClientModule& server, TfrmConsultaProdutos& search);

// The customer search's "&Status Pedidos" and "&Dctos Pendentes".
CustomerHandOffs CustomerQueryHandOffs(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                                       const std::function<void(QWidget* parent)>& openUpdate);
