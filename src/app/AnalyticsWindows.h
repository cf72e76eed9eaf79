#pragma once

#include <functional>

class QWidget;
class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// The rankings and charts of the last six months' sales: "Ranking Clientes", "Ranking
// Vendedores", "Gráfico" and "Gráfico por Período"; and the server's product ranking, "Ranking
// Produtos". openUpdate opens the application update when the server expects another version.
void RegisterAnalyticsWindows(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                              std::function<void(QWidget* parent)> openUpdate);
