#pragma once

class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// " Avisos para Empresa": the conversations with the company, embedded in the main window. While
// its exchange runs the side bar is held, so that no synchronisation uses the database meanwhile.
void RegisterCommunicationWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server);
