/*
 * Sends a report by e-mail over SMTP through libcurl and turns any failure into a message for the
 * user. Settings come from the company row, the user row and the optional program settings file.
 * Every address is normalised and checked before any connection is made. SendEmail then builds the
 * envelope, the headers and a MIME body: HTML in ISO-8859-1 as quoted-printable, plus an optional
 * base64 attachment. It runs a single transfer while a Conversation, shared with the debug,
 * progress and socket callbacks, follows the SMTP dialogue. This lets the code stop before the
 * message goes out when SIZE or SMTPUTF8 rules it out, close a silent connection after the
 * message, and say afterwards which step failed.
 */
#include "reports/TEnviaEmail.h"

#include "common/BackgroundTask.h"
#include "common/CurlEasy.h"
#include "common/ProgramSettings.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <QUuid>
#include <memory>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

Q_LOGGING_CATEGORY(lcMail, "rep.reports.mail")

namespace reports {

namespace {

struct SlistDeleter
{
    // Frees the whole list, so the envelope and header lists are released on every return path.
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
    // On success libcurl returns the list's head. For a non-empty list this is the pointer the
    // unique_ptr already holds, so it is released first; otherwise reset would free the list it
    // still uses. On failure nothing changes.
    curl_slist* grown = curl_slist_append(list.get(), line.constData());
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

bool isLatin1(const QString& text)
{
    // Each UTF-16 unit is checked. Surrogates are above 0xFF, so text with characters outside the
    // BMP goes to the UTF-8 branch of headerText.
    for (QChar c : text)
        if (c.unicode() > 0xff)
            return false;
    return true;
}

bool isPrintableAscii(const QString& text)
{
    // Tabs and other control characters also fail this check, which forces encoding.
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// RFC 2047 limits: an encoded word has at most 75 characters and a line holding encoded words at
// most 76, the header's name included on the first line.
constexpr int kEncodedWordMax = 75;
constexpr int kEncodedLineMax = 76;

// A header value as it goes on the wire after "Name: " (`used` characters): plain when it is
// printable ASCII that fits on the line, else encoded words (ISO-8859-1, the message's character
// set, whenever the text fits in it; UTF-8 otherwise), folded onto continuation lines.
QByteArray headerText(const QString& text, int used)
{
    // Plain text is used only when it is printable ASCII and the whole line stays within 78
    // characters. For example, after "Subject: " (used 9), a subject of 69 characters is still
    // plain.
    if (isPrintableAscii(text) && used + text.size() <= kEncodedLineMax + 2)
        return text.toLatin1();
    QByteArrayList words;
    // The first word shares its line with the header name. With used 9, it gets min(75, 67) = 67
    // characters; each later word is on its own continuation line and gets 75.
    int room = std::min(kEncodedWordMax, kEncodedLineMax - used);
    if (isLatin1(text)) {
        const QByteArray head = "=?ISO-8859-1?Q?";
        QByteArray word;
        for (char byte : text.toLatin1()) {
            const auto c = static_cast<unsigned char>(byte);
            QByteArray piece;
            // Q encoding: a space becomes "_", letters and digits stay as they are, and every
            // other byte becomes "=" plus two upper-case hex digits. For example, "ç" becomes
            // "=E7".
            if (c == ' ')
                piece = "_";
            else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
                piece = QByteArray(1, char(c));
            else
                piece = '=' + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
            // The 2 is for the closing "?=". A piece is never split, so an "=E7" always stays in
            // one word.
            if (head.size() + word.size() + piece.size() + 2 > room) {
                words << head + word + "?=";
                word.clear();
                room = kEncodedWordMax;
            }
            word += piece;
        }
        words << head + word + "?=";
    } else {
        // Base64 of whole characters: a word never splits the bytes of one character.
        const QByteArray head = "=?UTF-8?B?";
        QByteArray chunk;
        // Base64 length rounded up to whole groups of 4; for example, 4 bytes take 8 characters.
        const auto encodedSize = [](qsizetype bytes) { return (bytes + 2) / 3 * 4; };
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A surrogate pair is taken as one character, so its four UTF-8 bytes always stay
            // inside one encoded word.
            qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QByteArray character = text.mid(i, length).toUtf8();
            i += length - 1;
            // The size check comes before the character is added, so a word is closed before it
            // would exceed room.
            if (head.size() + encodedSize(chunk.size() + character.size()) + 2 > room) {
                words << head + chunk.toBase64() + "?=";
                chunk.clear();
                room = kEncodedWordMax;
            }
            chunk += character;
        }
        words << head + chunk.toBase64() + "?=";
    }
    // CRLF followed by a space folds the header: each later word starts a continuation line.
    return words.join("\r\n ");
}

// The HTML in ISO-8859-1 bytes; a character outside it becomes a numeric character reference.
QByteArray latin1Html(const QString& html)
{
    QByteArray bytes;
    bytes.reserve(html.size());
    for (qsizetype i = 0; i < html.size(); ++i) {
        // Surrogate pairs are combined into one code point, and i skips the low half. A lone high
        // surrogate at the end is treated as its own unit.
        const char32_t code = html[i].isHighSurrogate() && i + 1 < html.size()
                                  ? QChar::surrogateToUcs4(html[i], html[i + 1])
                                  : html[i].unicode();
        if (code > 0xffff)
            ++i;
        // Bytes up to 0xFF go out as they are. Anything else becomes a reference; for example, "€"
        // becomes "&#8364;".
        if (code <= 0xff)
            bytes += char(code);
        else
            bytes += "&#" + QByteArray::number(uint(code)) + ';';
    }
    return bytes;
}

QByteArray angleAddress(const QString& mailbox)
{
    return '<' + mailbox.toUtf8() + '>';
}

QByteArray mailboxHeader(const QString& name, const QString& mailbox, int used)
{
    // A blank name gives a bare "<address>".
    if (name.trimmed().isEmpty())
        return angleAddress(mailbox);
    QString plain = name.trimmed();
    // A name that is not printable ASCII goes out as encoded words. `used` counts the header name
    // that precedes it on the line.
    if (!isPrintableAscii(plain))
        return headerText(plain, used) + ' ' + angleAddress(mailbox);
    plain.replace('\\', QLatin1String("\\\\")).replace('"', QLatin1String("\\\""));
    return '"' + plain.toLatin1() + "\" " + angleAddress(mailbox);
}

QByteArray attachmentType(const QString& fileName)
{
    // The suffix is compared case-insensitively. An unknown suffix is sent as a generic byte
    // stream.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("png"))
        return "image/png";
    return "application/octet-stream";
}

// The size of bytes once encoded, soft line breaks and line ends included: what the SIZE the server
// advertises is compared with.
qint64 base64Size(qint64 bytes)
{
    // Base64 takes 4 characters per 3 bytes, plus CRLF for each line of up to 76 characters. For
    // example, 1,000,000 bytes give 1,333,336 characters in 17,544 lines, so 1,368,424 in all.
    const qint64 encoded = (bytes + 2) / 3 * 4;
    return encoded + (encoded + 75) / 76 * 2;
}

qint64 quotedPrintableSize(const QByteArray& bytes)
{
    qint64 encoded = 0;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        // Printable characters other than "=", and spaces, take 1 character; every other byte
        // takes 3. Each 73 characters are then counted with a 3-character soft break, so 146
        // encoded characters count as 152.
        encoded += (c >= 33 && c <= 126 && c != '=') || c == ' ' ? 1 : 3;
    }
    return encoded + (encoded + 72) / 73 * 3;
}

bool hasNonAsciiLocalPart(const QString& address)
{
    // The local part is everything before the last "@". Any character above 0x7F in it needs the
    // server's SMTPUTF8.
    const QString local = address.left(address.lastIndexOf('@'));
    return std::any_of(local.begin(), local.end(), [](QChar c) { return c.unicode() > 0x7f; });
}

// What the conversation with the server came to, read from libcurl's debug stream: the command
// in progress, the last refusal with the command it answered, and the capabilities of the last
// EHLO. AUTH payloads are never kept.
struct Conversation
{
    QByteArray command;        // the last command sent
    QByteArrayList reply;      // the lines of the reply being read
    QByteArray refusedCommand; // the command of the last 4xx/5xx reply, empty when none since
    QByteArrayList refusal;    // that reply's lines
    // Tells whether that refusal came after the server accepted DATA, that is, at the end of the
    // message.
    bool refusedAfterData = false;
    bool envelopeStarted = false; // MAIL FROM went out: a failure from here on is a send failure
    bool dataAccepted = false;    // the server answered DATA with 354: the message is going out
    bool replied = false;         // the command in progress got its final reply
    // The wait for the answer to the end of the message is ours: libcurl's own time-out would be
    // followed by a second full wait for the answer to QUIT from the same silent server.
    qint64 replyTimeoutMs = 0;
    // Restarted by each reply and by each change in the uploaded count. It is compared with
    // replyTimeoutMs.
    QElapsedTimer quiet; // since the last byte of the message went out or a reply came in
    // Starts at −1 so that the first progress call always counts as movement.
    curl_off_t uploaded = -1;
    // Recorded by noteSocket so that checkBeforeSending can shut the connection down.
    curl_socket_t socket = CURL_SOCKET_BAD;
    bool gaveUpWaiting = false;
    qint64 sizeLimit = 0;   // SIZE of the last EHLO; 0 when none was advertised
    qint64 messageSize = 0; // the message as it goes out, headers and encodings included
    bool smtpUtf8 = false;
    bool ehloDone = false;
    QString needsUtf8; // an address whose local part needs SMTPUTF8
    bool abortedForSize = false;
    bool abortedForUtf8 = false;
    QByteArrayList transcript; // for the log

    // A server that advertised no SIZE never makes a message too large.
    bool tooLarge() const { return sizeLimit > 0 && messageSize > sizeLimit; }
};

// An outgoing line whose first word is not one of these is taken as an authentication
// continuation, and its contents are never logged.
const QByteArrayList kVerbs = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "QUIT", "RSET"};

void noteCommand(Conversation& c, QByteArray line)
{
    line = line.trimmed();
    const QByteArray verb = (line.contains(' ') ? line.left(line.indexOf(' ')) : line).toUpper();
    if (!kVerbs.contains(verb)) {
        c.transcript << "> (dados da autenticação)";
        return; // an AUTH continuation: the command stays AUTH
    }
    if (verb == "AUTH")
        line = line.left(line.indexOf(' ', 5) < 0 ? line.size() : line.indexOf(' ', 5));
    c.transcript << "> " + line;
    // QUIT is logged, but it does not replace the command the last reply belongs to.
    if (verb == "QUIT")
        return; // the goodbye after a failure: the failed step stays the one to tell
    c.replied = false;
    c.command = line;
    c.reply.clear();
    // The capabilities are cleared on each EHLO, because the server announces them again, for
    // example after STARTTLS.
    if (verb == "EHLO") {
        c.sizeLimit = 0;
        c.smtpUtf8 = false;
        c.ehloDone = false;
    } else if (verb == "MAIL") {
        c.envelopeStarted = true;
    }
}

void noteReply(Conversation& c, QByteArray line)
{
    line = line.trimmed();
    c.quiet.restart();
    c.transcript << "< " + line;
    if (line.size() < 3)
        return;
    c.reply << line;
    // A "-" after the code marks a continuation line: "250-SIZE 10485760" is followed later by
    // "250 OK".
    const bool last = line.size() == 3 || line[3] != '-';
    const int code = line.left(3).toInt();
    if (c.command.startsWith("EHLO")) {
        // The text after the code and separator is the capability; "250-SIZE 10485760" sets
        // sizeLimit to 10485760.
        const QByteArray capability = line.mid(4).trimmed().toUpper();
        if (capability.startsWith("SIZE "))
            c.sizeLimit = capability.mid(5).trimmed().toLongLong();
        else if (capability == "SMTPUTF8")
            c.smtpUtf8 = true;
        if (last && code == 250)
            c.ehloDone = true;
    }
    if (!last)
        return;
    // A final code of 400 or more records the refusal. Any other final reply except 221 clears it,
    // so only a refusal that no success followed remains. 221 is skipped because it answers QUIT,
    // which comes after a failure.
    if (code >= 400) {
        c.refusedCommand = c.command;
        c.refusal = c.reply;
        c.refusedAfterData = c.dataAccepted;
    } else if (code != 221) {
        c.refusedCommand.clear();
        c.refusal.clear();
    }
    // A 354 answer to DATA is intermediate, so replied stays false until the final answer to the
    // end of the message.
    if (code == 354 && c.command.startsWith("DATA"))
        c.dataAccepted = true;
    else
        c.replied = true;
    c.reply.clear();
}

// HEADER_OUT carries the commands and HEADER_IN the replies, and one chunk may hold several reply
// lines. Other types, such as the message body, are ignored, so the body never reaches the
// transcript.
int watchConversation(CURL*, curl_infotype type, char* text, size_t length, void* conversation)
{
    auto& c = *static_cast<Conversation*>(conversation);
    const QByteArray lines(text, qsizetype(length));
    if (type == CURLINFO_HEADER_OUT)
        noteCommand(c, lines);
    else if (type == CURLINFO_HEADER_IN)
        for (const QByteArray& line : lines.split('\n'))
            if (!line.trimmed().isEmpty())
                noteReply(c, line);
    return 0;
}

// Called by libcurl between the steps: stops the send, before the message goes out, when the
// server's capabilities rule it out.
int noteSocket(void* conversation, curl_socket_t socket, curlsocktype)
{
    // Records the connection's socket and lets libcurl go on with its usual options.
    static_cast<Conversation*>(conversation)->socket = socket;
    return CURL_SOCKOPT_OK;
}

int checkBeforeSending(void* conversation, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto& c = *static_cast<Conversation*>(conversation);
    // Any upload progress restarts the quiet timer, so the reply wait counts from the last byte
    // sent.
    if (uploaded != c.uploaded) {
        c.uploaded = uploaded;
        c.quiet.restart();
    }
    // Between the acceptance of DATA and the final reply, once the wait reaches replyTimeoutMs,
    // the socket is shut down once. libcurl then sees a closed connection instead of running its
    // own, longer time-out.
    if (c.dataAccepted && !c.replied && !c.gaveUpWaiting && c.quiet.elapsed() >= c.replyTimeoutMs &&
        c.socket != CURL_SOCKET_BAD) {
        // No answer to the end of the message in time: the connection is closed, so that nothing
        // waits on this server any more.
        c.gaveUpWaiting = true;
#ifdef _WIN32
        ::shutdown(c.socket, SD_BOTH);
#else
        ::shutdown(c.socket, SHUT_RDWR);
#endif
    }
    // A non-zero return aborts the transfer. This happens after MAIL and before DATA is accepted,
    // so nothing of the message has gone out.
    if (c.envelopeStarted && !c.dataAccepted && c.tooLarge()) {
        c.abortedForSize = true;
        return 1;
    }
    // An address needs SMTPUTF8 but the last EHLO did not offer it, so the envelope would be
    // refused or garbled.
    if (c.envelopeStarted && !c.needsUtf8.isEmpty() && !c.smtpUtf8) {
        c.abortedForUtf8 = true;
        return 1;
    }
    return 0;
}

QString addressOf(const QByteArray& command)
{
    const qsizetype open = command.indexOf('<');
    const qsizetype close = command.indexOf('>', open);
    if (open < 0 || close < 0)
        return {};
    return QString::fromUtf8(command.mid(open + 1, close - open - 1));
}

QString verbOf(const QByteArray& command)
{
    return QString::fromLatin1(
        command.left(command.indexOf(' ') < 0 ? command.size() : command.indexOf(' ')));
}

// The server's reply as one line: its lines joined, the code repeated on continuation lines
// dropped.
QString replyLine(const QByteArrayList& lines)
{
    QStringList parts;
    // The first line is kept whole; later lines lose their code. ["550-No", "550 such user"] gives
    // "550-No such user", and the fourth character then becomes a space.
    for (qsizetype i = 0; i < lines.size(); ++i)
        parts << QString::fromUtf8(i == 0 ? lines[i] : lines[i].mid(4)).trimmed();
    QString line = parts.join(' ');
    if (!lines.isEmpty())
        line[3] = ' ';
    return line;
}

QString refusalText(const Conversation& c)
{
    const QString verb = verbOf(c.refusedCommand).toUpper();
    QString what;
    // The message depends on the refused command. A DATA refusal is split by whether the message
    // had already been sent.
    if (verb == QLatin1String("RCPT"))
        what =
            QStringLiteral("o servidor de e-mail recusou o destinatário %1").arg(addressOf(c.refusedCommand));
    else if (verb == QLatin1String("MAIL"))
        what = QStringLiteral("o servidor de e-mail recusou o remetente %1").arg(addressOf(c.refusedCommand));
    else if (verb == QLatin1String("DATA") && c.refusedAfterData)
        what = QStringLiteral("o servidor de e-mail recusou a mensagem ao fim do envio");
    else if (verb == QLatin1String("DATA"))
        what = QStringLiteral("o servidor de e-mail recusou o início da mensagem (DATA)");
    else
        what = QStringLiteral("o servidor de e-mail recusou o comando %1").arg(verb);
    const QString reply = replyLine(c.refusal);
    // A reply starting with 4 is a temporary refusal; anything else is a permanent one.
    const QString kind =
        reply.startsWith('4')
            ? QStringLiteral("recusa temporária: o e-mail não foi enviado, tente novamente "
                             "mais tarde")
            : QStringLiteral("recusa permanente: o e-mail não foi enviado a nenhum destinatário");
    return QStringLiteral("%1 com a resposta \"%2\" (%3)").arg(what, reply, kind);
}

// Where the conversation was when the connection failed, as "no destinatário x".
QString stepText(const Conversation& c)
{
    const QString verb = verbOf(c.command).toUpper();
    // Once DATA has been accepted, any break counts as happening during the message, whatever
    // command is recorded.
    if (c.dataAccepted)
        return QStringLiteral("durante o envio da mensagem");
    if (verb == QLatin1String("RCPT"))
        return QStringLiteral("no destinatário %1").arg(addressOf(c.command));
    if (verb == QLatin1String("MAIL"))
        return QStringLiteral("no remetente %1").arg(addressOf(c.command));
    if (verb == QLatin1String("DATA"))
        return QStringLiteral("no início da mensagem (DATA)");
    return QStringLiteral("no comando %1").arg(verb);
}

QString megabytes(qint64 bytes)
{
    // Megabytes of 1,048,576 bytes, with one decimal in Brazilian format; 1,572,864 bytes gives
    // "1,5 MB".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(double(bytes) / (1024.0 * 1024.0), 'f', 1) +
           QStringLiteral(" MB");
}

QString durationText(int seconds)
{
    // Whole minutes are given in minutes, otherwise seconds: 120 gives "2 minutos", 90 gives "90
    // segundos".
    if (seconds >= 60 && seconds % 60 == 0)
        return seconds == 60 ? QStringLiteral("1 minuto") : QStringLiteral("%1 minutos").arg(seconds / 60);
    return seconds == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(seconds);
}

QString connectionFailureText(CURLcode code, const QString& caFile)
{
    // Only login, certificate and STARTTLS failures get their own text; every other code gets the
    // generic one.
    switch (code) {
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("Não foi possível autenticar-se ao servidor.");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("O arquivo de certificados da empresa (%1) não pôde ser lido. Confira o "
                              "CERTIFICADO_CA do Representante.Ini.")
            .arg(caFile);
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral(
            "O certificado do servidor de e-mail não pôde ser verificado. Confira o nome do "
            "servidor ou informe o certificado da empresa.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor de e-mail não ofereceu conexão segura (STARTTLS); a mensagem não "
                              "foi enviada sem criptografia.");
    default:
        return QStringLiteral("Não foi possível conectar-se ao servidor.");
    }
}

// The domain part for the Message-ID: the sender's, else a name that resolves nowhere.
QByteArray messageIdDomain(const QString& sender)
{
    const qsizetype at = sender.lastIndexOf('@');
    // The domain after the last "@". Without one, a reserved .invalid name is used, so the
    // identifier never claims a real domain.
    return at < 0 ? QByteArray("representante.invalid") : sender.mid(at + 1).toLatin1();
}

} // namespace

bool SmtpSettings::logsIn() const
{
    const QString type = authenticationType.trimmed();
    // Login happens only when authentication is enabled and the type is one of these two; any
    // other type connects without credentials.
    return authenticate && (type == QLatin1String("satDefault") || type == QLatin1String("satSASL"));
}

SmtpSettings ReadSmtpSettings(store::Database& db, const QString& settingsFile)
{
    SmtpSettings s;
    // Without a company row, the defaults stay. The password is stored encrypted and is decrypted
    // here.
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
    if (!settingsFile.isEmpty()) {
        const ProgramSettings file(settingsFile);
        s.caFile = file.mailCaFile();
        // The file's reply time-out replaces the default only when the file sets one.
        s.replyTimeoutSeconds = file.mailReplyTimeoutSeconds().value_or(s.replyTimeoutSeconds);
    }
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

QString NormalizeAddress(const QString& text)
{
    QString address = text.trimmed();
    static const QRegularExpression named(QStringLiteral("^[^<>]*<\\s*([^<>]*?)\\s*>$"));
    if (const QRegularExpressionMatch m = named.match(address); m.hasMatch())
        address = m.captured(1);
    const qsizetype at = address.lastIndexOf('@');
    // The last "@" must have text on both sides. An earlier "@" would remain in the local part,
    // where the atom pattern rejects it.
    if (at <= 0 || at == address.size() - 1)
        return {};
    const QString local = address.left(at);
    const QString domain = address.mid(at + 1);
    // The local part as a dot-atom; letters outside ASCII are left to the server (SMTPUTF8).
    static const QRegularExpression atom(
        QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~\\x{80}-\\x{10FFFF}-]+$"),
        QRegularExpression::UseUnicodePropertiesOption);
    // The limit is counted in UTF-8 bytes, so a non-ASCII local part reaches it sooner than its
    // character count suggests.
    if (local.toUtf8().size() > 64)
        return {};
    // Every dot-separated part must be a non-empty atom, so leading, trailing or doubled dots are
    // rejected.
    for (const QString& part : local.split('.'))
        if (!atom.match(part).hasMatch())
            return {};
    for (QChar c : domain)
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return {};
    // The domain is lower-cased and converted to its ACE form, so a non-ASCII label becomes its
    // xn-- form. It must then have at least two labels, such as "b.com", and no more than 253
    // bytes; "a@localhost" is rejected.
    const QByteArray ace = QUrl::toAce(domain.toLower());
    static const QRegularExpression label(QStringLiteral("^[a-z0-9]([a-z0-9-]{0,61}[a-z0-9])?$"));
    const QList<QByteArray> labels = ace.split('.');
    if (ace.isEmpty() || ace.size() > 253 || labels.size() < 2)
        return {};
    for (const QByteArray& l : labels)
        if (!label.match(QString::fromLatin1(l)).hasMatch())
            return {};
    // The local part is returned unchanged, and the domain in its lower-case ACE form.
    return local + '@' + QString::fromLatin1(ace);
}

QString InvalidAddressText(const QString& address)
{
    return QStringLiteral("Endereço de e-mail inválido: ") + address;
}

RecipientCheck CheckRecipients(const QString& field)
{
    RecipientCheck check;
    // The first invalid piece stops the check and clears the addresses, so the caller gets either
    // every address or none.
    for (const QString& piece : SplitRecipients(field)) {
        const QString address = NormalizeAddress(piece);
        if (address.isEmpty()) {
            check.invalid = piece;
            check.addresses.clear();
            return check;
        }
        check.addresses << address;
    }
    return check;
}

EmailResult SendEmail(const SmtpSettings& settings, const EmailMessage& message)
{
    EmailResult result;
    QByteArray attachment;
    QString attachmentName;
    if (!message.attachmentPath.isEmpty()) {
        // The attachment is read into memory whole. A file that cannot be opened or fails while
        // reading stops the send before any connection.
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
    if (message.recipients.isEmpty()) {
        result.built = false;
        result.error = QStringLiteral("Nenhum destinatário informado.");
        return result;
    }
    // Every address checked before connecting: nothing is sent when one is not an address.
    const auto refuseAddress = [&](const QString& typed) {
        result.built = false;
        result.invalidAddress = typed;
        result.error = InvalidAddressText(typed);
        return result;
    };
    QStringList recipients;
    for (const QString& r : message.recipients) {
        recipients << NormalizeAddress(r);
        if (recipients.last().isEmpty())
            return refuseAddress(r.trimmed());
    }
    const QString sender = NormalizeAddress(settings.senderAddress);
    if (sender.isEmpty())
        return refuseAddress(settings.senderAddress);
    QString user;
    // The user's own address is optional, but when present it must be valid.
    if (!settings.userAddress.trimmed().isEmpty()) {
        user = NormalizeAddress(settings.userAddress);
        if (user.isEmpty())
            return refuseAddress(settings.userAddress.trimmed());
    }
    Conversation conversation;
    conversation.replyTimeoutMs = qint64(settings.replyTimeoutSeconds) * 1000;
    conversation.quiet.start();
    // The first address whose local part is not ASCII is remembered. An empty user address never
    // qualifies.
    const QStringList everyAddress = QStringList(recipients) << sender << user;
    for (const QString& a : everyAddress)
        if (conversation.needsUtf8.isEmpty() && hasNonAsciiLocalPart(a))
            conversation.needsUtf8 = a;

    CurlEasy handle = NewCurlEasy();
    // No handle means no attempt was made, so the result stays "not connected".
    if (!handle) {
        result.error = QStringLiteral("Não foi possível conectar-se ao servidor.");
        return result;
    }
    CURL* curl = handle.get();
#if LIBCURL_VERSION_NUM >= 0x075500
    // Only the SMTP schemes are allowed, so the configured host cannot select another protocol.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
#else
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_SMTP | CURLPROTO_SMTPS));
#endif
    QString host = settings.host;
    // An IPv6 literal is bracketed for the URL: "::1" becomes "[::1]".
    if (host.contains(':') && !host.startsWith('['))
        host = '[' + host + ']';
    QByteArray url = (settings.implicitTls() ? "smtps://" : "smtp://") + host.toUtf8();
    // The port is added only when it is set; otherwise the scheme's default port applies.
    if (settings.port > 0)
        url += ':' + QByteArray::number(settings.port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeoutSeconds));
    // Each reply is awaited for replyTimeoutSeconds. Besides, a floor of 10 bytes/s averaged over 2
    // minutes while the message goes out, and one hour in all: a message with a 10 MB attachment
    // goes over a link of 5 kB/s in some 35 minutes.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(settings.replyTimeoutSeconds + 3));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 10L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long(std::max(120, settings.replyTimeoutSeconds)));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 3600L);
    // One connection per mail, closed when it ends.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);

    // Security: asked for means required, never quietly dropped.
    if (settings.secure && !settings.implicitTls())
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // TLS 1.2 at least, with both the certificate chain and the host name verified.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = settings.caFile.trimmed().toLocal8Bit();
    // Without a company CA file, libcurl's default certificate store is used.
    if (!caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData());

    const QByteArray login = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    if (settings.logsIn()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // satSASL forces the LOGIN mechanism; satDefault lets libcurl choose one.
        if (settings.authenticationType.trimmed() == QLatin1String("satSASL"))
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }

    const QByteArray from = angleAddress(sender);
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // The envelope holds the recipients, then the user (also in Cc), then the sender.
    Slist envelope;
    for (const QString& r : recipients)
        append(envelope, angleAddress(r));
    if (!user.isEmpty())
        append(envelope, angleAddress(user));
    append(envelope, angleAddress(sender)); // blind copy: in the envelope only
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, envelope.get());

    Slist headers;
    // libcurl takes these as the message's own headers for SMTP.
    append(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    append(headers, "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' +
                        messageIdDomain(sender) + '>');
    // 6 is the length of "From: ", which shares the first line with an encoded name.
    append(headers, "From: " + mailboxHeader(settings.senderName, sender, 6));
    // Many recipients fold onto continuation lines.
    QByteArray to = "To: ";
    // Each address is added with its comma. When the current line plus a space and the next
    // address would pass 78 characters, CRLF is inserted, and the following space makes the new
    // line a continuation.
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < recipients.size(); ++i) {
        const QByteArray next = angleAddress(recipients[i]) + (i + 1 < recipients.size() ? "," : "");
        if (i > 0) {
            if (to.size() - lineStart + 1 + next.size() > 78) {
                to += "\r\n";
                lineStart = to.size();
            }
            to += ' ';
        }
        to += next;
    }
    append(headers, to);
    if (!user.isEmpty()) {
        append(headers, "Cc: " + angleAddress(user));
        append(headers, "Reply-To: " + angleAddress(user));
    }
    // 9 is the length of "Subject: ".
    append(headers, "Subject: " + headerText(message.subject, 9));
    // Asks the receiving client for a read notification sent to the sender.
    append(headers, "Disposition-Notification-To: " + angleAddress(sender));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());

    Mime mime(curl_mime_init(curl));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    const QByteArray html = latin1Html(message.htmlBody);
    curl_mime_data(text, html.constData(), size_t(html.size()));
    curl_mime_type(text, "text/html; charset=ISO-8859-1");
    curl_mime_encoder(text, "quoted-printable");
    // The last argument hands the header list to the part, which frees it.
    curl_mime_headers(text, curl_slist_append(nullptr, "Content-Disposition: inline"), 1);
    if (!message.attachmentPath.isEmpty()) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        curl_mime_data(file, attachment.constData(), size_t(attachment.size()));
        curl_mime_filename(file, attachmentName.toUtf8().constData());
        curl_mime_type(file, attachmentType(attachmentName).constData());
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, mime.get());
    // An estimate of the size on the wire: the encoded body and attachment, 2048 bytes for MIME
    // boundaries and part headers, and each header line with its CRLF. It is compared with SIZE
    // once MAIL has gone out.
    conversation.messageSize = quotedPrintableSize(html) + base64Size(attachment.size()) + 2048;
    for (const curl_slist* h = headers.get(); h; h = h->next)
        conversation.messageSize += qint64(qstrlen(h->data)) + 2;

    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchConversation);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &conversation);
    // Verbose output is what makes libcurl call the debug function, and turning NOPROGRESS off
    // enables the progress callback.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkBeforeSending);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &conversation);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, noteSocket);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, &conversation);
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

    const CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.connected = true;
        result.sent = true;
        return result;
    }
    // The error buffer is preferred, falling back to libcurl's text for the code. The log has
    // authentication payloads masked.
    const QString detail =
        errorText[0] ? QString::fromUtf8(errorText).trimmed() : QString::fromUtf8(curl_easy_strerror(code));
    qCWarning(lcMail).noquote() << "envio de e-mail falhou:" << detail << "\n"
                                << QString::fromUtf8(conversation.transcript.join('\n'));
    result.serverReply = replyLine(conversation.refusal);
    curl_off_t uploaded = 0;
    curl_off_t total = -1;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // The total stays −1 when libcurl does not know the upload size in advance.
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &total);

    // The cases are tested in order: missing SMTPUTF8, size, a failure before MAIL or at login, a
    // server refusal, an unanswered end of message, and any other interruption. The first case
    // also covers an envelope that started without SMTPUTF8 even if the callback never aborted.
    if (conversation.abortedForUtf8 ||
        (!conversation.needsUtf8.isEmpty() && conversation.envelopeStarted && !conversation.smtpUtf8)) {
        result.connected = true;
        result.invalidAddress = conversation.needsUtf8;
        result.error = InvalidAddressText(conversation.needsUtf8);
    } else if (conversation.abortedForSize ||
               (conversation.tooLarge() && !conversation.dataAccepted && code != CURLE_LOGIN_DENIED)) {
        result.connected = true;
        result.error = QStringLiteral("a mensagem tem %1 e o servidor de e-mail aceita no máximo %2; "
                                      "nada foi enviado")
                           .arg(megabytes(conversation.messageSize), megabytes(conversation.sizeLimit));
    } else if (!conversation.envelopeStarted || code == CURLE_LOGIN_DENIED) {
        // The failure came before MAIL or at login, so the result stays "not connected".
        result.error = connectionFailureText(code, settings.caFile.trimmed());
    } else if (!conversation.refusal.isEmpty()) {
        result.connected = true;
        result.error = refusalText(conversation);
    } else if (conversation.gaveUpWaiting ||
               (conversation.dataAccepted &&
                (total > 0 ? uploaded >= total
                           : code != CURLE_SEND_ERROR && !detail.contains(QLatin1String("too slow"))))) {
        // The whole message went out and the server never answered its end. (With a body whose
        // encoded size libcurl does not know beforehand, a failure that is neither a send error nor
        // the low-speed limit came while waiting for that answer.)
        result.connected = true;
        // The message may have been delivered, so the result is marked unconfirmed rather than
        // failed.
        result.unconfirmed = true;
        const QString what =
            conversation.gaveUpWaiting || code == CURLE_OPERATION_TIMEDOUT
                ? QStringLiteral("o servidor de e-mail recebeu a mensagem inteira, mas não confirmou o "
                                 "recebimento em %1")
                      .arg(durationText(settings.replyTimeoutSeconds))
                : QStringLiteral(
                      "o servidor de e-mail recebeu a mensagem inteira, mas encerrou a conexão sem "
                      "confirmar o recebimento");
        result.error = what + QStringLiteral("; o e-mail pode ter sido entregue: confira com o destinatário "
                                             "antes de enviar de novo");
    } else {
        result.connected = true;
        result.error = QStringLiteral("a conexão com o servidor de e-mail foi interrompida %1 e o e-mail não "
                                      "foi enviado; tente novamente")
                           .arg(stepText(conversation));
    }
    return result;
}

QStringList SendFailureMessages(const EmailResult& result)
{
    // An invalid address is told alone. A build error gets a prefix. A connection failure adds
    // advice to try later. Any other failure gets a prefix and a final period.
    if (!result.invalidAddress.isEmpty())
        return {result.error};
    if (!result.built)
        return {QStringLiteral("Erro na criação da mensagem de e-mail: ") + result.error};
    if (!result.connected)
        return {result.error,
                QStringLiteral("Erro na conexão ao servidor de e-mail. Por favor, tente mais tarde.\n"
                               "Se o erro persistir, entre em contato com nosso suporte.")};
    return {QStringLiteral("Erro ao enviar o e-mail: ") + result.error + u'.'};
}

BackgroundTask* TEnviaEmail::Start(QObject* owner, SmtpSettings settings, EmailMessage message,
                                   std::function<void(const EmailResult& result)> finished)
{
    // Settings and message are moved into the job, and SendEmail runs on the background task.
    return StartBackgroundTask(
        owner,
        [settings = std::move(settings), message = std::move(message)](TaskControl&) {
            return SendEmail(settings, message);
        },
        [finished = std::move(finished)](TaskOutcome<EmailResult> outcome) {
            // SendEmail does not throw; anything else that ends the job is told as a failed send.
            EmailResult result = outcome.value.value_or(EmailResult());
            // When the job ends without a result, a default EmailResult carries the task's error
            // text.
            if (!outcome.value)
                result.error = outcome.error;
            if (finished)
                finished(result);
        });
}

} // namespace reports
