#pragma once

#include <QString>
#include <QTime>
#include <cstdint>

// The number that marks a boleto's second copy among the e-mail kinds.
inline constexpr std::int64_t kBoletoEmailNumber = 999999999999;

// What the mail is about, for the subject and the body.
enum class EmailKind
{
    Order = 0,
    Quotation = 1,
    Complement = 2,
};

// The 7-digit number of an order in its mail's body and its attachment ("0000042").
QString OrderMailNumber(std::int64_t orderId);
// The order's PDF attached to its mail, written in the PDF folder: "0000042.PDF".
QString OrderMailAttachment(std::int64_t orderId);
// The kind of an order's mail from its quotation and complement marks; a quotation wins.
EmailKind OrderMailKind(bool quotation, bool complement);

// What an order's mail is made of, whichever window sends it.
struct OrderMail
{
    std::int64_t orderId = 0;
    QString recipients;
    QString customerName;
    EmailKind kind = EmailKind::Order;
    QString signature; // the seller's name under the text
};

struct EmailText
{
    QString subject; // plain text, accents as characters
    QString body;    // HTML
};

// "Bom dia." from 7 to 11 o'clock, "Boa tarde." from 12 to 17, "Boa noite." otherwise.
QString EmailGreeting(const QTime& now);

// Subject and HTML body of the program's mails: a boleto (kBoletoEmailNumber), an order, quotation
// or complement (number above 0) or a list (0 or below), signed with `signature` and the company.
EmailText ComposeEmail(EmailKind kind, std::int64_t number, const QString& customerName,
                       const QString& signature, const QString& companyName,
                       const QTime& now = QTime::currentTime());
