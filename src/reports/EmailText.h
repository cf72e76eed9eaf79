#pragma once

#include <QString>
#include <QTime>
#include <cstdint>

namespace reports {

// The number that marks a boleto's second copy among the e-mail kinds.
inline constexpr std::int64_t kBoletoEmailNumber = 999999999999;

// What the mail is about, for the subject and the body.
enum class EmailKind
{
    Order = 0,
    Quotation = 1,
    Complement = 2,
};

// The number of an order, quotation or complement as its mail writes it: "0000042".
QString EmailNumberText(std::int64_t number);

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

} // namespace reports
