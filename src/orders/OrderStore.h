#pragma once

#include "orders/LinePricing.h"
#include "orders/Order.h"

#include <QDate>
#include <optional>

namespace orders {

// Reads an order header; nothing when no row has that id.
std::optional<Order> LoadOrder(store::Database& db, qint64 id);

// Before any change of a stored order: nothing when it exists and is open; otherwise
// "Pedido não localizado." (error) or "Pedido não está mais em aberto. Novo Status: ..."
// (information), both marked orderGone. An open order whose send may have reached the server
// without an answer (held) is refused with kHeldOrderText (not gone: it stays on screen) unless
// the check is for sending it again, the only way to confirm it.
enum class HeldOrders
{
    Refused,
    Allowed,
};
inline constexpr const char* kHeldOrderText =
    "Este pedido foi enviado ao servidor e a resposta não chegou: ele pode já estar no servidor. "
    "Transmita-o novamente para confirmar; até lá ele não pode ser alterado, cancelado nem excluído.";
std::optional<Refusal> CheckOrderOpen(store::Database& db, qint64 id, HeldOrders held = HeldOrders::Refused);

// Whether an order is held: its send may have reached the server, no answer confirmed it.
bool IsOrderHeld(store::Database& db, qint64 id);

// What a header save asks of the cash-payment choice while "A vista?" is ticked: the user's saves
// need an entry; a repricing also takes the emptied choice (the order then has no cash discount,
// as after a drop below the entry's minimum value).
enum class CashChoice
{
    Required,
    MayBeEmpty,
};

// The header checks before a save: billing code, customer, cash discount, freight type.
std::optional<Refusal> ValidateHeader(const Order& order, const CustomerProfile& customer,
                                      CashChoice cash = CashChoice::Required);

// The customer of the header, as the order's lines are priced for it.
CustomerProfile LoadOrderCustomer(store::Database& db, const Order& order, const OrderSettings& settings);

// Saves the header in one transaction: validated, a stored order must still be open; a new order
// gets the engine's new row id in order.id. The customer code is written as TB_CLIENTE keeps it.
// A database error gives "Não foi possível gravar o pedido." with the engine's message.
std::optional<Refusal> SaveOrder(store::Database& db, Order& order, const OrderSettings& settings,
                                 const QDate& today, CashChoice cash = CashChoice::Required);

// Cancels an open order: ATIVO 'C', STATUS_PEDIDO "Cancelado", DATA_ALTERACAO today.
std::optional<Refusal> CancelOrder(store::Database& db, qint64 id, const QDate& today);

// Deletes an open order with its lines and branch quantities in one transaction.
std::optional<Refusal> DeleteOrder(store::Database& db, qint64 id);

// A new open order with the header of another one (any state) and its lines priced again from
// today's catalogue, keeping quantities, discounts and line numbers. A line whose product left
// the catalogue or has no price is left out and named in skippedProducts.
struct CopyResult
{
    std::optional<Refusal> refusal;
    qint64 id = 0;
    QStringList skippedProducts;
};
CopyResult CopyOrder(store::Database& db, qint64 sourceId, const OrderSettings& settings, const QDate& today);

// What the header decides for the pricing of its lines: billing code, promotion and state
// modes, the cash discount of the chosen TB_DESCONTO_AV row when the order is cash, the
// surcharge of the payment term (TB_PRAZO.ACRESCIMO) when it is not, and the customer's tax
// profile.
LinePricingContext PricingContextFor(store::Database& db, const Order& order, const CustomerProfile& customer,
                                     const OrderSettings& settings);

// Internal steps shared by the line operations; they run inside the caller's transaction.
namespace detail {
std::optional<Refusal> WriteHeader(store::Database& db, Order& order, const OrderSettings& settings,
                                   const QDate& today, CashChoice cash = CashChoice::Required);
}

// After an order's mail was sent: its recipients (the first 255 characters, as the column holds
// them) and the day as "dd/mm/yyyy" go into the order (EMAIL_ENVIADO, DATA_ENVIO). A mail number
// that is no order's (0 or below for a list, kBoletoEmailNumber for a boleto) changes nothing and
// gives false. Throws DbError.
bool RecordOrderMailSent(store::Database& db, qint64 number, const QString& recipients, const QDate& day);

} // namespace orders
