#include "app/OrderWindows.h"

#include "app/TfrmPrincipal.h"
#include "orders/ui/TfrmCadastroPedidos.h"

void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db)
{
    main.RegisterWindow(QStringLiteral("TfrmCadastroPedidos"),
                        [&db](QWidget* parent) { return new TfrmCadastroPedidos(db, {}, parent); });
}
