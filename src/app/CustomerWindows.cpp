#include "app/CustomerWindows.h"

#include "app/OrderWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmBuscaCadastro.h"
#include "catalogue/ui/TfrmConsultaClientes.h"
#include "queries/ui/TfrmConsultaCadastro.h"
#include "queries/ui/TfrmConsultaProdutoFaturado.h"

namespace {

// While a server query runs the side bar is held, so that no other window uses the server.
template <typename Window>
Window* HoldSideBarWhileBusy(TfrmPrincipal& main, Window* window,
                             const std::function<void(QWidget*)>& openUpdate)
{
    QObject::connect(window, &ServerQueryWindow::busyChanged, &main,
                     [&main](bool busy) { main.SetSideBarEnabled(!busy); });
    window->SetUpdateOpener(openUpdate);
    return window;
}

} // namespace

void RegisterCustomerWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                             std::function<void(QWidget* parent)> openUpdate)
{
    main.RegisterWindow(QStringLiteral("TfrmConsultaClientes"), [&main, &db](QWidget* parent) {
        auto* window = new TfrmConsultaClientes(db, parent);
        CustomerHandOffs handOffs;
        handOffs.newOrder = [&main](QWidget* from, const CustomerListRow& customer) {
            NovoPedidoParaCliente(main, customer.CODIGO, from);
        };
        window->SetHandOffs(std::move(handOffs));
        return window;
    });
    main.RegisterWindow(
        QStringLiteral("TfrmConsultaCadastro"), [&main, &db, &server, openUpdate](QWidget* parent) {
            return HoldSideBarWhileBusy(main, new TfrmConsultaCadastro(db, server, parent), openUpdate);
        });
    main.RegisterWindow(QStringLiteral("TfrmConsultaProdutoFaturado"), [&main, &db, &server,
                                                                        openUpdate](QWidget* parent) {
        auto* window =
            HoldSideBarWhileBusy(main, new TfrmConsultaProdutoFaturado(db, server, parent), openUpdate);
        window->SetPickers(
            [&db](QWidget* anchor) {
                TfrmBuscaCadastro picker(db, QStringLiteral("CODIGO"), TfrmBuscaCadastro::CustomerDisplay(),
                                         QStringLiteral("TB_CLIENTE"), anchor);
                return picker.Choose();
            },
            [&db](QWidget* anchor) {
                TfrmBuscaCadastro picker(db, QStringLiteral("CODIGO"), TfrmBuscaCadastro::ProductDisplay(),
                                         QStringLiteral("TB_PRODUTO"), anchor);
                return picker.Choose();
            });
        return window;
    });
}
