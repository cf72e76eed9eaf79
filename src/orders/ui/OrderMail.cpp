/*
 * Turns one stored order into an e-mail. It first writes the order's PDF to the attachment file
 * named for the order. If that fails, it shows the error and stops. Otherwise it opens the e-mail
 * window with the order's recipients, customer name, kind and signature. The window gets a
 * callback that records the sent mail.
 */
#include "orders/ui/OrderMail.h"

#include "common/ui/MessageBox.h"
#include "orders/ui/ImprimePedido.h"
#include "reports/ui/TfrmEnvioEmail.h"

#include <QDate>
#include <QRect>
#include <QWidget>

void EnviaPedidoPorEmail(store::Database& db, const orders::OrderMail& mail, QWidget* from)
{
    const QString file = orders::OrderMailAttachment(mail.orderId);
    const TResultado pdf = ImprimePedido(db, mail.orderId, false, file, from);
    if (!pdf.Resultado) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na geração do PDF do pedido: ") + pdf.Mensagem,
                    DialogButton::Ok, from);
        return;
    }
    // The e-mail window is placed over the global rectangle `from` covers on screen; with no
    // `from` it gets an empty rectangle.
    const QRect over = from ? QRect(from->mapToGlobal(QPoint(0, 0)), from->size()) : QRect();
    AbreEnvioEmail(db, mail.recipients, file, mail.customerName, mail.kind, mail.signature, mail.orderId,
                   over, from, [&db, id = mail.orderId](const QString& recipients) {
                       return orders::RecordSentOrderMail(db, id, recipients, QDate::currentDate());
                   });
}
