#pragma once

#include "catalogue/ItemImport.h"

#include <QList>

class QString;
class QWidget;
class TClientModule;
class TfrmCadastroPedidos;
class TfrmPrincipal;
struct OrderListServices;
namespace store {
class Database;
}

// Order entry joins the main window's side bar (" Inclusão"); it transmits through `server`. The
// order lists (" Consulta" and " Pedidos do Mês") join it too; an order opened from the list comes
// up in the order consultation window, modal over the list.
void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server);

// The order list's services that need no main window: the order entry windows' hold on an order
// (OpenForms), the order's document and its mail. RegisterOrderWindows adds the others.
OrderListServices OrderDocumentServices(store::Database& db);

// The order window of the main window, opened by the order-inclusion action when none is open.
TfrmCadastroPedidos* MainOrderWindow(TfrmPrincipal& main);

// A stored order in the order consultation window, modal over `over`, with `lines` included as it
// opens (the order status's new order); returns when it closed. Available once
// RegisterOrderWindows has run.
void AbrePedidoConsulta(TfrmPrincipal& main, QWidget* over, qint64 orderId,
                        QList<catalogue::AcceptedLine> lines);

// A new order for a customer chosen in another window (`from`): refused while the order window
// shows a stored order; otherwise the order window comes to the front with the customer filled in.
void NovoPedidoParaCliente(TfrmPrincipal& main, const QString& customerCode, QWidget* from);
