#pragma once

#include "reports/EmailText.h"

#include <QString>
#include <cstdint>
#include <optional>

class QDate;
namespace store {
class Database;
}

namespace orders {

// The order's PDF attached to its mail, written in the PDF folder: "0000042.PDF".
QString OrderMailAttachment(std::int64_t orderId);
// The kind of an order's mail from its quotation and complement marks; a quotation wins.
reports::EmailKind OrderMailKind(bool quotation, bool complement);

// What an order's mail is made of, whichever window sends it.
struct OrderMail
{
    std::int64_t orderId = 0;
    QString recipients;
    QString customerName;
    reports::EmailKind kind = reports::EmailKind::Order;
    QString signature; // the seller's name under the text
};

// The mail of a stored order, as the order list makes it: to the customer's address and for its
// name (those kept in the order for a customer not yet registered), of the order's kind, signed
// `signature`. Nothing when there is no such order. Throws DbError.
std::optional<OrderMail> LoadOrderMail(store::Database& db, std::int64_t orderId, const QString& signature);

// Records a sent mail in its order (RecordOrderMailSent): the window and the command line both
// call this after a successful send. Returns the text to show when the record failed, else empty.
QString RecordSentOrderMail(store::Database& db, std::int64_t number, const QString& recipients,
                            const QDate& day);

} // namespace orders
