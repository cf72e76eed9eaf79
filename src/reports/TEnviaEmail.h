#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

class BackgroundTask;
class QObject;
namespace store {
class Database;
}

namespace reports {

// Sending the program's e-mails (orders, boletos, lists) through the company's SMTP server.
//
//   SmtpSettings smtp = ReadSmtpSettings(db, App().SettingsPath());
//   EmailMessage message = ...;             // subject, HTML body, recipients, attachment
//   EmailResult result = SendEmail(smtp, message);   // blocking: call it on a worker (TEnviaEmail)

// The SMTP settings of the company row (TB_EMPRESA) and the user's own address.
struct SmtpSettings
{
    QString host;               // SMTP
    int port = 0;               // PORTA; 0: the protocol's own port
    QString user;               // USUARIO
    QString password;           // SENHA, deciphered
    bool authenticate = false;  // AUTENTICACAO = 'S'
    QString authenticationType; // AUTHENTICATIONTYPE: "satDefault", "satSASL" or none
    bool secure = false;        // SSL = 'S'
    QString tlsMode;            // USETLS: "utUseImplicitTLS" selects TLS from the first byte
    QString senderAddress;      // EMAIL: sender, read receipt and blind copy
    QString senderName;         // RAZAO
    QString userAddress;        // TB_USUARIO.EMAIL: copy and reply-to
    QString caFile;             // certificate authorities for a company server with its own certificate
    int connectTimeoutSeconds = 30;
    // How long one step waits for the server's reply. The reply to the end of the message may come
    // late (a server scans a mail before it answers), so the bound is generous.
    int replyTimeoutSeconds = 240;

    bool implicitTls() const { return secure && tlsMode.trimmed() == QLatin1String("utUseImplicitTLS"); }
    // Whether the login is sent: authentication asked for with a known method.
    bool logsIn() const;
};

// Section and key of the settings file naming the certificate authorities file.
inline constexpr const char* kEmailSettingsSection = "EMAIL";
inline constexpr const char* kCaFileKey = "CERTIFICADO_CA";

// Reads the company row and the user's address from the database, and the CA file from the settings
// file (empty path: none). Missing rows give empty settings (the send then fails to connect).
SmtpSettings ReadSmtpSettings(store::Database& db, const QString& settingsFile = {});

struct EmailMessage
{
    QString subject;
    QString htmlBody;
    QStringList recipients;
    QString attachmentPath; // empty: no attachment
};

// The recipients typed in one field: separated by commas or semicolons, blanks trimmed.
QStringList SplitRecipients(const QString& field);

// One address as it goes to the server: the address of "Nome <endereço>", an accented domain in
// its ASCII form. Empty when the text is no address (blanks inside, a trailing dot, no domain...).
// A local part with letters outside ASCII is kept: only a server that offers SMTPUTF8 takes it.
QString NormalizeAddress(const QString& text);

// "Endereço de e-mail inválido: " + the address as typed.
QString InvalidAddressText(const QString& address);

// The recipients of one field checked before anything is sent: every address normalised, or the
// first piece that is no address.
struct RecipientCheck
{
    QStringList addresses;
    QString invalid; // as typed; empty when every piece is an address
};
RecipientCheck CheckRecipients(const QString& field);

// What one send came to. connected: the server took the connection (and the login);
// sent: the message was accepted. `error` is the Portuguese text of the failed step: which step,
// the server's own reply line and whether the refusal is temporary or permanent.
struct EmailResult
{
    bool built = true; // false: the message could not be made (attachment unreadable, no recipient)
    bool connected = false;
    bool sent = false;
    // The whole message went out but the server never confirmed it: it may have been delivered.
    bool unconfirmed = false;
    QString invalidAddress; // an address refused before anything was sent (error says so)
    QString serverReply;    // the reply line of the step that failed, when the server gave one
    QString error;
};

// Connects, logs in, sends and disconnects. Never throws.
//  - SSL not 'S': plain SMTP. SSL 'S': implicit TLS (smtps) for "utUseImplicitTLS", otherwise
//    STARTTLS is required: a server that does not offer it is a connection failure.
//  - TLS 1.2 at least, certificates always verified (caFile added when set).
//  - HTML in quoted-printable, attachment in base64, texts in ISO-8859-1 as labelled; a
//    Message-ID, and a long subject folded into encoded words.
//  - A message whose attachment cannot be read, or with an address that is none, is not sent;
//    neither is one larger than the SIZE the server advertises.
//  - One refused recipient stops the whole mail.
EmailResult SendEmail(const SmtpSettings& settings, const EmailMessage& message);

// What the representative is told of a send that failed, one text per message box, the same in
// the e-mail window and on the command line: "Erro ao enviar o e-mail: " + error + "." once the
// server took the connection; the connection step's text followed by the advice to try later
// when it did not; the error alone for an invalid address; the build error otherwise.
QStringList SendFailureMessages(const EmailResult& result);

// The sending worker: SendEmail on a background task (common/BackgroundTask.h). `finished` runs
// on the owner's thread with the result; never once the owner is gone.
class TEnviaEmail
{
public:
    static BackgroundTask* Start(QObject* owner, SmtpSettings settings, EmailMessage message,
                                 std::function<void(const EmailResult& result)> finished);
};

} // namespace reports
