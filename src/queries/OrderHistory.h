#pragma once

// The two order lists of the representative: the orders kept in the local database
// (TB_PEDIDO) and the customers' order history downloaded by the synchronisation
// (TB_HISTORICO_PEDIDOS).
//
//   queries::LocalOrderFilter filter;               // status "Aberto", no other criterion
//   filter.customerCode = "12";
//   filter.dateStart = "01/12/2026";                // one date alone is a one-sided bound
//   const queries::LocalOrderSearch found = queries::SearchLocalOrders(db, filter);
//   if (found.invalidDate != queries::InvalidDate::None) ... // "Data inicial inválida."
//   queries::OrdersTotalText(found.total(), found.rows.size()); // "Total: R$ 1.234,50 - 2 pedidos"

#include "orders/OrderMail.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace queries {

// Which date box holds a text that is not a date.
enum class InvalidDate
{
    None,
    Start,
    End,
};

// "Data inicial inválida." / "Data final inválida."; empty for None.
QString InvalidDateMessage(InvalidDate which);

// The typed date range checked: each filled box rewritten "dd/mm/yyyy" (empty when blank: no
// bound on that side), or the first box that does not hold a date. A box is blank when it holds
// no digit (the empty "99/99/9999" mask reads "//").
struct CheckedDates
{
    InvalidDate invalid = InvalidDate::None;
    QString start;
    QString end;
};
CheckedDates CheckDates(const QString& start, const QString& end);

// What the local order list is searched by; blank criteria do not filter.
struct LocalOrderFilter
{
    QString status = QStringLiteral("Aberto");
    QString orderNumber;  // IDPEDIDO, digits
    QString customerCode; // digits; compared as TB_CLIENTE keeps the code ("000012")
    QString dateStart;    // typing date (DATABUSCA), "dd/mm/yyyy"
    QString dateEnd;
};

// One order of the local list with its customer and carrier.
struct LocalOrderRow
{
    qint64 IDPEDIDO = 0;
    QString STATUS_PEDIDO;
    QString CODIGOCLIENTE;
    QString DATAPEDIDO;
    double VALOR = 0;
    double VALORFRETE = 0;
    QString DATA_ALTERACAO;
    QString DATA_ENVIO;
    QString EMAIL_ENVIADO;
    qint64 CODIGOTRANSPORTADORA = 0;
    QString NOMETRANSPORTADORA;
    double NUMERO = 0;
    QString DATABUSCA;
    QString COTACAO;
    QString COMPLEMENTO;
    QString RAZAO_NOVO_CLIENTE; // the header's name for a customer not yet registered ("0")
    QString EMAIL_NOVO_CLIENTE;
    QString RAZAO; // of TB_CLIENTE
    QString VENDEDOR;
    QString EMAIL;

    // "000012-AUTO PECAS ALFA"; "000000-" + the header's name for a customer not yet registered.
    QString Cliente() const;
    // "00003-TRANSPORTES BETA"; empty when the order has no carrier.
    QString Transportadora() const;
    // The document kind of its e-mail: quotation, complement or order.
    reports::EmailKind MailKind() const;
    // The customer's address, or the one stored in the order when the customer has none.
    QString MailRecipient() const;
    // The order's mail: to MailRecipient(), for the customer's name (the one in the order for a
    // customer not yet registered), of MailKind(), signed by the customer's seller.
    orders::OrderMail Mail() const;
};

struct LocalOrderSearch
{
    InvalidDate invalidDate = InvalidDate::None; // nothing was searched
    std::vector<LocalOrderRow> rows;             // newest order first
    double total() const;                        // sum of VALOR
};

// The orders of one status matching the filter. Acceptances of the server whose local mark was
// still pending are written first, so that the list shows every order as it stands.
LocalOrderSearch SearchLocalOrders(store::Database& db, const LocalOrderFilter& filter);

// True when the order has at least one line.
bool OrderHasLines(store::Database& db, qint64 orderId);

// What the history is searched by; blank criteria do not filter.
struct HistoryFilter
{
    QString seller;       // TB_HISTORICO_PEDIDOS.VENDEDOR, exact
    QString customerCode; // digits; compared as TB_CLIENTE keeps the code
    QString dateStart;    // DATA_HISTORICO, compared as a calendar date, "dd/mm/yyyy"
    QString dateEnd;
};

// One order of the history with its customer.
struct HistoryRow
{
    QString Pedido;
    QString Data;
    QString Faturado;
    double Valor = 0;
    QString Status;
    QString Codigo_Cliente;
    QString Nome_Cliente;
};

struct HistorySearch
{
    InvalidDate invalidDate = InvalidDate::None;
    std::vector<HistoryRow> rows; // by date
    double total() const;         // sum of Valor
};

HistorySearch SearchOrderHistory(store::Database& db, const HistoryFilter& filter);

// Every distinct seller of the history, sorted, after a blank first entry.
QStringList HistorySellers(store::Database& db);

// "Total: R$ 1.234,50 - 1 pedido" / "... - 3 pedidos"; empty without orders.
QString OrdersTotalText(double total, int orders);

// "Histórico de Pedidos": the rows as listed, with the total value and the number of orders.
reports::ReportDocument OrderHistoryReport(const std::vector<HistoryRow>& rows,
                                           const reports::FrameOptions& frame);

} // namespace queries
