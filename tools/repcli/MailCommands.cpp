/*
 * Registers the mail command, which sends one message with the SMTP settings read from the
 * folder's database and settings file. A message is either free-standing, with --to and --subject,
 * or for an order, with --order. Options, the database file and any attachment are checked first.
 * The database opens read-write only for an order, because the sent mail is recorded in it
 * afterwards. For an order, recipients, subject and body default to the order's, and without
 * --attach its PDF is written to the PDF folder.
 */
#include "Command.h"
#include "OrderPdfCommand.h"
#include "common/AppContext.h"
#include "orders/OrderDocument.h"
#include "orders/OrderMail.h"
#include "reports/EmailText.h"
#include "reports/TEnviaEmail.h"
#include "store/CompanyContext.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

using namespace reports;

namespace {

const char* const kMailUsage =
    "  repcli mail --app-dir PASTA --to ENDERECOS --subject ASSUNTO [--attach ARQUIVO] [--body HTML]\n"
    "  repcli mail --app-dir PASTA --order ID [--to ENDERECOS] [--subject ASSUNTO] [--attach ARQUIVO]\n"
    "    [--verbose: a conversa com o servidor numa falha]\n"
    "    (saída 0: enviado; 1: não enviado; 2: uso; 3: o servidor não confirmou, o e-mail pode ter sido "
    "entregue)";

// The exit code for a send the server did not confirm is kept apart from 1, because the mail may
// still have been delivered.
constexpr int kUnconfirmedExit = 3;

// Sends one mail with the company's SMTP settings of the folder, as the e-mail window does. With
// --order the mail is the order's, as the order windows send it: its text, its PDF written in the
// PDF folder, and the mail recorded in the order once sent.
int runMail(const QStringList& args)
{
    const repcli::Options options(args);
    // The server's side of a failed send goes to the log; here only with --verbose.
    if (!options.has("verbose"))
        QLoggingCategory::setFilterRules(QStringLiteral("rep.reports.mail.warning=false"));
    const QString appDir = options.value("app-dir");
    bool orderOk = false;
    const qint64 orderId = options.value("order").toLongLong(&orderOk);
    // An absent --order is ignored. A present one must be a positive integer, so --order 0 or
    // --order abc is a usage error.
    if (options.has("order") && (!orderOk || orderId <= 0))
        return repcli::usageError(QString("--order: informe o número do pedido\nuso:\n%1").arg(kMailUsage));
    // Without --order, both a non-blank --to and a --subject are required; with it, both are
    // optional.
    if (appDir.isEmpty() ||
        (!options.has("order") && (options.value("to").trimmed().isEmpty() || !options.has("subject"))) ||
        !options.positional().isEmpty())
        return repcli::usageError(QString("uso:\n%1").arg(kMailUsage));
    const QString database = QDir(appDir).filePath(kDatabaseFileName);
    if (!QFileInfo(database).isFile())
        return repcli::usageError(QString("arquivo não encontrado: %1").arg(database));
    QString attachment = options.value("attach");
    if (!attachment.isEmpty() && !QFileInfo(attachment).isFile())
        return repcli::usageError(QString("Arquivo %1 não foi localizado.").arg(attachment));

    store::Database db =
        store::Database::open(database, options.has("order") ? store::Database::OpenMode::ReadWrite
                                                             : store::Database::OpenMode::ReadOnly);
    const SmtpSettings settings = ReadSmtpSettings(db, QDir(appDir).filePath(kSettingsFileName));
    const QString signature = store::ReadUserRow(db).name;
    QString to = options.value("to");
    // A plain order-kind text with no number or customer is the default, replaced below when
    // --order is given. --subject and --body override either text.
    EmailText text = ComposeEmail(EmailKind::Order, 0, {}, signature, settings.senderName);
    if (options.has("order")) {
        const std::optional<orders::OrderMail> order = orders::LoadOrderMail(db, orderId, signature);
        if (!order) {
            repcli::err() << "Pedido não foi localizado!" << Qt::endl;
            return 1;
        }
        if (to.trimmed().isEmpty())
            to = order->recipients;
        text = ComposeEmail(order->kind, orderId, order->customerName, signature, settings.senderName);
        if (attachment.isEmpty()) {
            AppContext context;
            LoadCompanyContext(db, context);
            const QString pdfDir = QDir(appDir).filePath(kPdfFolder);
            // The PDF folder is created first, so WriteOrderPdf has somewhere to write the
            // attachment.
            QDir().mkpath(pdfDir);
            attachment = QDir(pdfDir).filePath(orders::OrderMailAttachment(orderId));
            const TResultado pdf = WriteOrderPdf(db, orderId, context.OrderLayout,
                                                 reports::ReportCompany::FromApp(context), attachment);
            if (!pdf.Resultado) {
                repcli::err() << "Erro na geração do PDF do pedido: " << pdf.Mensagem << Qt::endl;
                return 1;
            }
        }
    }
    // Recipients are checked only after the order's defaults are applied. An order with no stored
    // recipients and no --to therefore fails here with the request for a recipient.
    const RecipientCheck recipients = CheckRecipients(to);
    if (!recipients.invalid.isEmpty() || recipients.addresses.isEmpty()) {
        repcli::err() << (recipients.invalid.isEmpty() ? QString("Informe o destinatário do e-mail.")
                                                       : InvalidAddressText(recipients.invalid))
                      << Qt::endl;
        return 1;
    }
    EmailMessage message;
    message.subject = options.has("subject") ? options.value("subject") : text.subject;
    message.htmlBody = options.has("body") ? options.value("body") : text.body;
    message.recipients = recipients.addresses;
    message.attachmentPath = attachment;
    const EmailResult result = SendEmail(settings, message);
    if (!result.sent) {
        repcli::err() << SendFailureMessages(result).join('\n') << Qt::endl;
        // Exit code 3 when the server left the send unconfirmed, 1 for any other failure.
        return result.unconfirmed ? kUnconfirmedExit : 1;
    }
    if (options.has("order")) {
        // The mail is recorded only after a confirmed send, with the addresses lower-cased and
        // today's date. A refusal still exits 1, even though the mail went out.
        const QString refusal = orders::RecordSentOrderMail(db, orderId, to.toLower(), QDate::currentDate());
        if (!refusal.isEmpty()) {
            repcli::err() << refusal << Qt::endl;
            return 1;
        }
    }
    repcli::out() << "Email enviado com sucesso." << Qt::endl;
    return 0;
}

// The order's PDF is laid out with the system's fonts.
const repcli::Registration mail{{"mail", kMailUsage, runMail, {"*"}}};

} // namespace
