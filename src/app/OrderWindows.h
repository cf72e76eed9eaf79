#pragma once

class TfrmPrincipal;
namespace store {
class Database;
}

// Order entry joins the main window's side bar (" Inclusão").
void RegisterOrderWindows(TfrmPrincipal& main, store::Database& db);
