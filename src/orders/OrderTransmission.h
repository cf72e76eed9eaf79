#pragma once

// Sending an open order to the SalesServer: the two forms of the sent container, the checks
// before sending, and the worker's whole run (TransmitePedido) as a plain function that the
// transmission window, repcli and the tests call alike.
//
//   AppContext app = App();                       // a copy: the run updates its server fields
//   store::Database db = store::Database::open(app.DatabasePath());
//   TClientModule server;
//   TransmissionOutcome outcome = TransmitePedido(db, server, app, orderId, QDate::currentDate());
//   if (outcome.transmitted) ... outcome.number ...
//   else ShowMessage(MessageKind::Error, outcome.message());
//
// An accepted order is marked "Transmitido" with the server's number at once, in one local
// transaction. When that write fails (a locked or full disk), the acceptance is kept in a small
// journal beside the database file and applied before the order can be changed or sent again
// (ApplyPendingTransmissions), so an accepted order never goes back to being an open one.

#include "server/DataSetContainer.h"
#include "store/Database.h"

#include <QDate>
#include <QString>
#include <optional>

struct AppContext;
class TClientModule;

namespace orders {

// The order origin sent with every order.
inline constexpr const char* kOrderOrigin = "MR";

// True when the order has quantities per branch (TB_ITENS_PEDIDO_FILIAIS): it travels as one
// dataset of lines per branch (RecebePedidoFilialJSON).
bool HasBranchQuantities(store::Database& db, qint64 orderId);

// The container of RecebePedidoJSON: the header ("Pedido") and its lines ("Itens"), with the
// columns the server reads, in their order. VALORLIQUIDO is the net unit value without the
// payment-term surcharge.
DataSetContainer BuildOrderContainer(store::Database& db, qint64 orderId);

// The container of RecebePedidoFilialJSON: one dataset ("Pedido") with a row per line and
// branch, ordered by branch and product code; VALORLIQUIDO includes the term surcharge weighted
// by the NF and OS quantities, as the order window shows it.
DataSetContainer BuildBranchOrderContainer(store::Database& db, qint64 orderId);

// "Valor do pedido (R$ 450,00) abaixo do valor mínimo (R$ 500,00) para o desconto a vista
// selecionado." when the order's cash option asks for more than its VALOR; nothing otherwise.
std::optional<QString> CashMinimumRefusal(store::Database& db, qint64 orderId);

// Marks an accepted order: STATUS_PEDIDO "Transmitido", NUMERO, DATA_ALTERACAO, in one
// transaction. Throws store::DbError.
void MarkTransmitted(store::Database& db, qint64 orderId, qint64 number, const QDate& today);

// The journal of accepted orders whose local mark could not be written yet, beside the database.
QString PendingTransmissionsPath(const store::Database& db);

// Writes the marks kept in the journal and empties it; returns how many were applied. An order
// whose mark still fails stays in the journal. Never throws.
int ApplyPendingTransmissions(store::Database& db);

// The server number of an order accepted but not yet marked locally; 0 when there is none.
qint64 PendingTransmissionNumber(const store::Database& db, qint64 orderId);

// What a transmission run ended with.
struct TransmissionOutcome
{
    enum class Kind
    {
        NotConnected,   // the server check failed: nothing was sent
        Refused,        // the order cannot be sent (gone, no longer open): nothing was sent
        CashRefused,    // the cash option's minimum is above the order's value: nothing was sent
        NotTransmitted, // connected, but the order was not sent or not accepted
        Transmitted,    // accepted: `number` is the server's order number
    };
    Kind kind = Kind::NotConnected;
    qint64 number = 0;        // the server's order number (LastTransmittedOrderNumber)
    QString error;            // MensagemErro: why it was not sent
    QString serverVersion;    // the version the server expects (from the server check)
    bool markPending = false; // accepted, but the local mark waits in the journal
    bool held = false;        // sent without an answer: held until a new send confirms it
    QStringList notes;        // what the repricing changed, for the log

    bool connected() const
    {
        return kind == Kind::CashRefused || kind == Kind::NotTransmitted || kind == Kind::Transmitted;
    }
    bool transmitted() const { return kind == Kind::Transmitted; }
    // The label shown at the end: "Transmissão de pedido finalizada com sucesso.", "Falha ao
    // transmitir", "Falha ao conectar no servidor", "Erro na validação do desconto a vista.".
    QString label() const;
    // The message shown to the user at the end (the success text when transmitted).
    QString message() const;
};

// The run of the transmission worker: the server check (VerificaServidor, which updates the
// server fields of `app`), whether the local data are current (PrecisaAtualizar), the repricing
// and totalling of the order (an order whose repricing fails is not sent), the cash-option
// minimum on the repriced value, the send in the form the order needs, and on acceptance the
// local mark first, then the connection-log entry (best effort). Never throws.
TransmissionOutcome TransmitePedido(store::Database& db, TClientModule& server, AppContext& app,
                                    qint64 orderId, const QDate& today);

} // namespace orders
