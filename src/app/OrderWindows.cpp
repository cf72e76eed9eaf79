/*
 * Builds the order subsystem's callbacks and registers the order entry and order list windows with
 * the main window. One OrderWindowServices value holds transmission, supplier totals, import,
 * product search, similar products, kits and customer dialogs. It is copied into each factory and
 * into a consultation opener kept in a function-local static, so other subsystems can open a
 * stored order through AbrePedidoConsulta once registration has run. MainOrderWindow and
 * NovoPedidoParaCliente find or open the single order entry window by its registered class name
 * and side-bar button.
 */
#include "app/OrderWindows.h"

#include "app/CustomerWindows.h"
#include "app/TfrmConsultaProPedido.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmComponentesKits.h"
#include "common/AppContext.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/ImprimePedido.h"
#include "orders/ui/OrderMail.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmCadastroPedidosConsulta.h"
#include "orders/ui/TfrmImportacaoProdutosPed.h"
#include "orders/ui/TfrmProdutosPedidoSimilar.h"
#include "orders/ui/TfrmTotalizacaoPedidoFornecedor.h"
#include "orders/ui/TfrmTransmissaoPedido.h"
#include "queries/ui/TfrmConsultaPedidos.h"
#include "queries/ui/TfrmConsultaPedidosMes.h"

namespace {

// The class name under which the order entry factory is registered and looked up; kOrderButton is
// the side-bar button that opens it.
const char* const kOrderWindow = "TfrmCadastroPedidos";
const char* const kOrderButton = "btIncPed";

// The order windows' services as RegisterOrderWindows made them, for the windows of other
// subsystems that open an order.
std::function<void(QWidget*, qint64, QList<catalogue::AcceptedLine>)>& OrderConsultationOpener()
{
    // Empty until RegisterOrderWindows assigns it; a later registration replaces it.
    static std::function<void(QWidget*, qint64, QList<catalogue::AcceptedLine>)> opener;
    return opener;
}

} // namespace

OrderListServices OrderDocumentServices(store::Database& db)
{
    OrderListServices services;
    // True as soon as one open form is an order entry window whose NumeroPedido equals orderId.
    services.heldByEntry = [](qint64 orderId) {
        for (QWidget* form : OpenForms())
            if (auto* entry = qobject_cast<TfrmCadastroPedidos*>(form);
                entry && entry->NumeroPedido() == orderId)
                return true;
        return false;
    };
    services.document = [&db](QWidget* window, qint64 orderId, bool preview) {
        // The empty braces pass a default-constructed value as ImprimePedido's fourth argument.
        return ImprimePedido(db, orderId, preview, {}, window);
    };
    services.email = [&db](QWidget* window, const orders::OrderMail& mail) {
        EnviaPedidoPorEmail(db, mail, window);
    };
    return services;
}

void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server)
{
    OrderWindowServices services;
    services.transmit = [&main, &db, &server](QWidget* window, qint64 orderId) {
        // Counts as transmitted only when TransmitirPedido returns more than zero; the open-orders
        // report is refreshed either way, also after a failure.
        const bool transmitted = TransmitirPedido(window, db, server, orderId) > 0;
        main.ExecutaPedidosAberto();
        return transmitted;
    };
    services.openOrdersChanged = [&main] { main.ExecutaPedidosAberto(); };
    services.supplierTotals = [&db](QWidget* window, qint64 orderId) {
        TfrmTotalizacaoPedidoFornecedor(db, orderId, window).exec();
    };
    services.importItems = [&db](QWidget* window, qint64) {
        if (auto* order = qobject_cast<TfrmCadastroPedidos*>(window))
            AbreImportacaoItens(db, *order);
    };
    services.productSearch = [&db, &main](TfrmCadastroPedidos& window) {
        TfrmConsultaProPedido::Abre(db, window, [&main](QLineEdit* field) { main.SelecionaData(field); });
    };
    services.similarProducts = [&db](QWidget* window, const SimilarProductsOffer& offer) {
        return EscolheSimilar(db, window, offer);
    };
    services.kit = [&db](QWidget* window, const QString& product) {
        TfrmComponentesKits::Mostra(db, product, window);
    };
    // Must come before the factory copies services below; anything set later would not reach the
    // order windows.
    SetOrderCustomerWindows(services, db);
    main.RegisterWindow(QString::fromLatin1(kOrderWindow), [&db, services](QWidget* parent) {
        return new TfrmCadastroPedidos(db, services, parent);
    });

    OrderListServices lists = OrderDocumentServices(db);
    lists.open = [&db, services](QWidget* over, qint64 orderId) {
        // Orders opened from the list come up with no lines to include.
        TfrmCadastroPedidosConsulta::Abre(db, services, orderId, {}, over);
    };
    // The same callback as the order window's, so a transmission from a list also refreshes the
    // open-orders report.
    lists.transmit = services.transmit;
    // Captures services by value, so the opener stays usable after this function returns; db is
    // captured by reference and must outlive it.
    OrderConsultationOpener() = [&db, services](QWidget* over, qint64 orderId,
                                                QList<catalogue::AcceptedLine> lines) {
        TfrmCadastroPedidosConsulta::Abre(db, services, orderId, std::move(lines), over);
    };
    // The lists start the same open-orders report as the order window, once it is set above.
    lists.openOrdersChanged = services.openOrdersChanged;
    // A single date picker shared by both list windows, routed to the main window's date
    // selection.
    const auto pickDate = [&main](QLineEdit* field) { main.SelecionaData(field); };
    main.RegisterWindow(QStringLiteral("TfrmConsultaPedidos"), [&db, lists, pickDate](QWidget* parent) {
        auto* window = new TfrmConsultaPedidos(db, lists, parent);
        window->SetDatePicker(pickDate);
        return window;
    });
    main.RegisterWindow(QStringLiteral("TfrmConsultaPedidosMes"), [&db, pickDate](QWidget* parent) {
        auto* window = new TfrmConsultaPedidosMes(db, parent);
        window->SetDatePicker(pickDate);
        return window;
    });
}

TfrmCadastroPedidos* MainOrderWindow(TfrmPrincipal& main)
{
    // An order window that is already open is reused. Otherwise it is opened through its button,
    // and null comes back if neither lookup yields an order entry window.
    if (auto* open = qobject_cast<TfrmCadastroPedidos*>(main.TelaAberta(QString::fromLatin1(kOrderWindow))))
        return open;
    return qobject_cast<TfrmCadastroPedidos*>(
        main.AbreTela(QString::fromLatin1(kOrderWindow), QString::fromLatin1(kOrderButton)));
}

void AbrePedidoConsulta(TfrmPrincipal&, QWidget* over, qint64 orderId, QList<catalogue::AcceptedLine> lines)
{
    // Does nothing while the opener is empty, that is before RegisterOrderWindows has run.
    if (OrderConsultationOpener())
        OrderConsultationOpener()(over, orderId, std::move(lines));
}

void NovoPedidoParaCliente(TfrmPrincipal& main, const QString& customerCode, QWidget* from)
{
    TfrmCadastroPedidos* order = MainOrderWindow(main);
    if (!order)
        return;
    // A positive NumeroPedido means the window shows a stored order, which a new customer must not
    // replace.
    if (order->NumeroPedido() > 0) {
        ShowMessage(MessageKind::Information, QString::fromUtf8("Já existe um pedido em digitação."),
                    DialogButton::Ok, from);
        return;
    }
    // Opened again to bring the order window to the front before the customer code is filled in.
    main.AbreTela(QString::fromLatin1(kOrderWindow), QString::fromLatin1(kOrderButton));
    order->InformaCliente(customerCode);
}
