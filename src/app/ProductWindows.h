#pragma once

class TClientModule;
class TfrmConsultaProdutos;
class TfrmPrincipal;
namespace store {
class Database;
}

// The product search and its Promoção and Lançamentos variants join the main window's side bar.
// server may be null (no customer conversions check).
void RegisterProductWindows(TfrmPrincipal& main, store::Database& db, TClientModule* server);

// The order price windows ("P&reços" and the typed price) of a product search.
void SetOrderPriceWindows(store::Database& db, TfrmConsultaProdutos& search);
