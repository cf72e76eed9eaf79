/*
 * Registers the three product search windows with the main window. Each is built by its own
 * factory and finished by one shared setup lambda, which attaches the order hand-off, the price
 * windows and the date picker. When a server module is given, it also attaches the conversions
 * window.
 */
#include "app/ProductWindows.h"

#include "app/QueryWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "orders/ui/TfrmPrecoProduto.h"

void SetOrderPriceWindows(store::Database& db, TfrmConsultaProdutos& search)
{
    // Both price windows are modal, so each callback returns only after its window closed.
    search.onPrecos = [&db](const PriceWindowData& data, QWidget* over) {
        TfrmPrecoProduto(db, data, over).exec();
    };
    search.onPrecoDigitado = [&db](const PriceWindowData& data, const QString& origem, const QString& cliente,
                                   QWidget* over) {
        TfrmPrecoDigitado(db, data, origem, cliente, over).exec();
    };
}

void RegisterProductWindows(TfrmPrincipal& main, store::Database& db, TClientModule* server)
{
    // "&Adicionar Pedido": the order window (opened as its side-bar button does) takes the product.
    auto handOff = [&main](const QString& codigo, const QString& cliente) {
        // If the order window cannot be opened or is not an order entry window, the product is
        // dropped without a message.
        if (auto* order =
                qobject_cast<TfrmCadastroPedidos*>(main.AbreTela("TfrmCadastroPedidos", "btIncPed")))
            order->RecebeProduto(codigo, cliente);
    };
    auto withHandOff = [handOff, &main, &db, server](TfrmConsultaProdutos* window) {
        window->onAdicionarPedido = handOff;
        // With a null server module, onConversoes stays unset on the window.
        if (server)
            SetConversionWindow(db, *server, *window);
        SetOrderPriceWindows(db, *window);
        // Date fields of every product search go through the main window's date selection.
        window->SetDatePicker([&main](QLineEdit* field) { main.SelecionaData(field); });
        return window;
    };
    main.RegisterWindow("TfrmConsultaProdutos", [&db, server, withHandOff](QWidget* parent) {
        return withHandOff(new TfrmConsultaProdutos(db, server, parent));
    });
    main.RegisterWindow("TfrmConsultaPromocao", [&db, server, withHandOff](QWidget* parent) {
        return withHandOff(new TfrmConsultaPromocao(db, server, parent));
    });
    main.RegisterWindow("TfrmConsultaLancamentos", [&db, server, withHandOff](QWidget* parent) {
        return withHandOff(new TfrmConsultaLancamentos(db, server, parent));
    });
}
