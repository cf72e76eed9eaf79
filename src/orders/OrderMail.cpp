/*
 * Builds the parts of an order's outgoing mail: the attachment name from the order number, the
 * mail kind from the quotation and complement marks, and the recipients and name read from the
 * order joined to its customer. After a send, RecordSentOrderMail writes the send into the order
 * and turns a database error there into text for the caller instead of an exception.
 */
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
    // The quotation test comes first, so an order marked both quotation and complement gets
    // Quotation; with both false it gets Order.
    return quotation ? EmailKind::Quotation : complement ? EmailKind::Complement : EmailKind::Order;
}

std::optional<OrderMail> LoadOrderMail(store::Database& db, std::int64_t orderId, const QString& signature)
{
    // The outer join keeps orders whose customer code matches no registered customer, so the
    // fallbacks below to the name and address stored in the order can apply.
    const store::Rows rows = db.select(
        QStringLiteral(
            "SELECT TB_PEDIDO.COTACAO, TB_PEDIDO.COMPLEMENTO, TB_PEDIDO.RAZAO AS RAZAO_NOVO_CLIENTE, "
            "TB_PEDIDO.EMAIL AS EMAIL_NOVO_CLIENTE, TB_CLIENTE.RAZAO, TB_CLIENTE.EMAIL FROM TB_PEDIDO "
            "LEFT OUTER JOIN TB_CLIENTE ON (TB_PEDIDO.CODIGOCLIENTE = TB_CLIENTE.CODIGO) "
            "WHERE TB_PEDIDO.IDPEDIDO = :ID"),
        {{QStringLiteral(":ID"), qint64(orderId)}});
    if (rows.isEmpty())
        return std::nullopt;
    const auto text = [&](const char* column) { return rows.text(0, QString::fromLatin1(column)); };
    OrderMail mail;
    mail.orderId = orderId;
    // Only a blank-after-trimming registered address falls back; a non-blank one is used
    // untrimmed.
    mail.recipients = text("EMAIL").trimmed().isEmpty() ? text("EMAIL_NOVO_CLIENTE") : text("EMAIL");
    mail.customerName = text("RAZAO").trimmed().isEmpty() ? text("RAZAO_NOVO_CLIENTE") : text("RAZAO");
    // Only an exact "S" after trimming counts as marked; any other value, lowercase included,
    // reads false.
    mail.kind = OrderMailKind(text("COTACAO").trimmed() == QLatin1String("S"),
                              text("COMPLEMENTO").trimmed() == QLatin1String("S"));
    mail.signature = signature;
    return mail;
}

QString RecordSentOrderMail(store::Database& db, std::int64_t number, const QString& recipients,
                            const QDate& day)
{
    // Only DbError is caught here; any other exception from the record reaches the caller.
    try {
        RecordOrderMailSent(db, number, recipients, day);
    } catch (const store::DbError& e) {
        return QStringLiteral("Email enviado, mas não foi possível registrar o envio no pedido: ") +
               e.message();
    }
    return {};
}

} // namespace orders
