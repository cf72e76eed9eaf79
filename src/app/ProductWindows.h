#pragma once

class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// The product search and its Promoção and Lançamentos variants join the main window's side bar.
// server may be null (no customer conversions check).
void RegisterProductWindows(TfrmPrincipal& main, store::Database& db, TClientModule* server);
