#include "Command.h"
#include "common/AppContext.h"
#include "reports/EmailText.h"
#include "reports/TEnviaEmail.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>

using namespace reports;

namespace {

const char* const kMailUsage =
    "  repcli mail --app-dir PASTA --to ENDERECOS --subject ASSUNTO [--attach ARQUIVO] [--body HTML]";

// Sends one mail with the company's SMTP settings of the folder, as the e-mail window does.
int runMail(const QStringList& args)
{
    const repcli::Options options(args);
    const QString appDir = options.value("app-dir");
    const QString to = options.value("to");
    if (appDir.isEmpty() || to.trimmed().isEmpty() || !options.has("subject") ||
        !options.positional().isEmpty())
        return repcli::usageError(QString("uso:\n%1").arg(kMailUsage));
    const QString database = QDir(appDir).filePath(kDatabaseFileName);
    if (!QFileInfo(database).isFile())
        return repcli::usageError(QString("arquivo não encontrado: %1").arg(database));
    const QString attachment = options.value("attach");
    if (!attachment.isEmpty() && !QFileInfo(attachment).isFile())
        return repcli::usageError(QString("Arquivo %1 não foi localizado.").arg(attachment));

    SmtpSettings settings;
    EmailMessage message;
    try {
        store::Database db = store::Database::open(database, store::Database::OpenMode::ReadOnly);
        settings = ReadSmtpSettings(db, QDir(appDir).filePath(kSettingsFileName));
        const QString signature = store::ReadUserRow(db).name;
        message.htmlBody = options.has("body")
                               ? options.value("body")
                               : ComposeEmail(EmailKind::Order, 0, {}, signature, settings.senderName).body;
    } catch (const store::DbError& e) {
        repcli::err() << "repcli: " << e.message() << Qt::endl;
        return 1;
    }
    message.subject = options.value("subject");
    message.recipients = SplitRecipients(to);
    message.attachmentPath = attachment;
    const EmailResult result = SendEmail(settings, message);
    if (!result.sent) {
        repcli::err() << (result.connected ? QString("Erro ao enviar o e-mail: %1.").arg(result.error)
                                           : result.error)
                      << Qt::endl;
        return 1;
    }
    repcli::out() << "Email enviado com sucesso." << Qt::endl;
    return 0;
}

const repcli::Registration mail{{"mail", kMailUsage, runMail}};

} // namespace
