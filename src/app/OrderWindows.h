#pragma once

class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// Order entry joins the main window's side bar (" Inclusão"); it transmits through `server` and
// previews the order document.
void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server);
