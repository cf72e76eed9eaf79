#include "app/ProductWindows.h"

#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"

void RegisterProductWindows(TfrmPrincipal& main, store::Database& db, TClientModule* server)
{
    main.RegisterWindow("TfrmConsultaProdutos", [&db, server](QWidget* parent) {
        return new TfrmConsultaProdutos(db, server, parent);
    });
    main.RegisterWindow("TfrmConsultaPromocao", [&db, server](QWidget* parent) {
        return new TfrmConsultaPromocao(db, server, parent);
    });
    main.RegisterWindow("TfrmConsultaLancamentos", [&db, server](QWidget* parent) {
        return new TfrmConsultaLancamentos(db, server, parent);
    });
}
