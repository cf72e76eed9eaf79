#include "orders/OrderMail.h"

#include "orders/OrderStore.h"
#include "store/Database.h"

namespace orders {

QString OrderMailAttachment(std::int64_t orderId)
{
    return reports::EmailNumberText(orderId) + QStringLiteral(".PDF");
}

reports::EmailKind OrderMailKind(bool quotation, bool complement)
{
    using reports::EmailKind;
    return quotation ? EmailKind::Quotation : complement ? EmailKind::Complement : EmailKind::Order;
}

QString RecordSentOrderMail(store::Database& db, std::int64_t number, const QString& recipients,
                            const QDate& day)
{
    try {
        RecordOrderMailSent(db, number, recipients, day);
    } catch (const store::DbError& e) {
        return QStringLiteral("Email enviado, mas não foi possível registrar o envio no pedido: ") +
               e.message();
    }
    return {};
}

} // namespace orders
