/*
 * Builds the subject and HTML body of the program's outgoing mails. ComposeEmail picks one of
 * three texts from the number: the boleto marker, a positive order, quotation or complement
 * number, or zero and below for the promotions list. EmailGreeting supplies the time-of-day
 * greeting and EmailNumberText the padded number. Every branch's body is then closed with the
 * signature and company name.
 */
#include "reports/EmailText.h"

namespace reports {

QString EmailNumberText(std::int64_t number)
{
    // Pads on the left with zeros to seven characters and never cuts a longer number: 42 gives
    // "0000042", 12345678 stays "12345678".
    return QString::number(number).rightJustified(7, u'0');
}

QString EmailGreeting(const QTime& now)
{
    const int hour = now.hour();
    // Hours 0 to 6 and 18 to 23 fall through to "Boa noite.", as does an invalid time, whose
    // hour() is -1.
    if (hour >= 7 && hour <= 11)
        return QStringLiteral("Bom dia.");
    if (hour >= 12 && hour <= 17)
        return QStringLiteral("Boa tarde.");
    return QStringLiteral("Boa noite.");
}

EmailText ComposeEmail(EmailKind kind, std::int64_t number, const QString& customerName,
                       const QString& signature, const QString& companyName, const QTime& now)
{
    const QString head = QStringLiteral("<html><head>  <meta content=\"text/html; charset=ISO-8859-1\" "
                                        "http-equiv=\"content-type\">  <title>");
    const QString greeting = EmailGreeting(now);
    EmailText mail;
    // Tested before number > 0 because the boleto marker is itself positive and would otherwise be
    // written as an order number.
    if (number == kBoletoEmailNumber) {
        mail.subject = QStringLiteral("Segunda via de boleto");
        mail.body = head + QStringLiteral("Segunda via de boleto</title></head><body>") + greeting +
                    QStringLiteral("<br>Segue em anexo segunda via de boleto.<br>Aguardamos o retorno.<br>");
    } else if (number > 0) {
        QString titleHtml;
        QString ours;
        switch (kind) {
        case EmailKind::Quotation:
            mail.subject = QStringLiteral("Cotação de vendas");
            // The subject keeps the accents as characters while the HTML title uses entities; the
            // other two kinds reuse the subject as title since it has no accents.
            titleHtml = QStringLiteral("Cota&ccedil;&atilde;o de vendas");
            ours = QStringLiteral("nossa cota&ccedil;&atilde;o de vendas ");
            break;
        case EmailKind::Complement:
            mail.subject = QStringLiteral("Complemento de vendas");
            titleHtml = mail.subject;
            ours = QStringLiteral("nosso complemento de vendas ");
            break;
        // Order and any other kind value get the order texts.
        default:
            mail.subject = QStringLiteral("Pedido de vendas");
            titleHtml = mail.subject;
            ours = QStringLiteral("nosso pedido de vendas ");
            break;
        }
        mail.body = head + titleHtml + QStringLiteral("</title></head><body>") + greeting +
                    QStringLiteral("<br>Segue anexo ") + ours + QStringLiteral(" n&uacute;mero ") +
                    EmailNumberText(number) + QStringLiteral(".<br>Aguardamos o retorno.<br>") +
                    customerName + QStringLiteral(".<br>");
    } else {
        mail.subject = QStringLiteral("Promoção");
        mail.body =
            head + QStringLiteral("Rela&ccedil;&atilde;o de Promo&ccedil;&atilde;o</title></head><body>") +
            greeting +
            QStringLiteral(
                "<br>Segue anexo nossa listagem de promo&ccedil;&otilde;es.<br>Aguardamos o retorno.<br>");
    }
    // Appended after every branch, so all three mails end with signature and company; only the
    // numbered branch also names the customer.
    mail.body += signature + QStringLiteral(".<br>") + companyName + QStringLiteral(".</body></html>");
    return mail;
}

} // namespace reports
