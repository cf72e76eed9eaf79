#include "app/OrderWindows.h"

#include "app/TfrmPrincipal.h"
#include "orders/ui/ImprimePedido.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmTransmissaoPedido.h"

void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server)
{
    OrderWindowServices services;
    services.transmit = [&db, &server](QWidget* window, qint64 orderId) {
        return TransmitirPedido(window, db, server, orderId) > 0;
    };
    services.view = [&db](QWidget* window, qint64 orderId) { ImprimePedido(db, orderId, true, {}, window); };
    main.RegisterWindow(QStringLiteral("TfrmCadastroPedidos"), [&db, services](QWidget* parent) {
        return new TfrmCadastroPedidos(db, services, parent);
    });
}
