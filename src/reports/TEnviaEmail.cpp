#include "reports/TEnviaEmail.h"

#include "common/BackgroundTask.h"
#include "common/CurlEasy.h"
#include "common/ProgramSettings.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace reports {

namespace {

struct SlistDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct MimeDeleter
{
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};
using Mime = std::unique_ptr<curl_mime, MimeDeleter>;

void append(Slist& list, const QByteArray& line)
{
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

bool isLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

// A header text as RFC 2047 encoded words when it is not plain ASCII: ISO-8859-1 (the message's
// character set) whenever the text fits in it.
QByteArray encodedHeaderText(const QString& text)
{
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            ascii = false;
    if (ascii)
        return text.toLatin1();
    if (!isLatin1(text))
        return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
    QByteArray encoded = "=?ISO-8859-1?Q?";
    for (char byte : text.toLatin1()) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == ' ')
            encoded += '_';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            encoded += char(c);
        else
            encoded += '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
    }
    return encoded + "?=";
}

// The HTML in ISO-8859-1 bytes; a character outside it becomes a numeric character reference.
QByteArray latin1Html(const QString& html)
{
    QByteArray bytes;
    bytes.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        const char32_t code = html[i].isHighSurrogate() && i + 1 < html.size()
                                  ? QChar::surrogateToUcs4(html[i], html[i + 1])
                                  : html[i].unicode();
        if (code > 0xffff)
            ++i;
        if (code <= 0xff)
            bytes += char(code);
        else
            bytes += "&#" + QByteArray::number(uint(code)) + ';';
    }
    return bytes;
}

QByteArray address(const QString& mailbox)
{
    return '<' + mailbox.trimmed().toUtf8() + '>';
}

QByteArray mailboxHeader(const QString& name, const QString& mailbox)
{
    if (name.trimmed().isEmpty())
        return address(mailbox);
    QString plain = name.trimmed();
    if (!isLatin1(plain) || plain.contains(QRegularExpression("[^\\x20-\\x7e]")))
        return encodedHeaderText(plain) + ' ' + address(mailbox);
    plain.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + plain.toLatin1() + "\" " + address(mailbox);
}

QByteArray attachmentType(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("png"))
        return "image/png";
    return "application/octet-stream";
}

// Notes whether the envelope (MAIL FROM) was started: a failure before it is a connection failure.
int watchCommands(CURL*, curl_infotype type, char* data, size_t size, void* flag)
{
    if (type == CURLINFO_HEADER_OUT && size >= 9 && qstrnicmp(data, "MAIL FROM", 9) == 0)
        *static_cast<bool*>(flag) = true;
    return 0;
}

QString connectionFailureText(CURLcode code, const QString& detail)
{
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Não foi possível autenticar-se ao servidor.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O certificado do servidor de e-mail não pôde ser verificado (%1). Confira o "
                              "nome do servidor ou informe o certificado da empresa.")
            .arg(detail);
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor de e-mail não ofereceu conexão segura (STARTTLS); a mensagem não "
                              "foi enviada sem criptografia.");
    default:
        return QStringLiteral("Não foi possível conectar-se ao servidor.");
    }
}

} // namespace

bool SmtpSettings::logsIn() const
{
    const QString type = authenticationType.trimmed();
    return authenticate && (type == QLatin1String("satDefault") || type == QLatin1String("satSASL"));
}

SmtpSettings ReadSmtpSettings(store::Database& db, const QString& settingsFile)
{
    SmtpSettings s;
    if (const std::optional<store::CompanySettings> company = store::ReadCompanySettings(db)) {
        s.host = company->SmtpHost;
        s.port = company->SmtpPort;
        s.user = company->SmtpUser;
        s.password = DecryptText(company->SmtpPasswordCipher);
        s.authenticate = company->SmtpAuthenticate;
        s.authenticationType = company->SmtpAuthenticationType;
        s.secure = company->SmtpSsl;
        s.tlsMode = company->SmtpTlsMode;
        s.senderAddress = company->Email.trimmed();
        s.senderName = company->Name.trimmed();
    }
    s.userAddress = store::ReadUserRow(db).email.trimmed();
    if (!settingsFile.isEmpty())
        s.caFile = ProgramSettings(settingsFile).mailCaFile();
    return s;
}

QStringList SplitRecipients(const QString& field)
{
    QStringList result;
    for (const QString& part : field.split(QRegularExpression("[,;]")))
        if (!part.trimmed().isEmpty())
            result << part.trimmed();
    return result;
}

EmailResult SendEmail(const SmtpSettings& settings, const EmailMessage& message)
{
    EmailResult result;
    QByteArray attachment;
    QString attachmentName;
    if (!message.attachmentPath.isEmpty()) {
        QFile file(message.attachmentPath);
        attachmentName = QFileInfo(file).fileName();
        if (file.open(QIODevice::ReadOnly))
            attachment = file.readAll();
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            result.built = false;
            result.error =
                QStringLiteral("Não foi possível ler o anexo %1: %2").arg(attachmentName, file.errorString());
            return result;
        }
    }
    const QStringList recipients = message.recipients;
    if (recipients.isEmpty()) {
        result.built = false;
        result.error = QStringLiteral("Nenhum destinatário informado.");
        return result;
    }

    CurlEasy handle = NewCurlEasy();
    if (!handle) {
        result.error = QStringLiteral("Não foi possível conectar-se ao servidor.");
        return result;
    }
    CURL* curl = handle.get();
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_SMTP | CURLPROTO_SMTPS));
#endif
    QString host = settings.host;
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    QByteArray url = (settings.implicitTls() ? "smtps://" : "smtp://") + host.toUtf8();
    if (settings.port > 0)
        url += ':' + QByteArray::number(settings.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeoutSeconds));
    // A floor of 10 bytes/s averaged over 2 minutes (a mail server that stops answering), and one
    // hour in all: a message with a 10 MB attachment goes over a link of 5 kB/s in some 35 minutes.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 10L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 120L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3600L);

    // Security: asked for means required, never quietly dropped.
    if (settings.secure && !settings.implicitTls())
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = settings.caFile.trimmed().toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (settings.logsIn()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        if (settings.authenticationType.trimmed() == QLatin1String("satSASL"))
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const QByteArray from = address(settings.senderAddress);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    Slist envelope;
    for (const QString& r : recipients)
        append(envelope, address(r));
    if (!settings.userAddress.isEmpty())
        append(envelope, address(settings.userAddress));
    if (!settings.senderAddress.isEmpty())
        append(envelope, address(settings.senderAddress)); // blind copy: in the envelope only
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.get());

    Slist headers;
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    append(headers, "From: " + mailboxHeader(settings.senderName, settings.senderAddress));
    QByteArrayList to;
    for (const QString& r : recipients)
        to << address(r);
    append(headers, "To: " + to.join(", "));
    if (!settings.userAddress.isEmpty()) {
        append(headers, "Cc: " + address(settings.userAddress));
        append(headers, "Reply-To: " + address(settings.userAddress));
    }
    append(headers, "Subject: " + encodedHeaderText(message.subject));
    if (!settings.senderAddress.isEmpty())
        append(headers, "Disposition-Notification-To: " + address(settings.senderAddress));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    Mime mime(curl_mime_init(curl));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray html = latin1Html(message.htmlBody);
    curl_mime_data(text, html.constData(), size_t(html.size()));
    curl_mime_type(text, "text/html; charset=ISO-8859-1");
    curl_mime_encoder(text, "quoted-printable");
    curl_mime_headers(text, curl_slist_append(nullptr, "Content-Disposition: inline"), 1);
    if (!message.attachmentPath.isEmpty()) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        curl_mime_data(file, attachment.constData(), size_t(attachment.size()));
        curl_mime_filename(file, attachmentName.toUtf8().constData());
        curl_mime_type(file, attachmentType(attachmentName).constData());
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());

    bool envelopeStarted = false;
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchCommands);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &envelopeStarted);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    const QString detail =
        errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_OK) {
        result.connected = true;
        result.sent = true;
    } else if (envelopeStarted && code != CURLE_LOGIN_DENIED) {
        result.connected = true;
        result.error = detail;
    } else {
        result.error = connectionFailureText(code, detail);
    }
    return result;
}

BackgroundTask* TEnviaEmail::Start(QObject* owner, SmtpSettings settings, EmailMessage message,
                                   std::function<void(const EmailResult& result)> finished)
{
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), message = std::move(message)](TaskControl&) {
            return SendEmail(settings, message);
        },
        [finished = std::move(finished)](TaskOutcome<EmailResult> outcome) {
            // SendEmail does not throw; anything else that ends the job is told as a failed send.
            EmailResult result = outcome.value.value_or(EmailResult());
            if (!outcome.value)
                result.error = outcome.error;
            if (finished)
                finished(result);
        });
}

} // namespace reports
