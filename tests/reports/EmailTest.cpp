/*
 * Exercises the whole e-mail sending path against an in-process SmtpPeer. The fixture renders a
 * one-band PDF into a temporary directory and builds SMTP settings that point at a started peer's
 * port. Tests then call SendEmail, or the threaded TEnviaEmail worker, and check what the peer
 * recorded: the TLS state, the login, the envelope and the MIME message parsed back from the raw
 * data. Other tests cover reading settings from the company and user tables plus an INI file,
 * composing subject and HTML body by kind, number and hour, splitting recipient lists, and the
 * repcli mail command run as a separate process. Each peer must be started before settingsFor is
 * called, because settingsFor reads the peer's port.
 */
#include "SmtpPeer.h"
#include "common/TCriptografa.h"
#include "orders/OrderMail.h"
#include "reports/EmailText.h"
#include "reports/ReportBuilder.h"
#include "reports/TEnviaEmail.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"
#include "support/TestSupport.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Test 129 decodes the received HTML part as Latin-1 and compares it with this text, so the
// accented characters check that the bytes are really in the charset the part declares. The two
// spaces before the number match what ComposeEmail produces (see 307).
const QString kBody = "<html><body>Boa tarde.<br>Segue anexo nosso pedido de vendas  n&uacute;mero 0000042."
                      "<br>Auto Peças São João Ltda.<br>Maria Conceição.<br>Norvex Automotiva.</body></html>";

// Every test gets its own temporary directory and a freshly rendered PDF, so attachment checks
// compare decoded MIME bodies against real file bytes.
class EmailTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The PDF path lives inside this directory, so nothing else in the test can work without
        // it; the ASSERT aborts SetUp, and so the test, right away.
        ASSERT_TRUE(dir.isValid());
        pdf = dir.filePath("0000042.PDF");
        // The page content is irrelevant; the tests only need a real PDF file on disk that can be
        // attached and read back byte for byte.
        reports::ReportBuilder builder(QPageLayout::Landscape);
        builder.addBand(20,
                        [](reports::Band& band) { band.text(QRectF(0, 0, 200, 12), "Pedido de Venda", {}); });
        ASSERT_TRUE(reports::WritePdf(builder.finish(), pdf));
    }

    // Targets loopback on the peer's own port and uses the peer's certificate as CA, so TLS
    // verification can pass. The login user and the sender share one address while the user
    // address differs, which keeps the four envelope recipients at 110 distinct. The 10-second
    // connect timeout bounds how long the failure cases can take.
    SmtpSettings settingsFor(const SmtpPeer& peer, bool secure, const QString& tlsMode = "utUseExplicitTLS")
    {
        SmtpSettings s;
        s.host = "127.0.0.1";
        s.port = peer.port();
        s.user = "vendas@norvex.test";
        s.password = "s3nh@ segura";
        s.authenticate = true;
        s.authenticationType = "satDefault";
        s.secure = secure;
        s.tlsMode = tlsMode;
        s.senderAddress = "vendas@norvex.test";
        s.senderName = "Norvex Automotiva Ltda";
        s.userAddress = "maria@norvex.test";
        s.caFile = SmtpPeer::certificateFile();
        s.connectTimeoutSeconds = 10;
        return s;
    }

    // Two To recipients plus the fixture's PDF. The fixed subject and body let the delivery test
    // compare MIME headers and the body exactly.
    EmailMessage message() const
    {
        return {"Pedido de vendas", kBody, {"compras@cliente.test", "dono@cliente.test"}, pdf};
    }

    // Returns the rendered file's bytes, which tests compare with the base64-decoded attachment
    // part.
    QByteArray pdfBytes() const
    {
        QFile f(pdf);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QTemporaryDir dir;
    QString pdf;
};

} // namespace

// One delivery mode per row. peerTls is what the peer offers; secure, tlsMode and authType are the
// client settings; encrypted is whether the peer must have received the message over TLS; name
// becomes the generated test's suffix (see 146).
struct DeliveryCase
{
    const char* name;
    SmtpPeer::Tls peerTls;
    bool secure;
    const char* tlsMode;
    const char* authType;
    bool encrypted;
};

// Inherits EmailTest, so each parameter row gets its own temporary directory and PDF.
class EmailDelivery : public EmailTest, public ::testing::WithParamInterface<DeliveryCase>
{
};

TEST_P(EmailDelivery, MessageArrivesWithItsHtmlBodyAndTheAttachmentIntact)
{
    const DeliveryCase& c = GetParam();
    SmtpPeer peer({c.peerTls});
    ASSERT_TRUE(peer.start());
    SmtpSettings settings = settingsFor(peer, c.secure, c.tlsMode);
    // Overrides the satDefault that settingsFor always sets, so each row tests its own
    // authentication type.
    settings.authenticationType = c.authType;

    const EmailResult result = SendEmail(settings, message());
    // On failure this prints the client's error followed by the peer's full command log, which
    // shows where the SMTP dialogue stopped.
    ASSERT_TRUE(result.sent) << result.error.toStdString() << "\n"
                             << peer.commands().join('\n').toStdString();
    EXPECT_TRUE(result.connected);

    const QList<SmtpPeer::Message> received = peer.messages();
    ASSERT_EQ(received.size(), 1);
    const SmtpPeer::Message& m = received.first();
    // Only PlainWhenSslIsOff expects false: there the peer offers STARTTLS but the client has
    // secure off, so it must not upgrade.
    EXPECT_EQ(m.encrypted, c.encrypted);
    EXPECT_EQ(m.login, "vendas@norvex.test");
    // The envelope sender is the sender address, not the user address that goes in Cc and
    // Reply-To.
    EXPECT_EQ(m.mailFrom, "<vendas@norvex.test>");
    // To, Cc (the user) and the company's blind copy, which no header shows.
    EXPECT_EQ(m.recipients, (QList<QByteArray>{"<compras@cliente.test>", "<dono@cliente.test>",
                                               "<maria@norvex.test>", "<vendas@norvex.test>"}));
    // Only the SASL rows assert the AUTH LOGIN command; the satDefault rows do not pin the
    // mechanism.
    if (QByteArray(c.authType) == "satSASL") {
        EXPECT_TRUE(peer.commands().contains("AUTH LOGIN")) << peer.commands().join('\n').toStdString();
    }

    const MimeMessage mime = MimeMessage::parse(m.data);
    EXPECT_EQ(mime.header("Subject"), "Pedido de vendas");
    // The display name is quoted in front of the angle-bracketed address.
    EXPECT_EQ(mime.header("From"), "\"Norvex Automotiva Ltda\" <vendas@norvex.test>");
    EXPECT_EQ(mime.header("To"), "<compras@cliente.test>, <dono@cliente.test>");
    EXPECT_EQ(mime.header("Cc"), "<maria@norvex.test>");
    EXPECT_EQ(mime.header("Reply-To"), "<maria@norvex.test>");
    // A read receipt is requested to the sender address.
    EXPECT_EQ(mime.header("Disposition-Notification-To"), "<vendas@norvex.test>");
    // The blind copy reaches the envelope (see 110) but must leave no Bcc header in the data.
    EXPECT_TRUE(mime.header("Bcc").isEmpty());
    EXPECT_TRUE(mime.header("Content-Type").startsWith("multipart/mixed"));
    // Exactly two parts, in order: the HTML body, then the attachment.
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_EQ(mime.parts[0].contentType, "text/html; charset=ISO-8859-1");
    EXPECT_EQ(mime.parts[0].encoding, "quoted-printable");
    EXPECT_EQ(mime.parts[0].disposition, "inline");
    EXPECT_EQ(QString::fromLatin1(mime.parts[0].body), kBody); // the bytes match the charset label
    EXPECT_EQ(mime.parts[1].encoding, "base64");
    EXPECT_EQ(mime.parts[1].contentType, "application/pdf");
    // The attachment's filename comes from the file name of the attachment path.
    EXPECT_TRUE(mime.parts[1].disposition.contains("filename=\"0000042.PDF\""));
    EXPECT_EQ(mime.parts[1].body, pdfBytes());
}

// Four rows: STARTTLS with explicit TLS; secure with an empty tlsMode, which still upgrades by
// STARTTLS; secure off, which stays plain although STARTTLS is offered; and implicit TLS. The last
// lambda names each generated test after the row's name, so names must stay letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Modes, EmailDelivery,
                         ::testing::Values(DeliveryCase{"StartTlsRequired", SmtpPeer::Tls::StartTls, true,
                                                        "utUseExplicitTLS", "satDefault", true},
                                           DeliveryCase{"StartTlsWithTls11Setting", SmtpPeer::Tls::StartTls,
                                                        true, "", "satSASL", true},
                                           DeliveryCase{"PlainWhenSslIsOff", SmtpPeer::Tls::StartTls, false,
                                                        "", "satDefault", false},
                                           DeliveryCase{"ImplicitTls", SmtpPeer::Tls::Implicit, true,
                                                        "utUseImplicitTLS", "satSASL", true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// Every row must end with connected and sent both false, no message at the peer and no MAIL
// command, and an error starting with the expected text. startsWith is used because the
// certificate row's message carries further details after its fixed start.
TEST_F(EmailTest, FailuresAreReportedAndNothingIsSent)
{
    struct Case
    {
        const char* name;
        SmtpPeer::Options peer;
        bool secure;
        QString caFile;
        QString expected;
    };
    const QString certificate = SmtpPeer::certificateFile();
    // The STARTTLS row has the peer offer only plain SMTP while the client demands security; the
    // client must refuse rather than fall back to sending unencrypted.
    const QList<Case> cases = {
        {"login refused",
         {SmtpPeer::Tls::StartTls, "vendas@norvex.test", "s3nh@ segura", true},
         true,
         certificate,
         "Não foi possível autenticar-se ao servidor."},
        {"server drops the connection",
         {SmtpPeer::Tls::StartTls, "", "", false, true},
         false,
         certificate,
         "Não foi possível conectar-se ao servidor."},
        {"STARTTLS required but not offered",
         {SmtpPeer::Tls::Plain},
         true,
         certificate,
         "O servidor de e-mail não ofereceu conexão segura (STARTTLS); a mensagem não foi enviada sem "
         "criptografia."},
        {"unknown certificate", {SmtpPeer::Tls::StartTls}, true, "", "O certificado do servidor de e-mail"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer(c.peer);
        ASSERT_TRUE(peer.start());
        SmtpSettings settings = settingsFor(peer, c.secure);
        // Replaces the fixture's CA file per row; this is how the certificate row clears it.
        settings.caFile = c.caFile;
        const EmailResult result = SendEmail(settings, message());
        EXPECT_FALSE(result.connected);
        EXPECT_FALSE(result.sent);
        EXPECT_TRUE(result.error.startsWith(c.expected)) << result.error.toStdString();
        EXPECT_TRUE(peer.messages().isEmpty());
        // Any MAIL command would mean the client began a mail transaction despite the failure.
        for (const QString& command : peer.commands())
            EXPECT_FALSE(command.startsWith("MAIL")) << command.toStdString();
    }
}

// The peer is started only so settingsFor can run; the port is then replaced, so nothing answers.
TEST_F(EmailTest, NoServerListeningIsAConnectionFailure)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.start());
    SmtpSettings settings = settingsFor(peer, false);
    // FreeTcpPort supplies a port with no listener, so the connect fails and the error is the
    // plain connection message.
    settings.port = testsupport::FreeTcpPort();
    const EmailResult result = SendEmail(settings, message());
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.error, "Não foi possível conectar-se ao servidor.");
}

// The attachment is read before any connection is made, so a missing file leaves built, connected
// and sent all false.
TEST_F(EmailTest, UnreadableAttachmentSendsNothing)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.start());
    EmailMessage m = message();
    // This file is never created in the temporary directory.
    m.attachmentPath = dir.filePath("sumiu.pdf");
    const EmailResult result = SendEmail(settingsFor(peer, true), m);
    EXPECT_FALSE(result.connected);
    EXPECT_FALSE(result.sent);
    EXPECT_FALSE(result.built);
    EXPECT_TRUE(result.error.startsWith("Não foi possível ler o anexo sumiu.pdf"))
        << result.error.toStdString();
    // An empty command log shows the client never connected.
    EXPECT_TRUE(peer.commands().isEmpty()); // not even a connection
}

// Start runs the send on a worker and must deliver the callback on the thread that owns the
// context object. The local event loop lets that queued callback run; the callback quits the loop,
// and the 30-second single-shot is a fallback so a lost callback cannot hang the test.
TEST_F(EmailTest, WorkerHandsTheResultBackToTheCallersThread)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.start());
    QEventLoop loop;
    EmailResult result;
    // Stays null if the callback never runs, and then the thread check at 235 fails.
    Qt::HANDLE receivedOn = nullptr;
    QObject context;
    TEnviaEmail::Start(&context, settingsFor(peer, true), message(), [&](const EmailResult& r) {
        result = r;
        receivedOn = QThread::currentThreadId();
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(result.sent) << result.error.toStdString();
    EXPECT_EQ(receivedOn, QThread::currentThreadId());
    EXPECT_EQ(peer.messages().size(), 1);
}

// The password is stored with EncryptText and must come back deciphered. The user's address is
// read with its spaces trimmed, the sender name is the company's RAZAO, and the CA path is read
// from the INI's EMAIL section. Port 587 comes from the text column PORTA.
TEST(EmailSettings, CompanyRowGivesTheSettingsWithTheDecipheredPassword)
{
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    db.run("INSERT INTO TB_EMPRESA (RAZAO, EMAIL, SMTP, PORTA, USUARIO, SENHA, AUTENTICACAO, SSL, USETLS, "
           "AUTHENTICATIONTYPE) VALUES ('Norvex', 'vendas@norvex.test', 'smtp.norvex.test', '587', 'vendas', "
           ":SENHA, 'S', 'S', 'utUseImplicitTLS', 'satSASL')",
           {{":SENHA", EncryptText("segredo")}});
    // The leading and trailing spaces check that the address is trimmed.
    db.run("INSERT INTO TB_USUARIO (CODIGO, EMAIL) VALUES (12, ' maria@norvex.test ')");
    QFile ini(dir.filePath("Representante.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // CRLF line endings, as the INI is written at 354 and 418.
    ini.write("[EMAIL]\r\nCERTIFICADO_CA=C:\\certs\\empresa.pem\r\n");
    ini.close();

    const SmtpSettings s = ReadSmtpSettings(db, ini.fileName());
    EXPECT_EQ(s.host, "smtp.norvex.test");
    EXPECT_EQ(s.port, 587);
    EXPECT_EQ(s.password, "segredo");
    EXPECT_TRUE(s.logsIn());
    EXPECT_TRUE(s.implicitTls());
    EXPECT_EQ(s.userAddress, "maria@norvex.test");
    EXPECT_EQ(s.senderName, "Norvex");
    EXPECT_EQ(s.caFile, "C:\\certs\\empresa.pem");

    // A non-numeric port reads as 0, satNone turns login off, and SSL = 'N' turns implicit TLS off
    // although USETLS still says implicit. This second read passes no INI path.
    db.run("UPDATE TB_EMPRESA SET PORTA = 'x', AUTHENTICATIONTYPE = 'satNone', SSL = 'N'");
    const SmtpSettings other = ReadSmtpSettings(db);
    EXPECT_EQ(other.port, 0);
    EXPECT_FALSE(other.logsIn());
    EXPECT_FALSE(other.implicitTls());
}

// Boundaries: 07:00 starts the morning greeting, 12:00 the afternoon one, 18:00 the evening one,
// and times before 07:00, midnight included, get the evening greeting.
TEST(EmailText, GreetingFollowsTheHour)
{
    const QList<QPair<QTime, QString>> cases = {
        {QTime(6, 59), "Boa noite."}, {QTime(7, 0), "Bom dia."},     {QTime(11, 59), "Bom dia."},
        {QTime(12, 0), "Boa tarde."}, {QTime(17, 59), "Boa tarde."}, {QTime(18, 0), "Boa noite."},
        {QTime(0, 0), "Boa noite."},
    };
    for (const auto& [time, greeting] : cases)
        EXPECT_EQ(EmailGreeting(time), greeting) << time.toString().toStdString();
}

// An order's mail: its attachment named by the 7-digit number (longer numbers whole), the same
// number as in the text, and its kind from the order's marks, a quotation before a complement.
TEST(EmailText, OrderMailAttachmentAndKind)
{
    // Numbers are zero-padded to seven digits; 12345678 already has eight and is kept whole.
    const std::pair<qint64, const char*> names[] = {
        {1, "0000001.PDF"}, {42, "0000042.PDF"}, {1234567, "1234567.PDF"}, {12345678, "12345678.PDF"}};
    for (const auto& [id, name] : names) {
        EXPECT_EQ(orders::OrderMailAttachment(id), name);
        // chopped(4) drops ".PDF", leaving the number text that the body must contain, e.g. 42
        // gives 0000042.
        EXPECT_TRUE(ComposeEmail(EmailKind::Order, id, "C", "S", "N")
                        .body.contains(" n&uacute;mero " + QString(name).chopped(4) + ".<br>"))
            << name;
    }
    // When both marks are set, the quotation wins over the complement.
    const std::tuple<bool, bool, EmailKind> kinds[] = {{false, false, EmailKind::Order},
                                                       {true, false, EmailKind::Quotation},
                                                       {false, true, EmailKind::Complement},
                                                       {true, true, EmailKind::Quotation}};
    for (const auto& [quotation, complement, kind] : kinds)
        EXPECT_EQ(orders::OrderMailKind(quotation, complement), kind) << quotation << complement;
}

TEST(EmailText, SubjectAndBodyByKindAndNumber)
{
    // The shared HTML prologue, declaring ISO-8859-1 to match the part's MIME charset.
    const QString head = "<html><head>  <meta content=\"text/html; charset=ISO-8859-1\" "
                         "http-equiv=\"content-type\">  <title>";
    // 09:00 gives the morning greeting; the body then lists the client, the user and the company,
    // each followed by ".<br>".
    const EmailText order = ComposeEmail(EmailKind::Order, 42, "AUTO PECAS", "Maria", "Norvex", QTime(9, 0));
    EXPECT_EQ(order.subject, "Pedido de vendas");
    EXPECT_EQ(order.body, head +
                              "Pedido de vendas</title></head><body>Bom dia.<br>Segue anexo nosso pedido de "
                              "vendas  n&uacute;mero 0000042.<br>Aguardamos o retorno.<br>AUTO PECAS.<br>"
                              "Maria.<br>Norvex.</body></html>");
    const EmailText quotation = ComposeEmail(EmailKind::Quotation, 7, "C", "S", "N", QTime(13, 0));
    EXPECT_EQ(quotation.subject, "Cotação de vendas");
    EXPECT_TRUE(quotation.body.contains("<title>Cota&ccedil;&atilde;o de vendas</title>"));
    EXPECT_TRUE(quotation.body.contains("nossa cota&ccedil;&atilde;o de vendas  n&uacute;mero 0000007"));
    EXPECT_EQ(ComposeEmail(EmailKind::Complement, 7, "C", "S", "N").subject, "Complemento de vendas");

    // kBoletoEmailNumber selects the boleto subject and text even though the kind is Order; 20:00
    // gives the evening greeting.
    const EmailText boleto =
        ComposeEmail(EmailKind::Order, kBoletoEmailNumber, "", "Maria", "Norvex", QTime(20, 0));
    EXPECT_EQ(boleto.subject, "Segunda via de boleto");
    EXPECT_EQ(boleto.body,
              head + "Segunda via de boleto</title></head><body>Boa noite.<br>Segue em anexo segunda "
                     "via de boleto.<br>Aguardamos o retorno.<br>Maria.<br>Norvex.</body></html>");
    // Number 0 selects the promotion list text, again whatever the kind.
    const EmailText list = ComposeEmail(EmailKind::Order, 0, "", "Maria", "Norvex", QTime(12, 0));
    EXPECT_EQ(list.subject, "Promoção");
    EXPECT_TRUE(list.body.contains("<title>Rela&ccedil;&atilde;o de Promo&ccedil;&atilde;o</title>"));
    EXPECT_TRUE(
        list.body.endsWith("listagem de promo&ccedil;&otilde;es.<br>Aguardamos o retorno.<br>Maria.<br>"
                           "Norvex.</body></html>"));
}

// Commas and semicolons both separate entries, surrounding spaces are trimmed and empty entries
// dropped; a whitespace-only string gives an empty list.
TEST(EmailText, RecipientsAreSplitOnCommasAndSemicolons)
{
    EXPECT_EQ(SplitRecipients(" a@x.test, b@x.test;c@x.test ,, "),
              (QStringList{"a@x.test", "b@x.test", "c@x.test"}));
    EXPECT_TRUE(SplitRecipients("  ").isEmpty());
}

// repcli runs as a separate process that finds DADOS.FRM and Representante.Ini through --app-dir.
// The company row sets implicit TLS to match the peer, and the INI supplies the peer's CA.
TEST_F(EmailTest, RepcliMailSendsWithTheFoldersSettings)
{
    SmtpPeer peer({SmtpPeer::Tls::Implicit});
    ASSERT_TRUE(peer.start());
    store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
    {
        store::Database db = store::Database::open(dir.filePath("DADOS.FRM"));
        db.run(
            "INSERT INTO TB_EMPRESA (RAZAO, EMAIL, SMTP, PORTA, USUARIO, SENHA, AUTENTICACAO, SSL, USETLS, "
            "AUTHENTICATIONTYPE) VALUES ('Norvex', 'vendas@norvex.test', '127.0.0.1', :PORTA, "
            "'vendas@norvex.test', :SENHA, 'S', 'S', 'utUseImplicitTLS', 'satSASL')",
            {{":PORTA", QString::number(peer.port())}, {":SENHA", EncryptText("s3nh@ segura")}});
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME) VALUES (12, 'Maria')");
    }
    QFile ini(dir.filePath("Representante.Ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[EMAIL]\r\nCERTIFICADO_CA=" + SmtpPeer::certificateFile().toUtf8() + "\r\n");
    ini.close();

    // A subject given on the command line replaces the composed one, while the body still ends
    // with the user's name and the company name.
    const auto sent = testsupport::RunRepcli({"mail", "--app-dir", dir.path(), "--to", "suporte@norvex.test",
                                              "--subject", "Teste de envio", "--attach", pdf});
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(sent.out.trimmed(), "Email enviado com sucesso.");
    ASSERT_EQ(peer.messages().size(), 1);
    const MimeMessage mime = MimeMessage::parse(peer.messages().first().data);
    EXPECT_EQ(mime.header("Subject"), "Teste de envio");
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_TRUE(QString::fromLatin1(mime.parts[0].body).endsWith("Maria.<br>Norvex.</body></html>"));
    EXPECT_EQ(mime.parts[1].body, pdfBytes());

    // A missing attachment makes repcli exit with code 2 and report that the file was not found.
    const auto refused = testsupport::RunRepcli({"mail", "--app-dir", dir.path(), "--to", "x@y.test",
                                                 "--subject", "s", "--attach", dir.filePath("nada.pdf")});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_TRUE(refused.err.contains("não foi localizado")) << refused.err.toStdString();
}
