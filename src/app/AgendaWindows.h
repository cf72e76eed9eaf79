#pragma once

#include <functional>

struct CustomerHandOffs;
class QWidget;
class TClientModule;
class TfrmPrincipal;
namespace store {
class Database;
}

// How long the start waits for the count of open appointments before it goes on without it.
inline constexpr int kOpenAppointmentsWaitMs = 20000;

// The customer search's "&Agendar" (a new appointment for the chosen customer) and "A&gendamentos"
// (the appointment list), both modal over the customer search.
void AddAgendaHandOffs(CustomerHandOffs& handOffs, TfrmPrincipal& main, store::Database& db,
                       TClientModule& server, std::function<void(QWidget* parent)> openUpdate);

// The first activation's reminder: when online, the appointments still open up to today are
// counted on the server without showing the list, and a count above zero is told. The start waits
// at most waitLimitMs for it.
void MostraAgendamentosAbertos(TfrmPrincipal& main, store::Database& db, TClientModule& server,
                               int waitLimitMs = kOpenAppointmentsWaitMs);
