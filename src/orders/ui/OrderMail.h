#pragma once

#include "orders/OrderMail.h"

class QWidget;
namespace store {
class Database;
}

// The mail of one stored order, the same from the order window and from the order list: the
// order's PDF written as OrderMailAttachment() in the PDF folder (a document that failed is never
// sent: "Erro na geração do PDF do pedido: ..."), then the e-mail window with the order's text,
// centred over `from`; a sent mail is recorded in the order.
void EnviaPedidoPorEmail(store::Database& db, const orders::OrderMail& mail, QWidget* from);
