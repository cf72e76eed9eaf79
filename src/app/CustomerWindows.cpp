#include "app/CustomerWindows.h"

#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaClientes.h"

void RegisterCustomerWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                             std::function<void(QWidget* parent)> openUpdate)
{
    (void)server;
    (void)openUpdate;
    main.RegisterWindow(QStringLiteral("TfrmConsultaClientes"),
                        [&db](QWidget* parent) { return new TfrmConsultaClientes(db, parent); });
}
