// The program's mail against a real mail server (aiosmtpd) started by each test on loopback: what
// arrives, and what the representative is told, in the window and by "repcli mail", when the
// server says no, drops the connection or never confirms.
#include "MailServer.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "orders/OrderMail.h"
#include "reports/TEnviaEmail.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "support/FreshDatabase.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTestKeyEvent>
#include <gtest/gtest.h>

using namespace reports;

namespace {

// Bytes of every value, the end-of-data sequence and long runs without a line break included.
QByteArray attachmentBytes(int size)
{
    // Fills the buffer from a generator seeded with 42, so every run gets the same bytes and the
    // same md5. It then writes "\r\n.\r\n" at offset 100, so the attachment holds the SMTP
    // end-of-data sequence. The callers here pass 200000, which is far more than the 105 bytes
    // this overwrite needs.
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(42);
    for (char& b : bytes)
        b = char(generator.bounded(256));
    bytes.replace(100, 5, "\r\n.\r\n");
    return bytes;
}

// Lower-case hex MD5 as a QString, in the same form as the "md5" field that the server's
// inspection reports for each attachment part.
QString md5(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Each test gets its own database folder, with rows for user 12, product FA-100, customer 000101
// and quotation 42, plus a 200000-byte attachment file. A test starts its own server, then calls
// configure (which needs the server's port) before it sends anything.
class RealMailServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skip comes before any database or file setup, so a machine without aiosmtpd only
        // reports skipped tests.
        if (MailServer::python().isEmpty())
            GTEST_SKIP() << "python3-aiosmtpd is not installed (apt-get install python3-aiosmtpd): the "
                            "tests against a real mail server are skipped";
        // Pointing the app folder at the test's folder makes PdfDir and SettingsPath resolve
        // inside it, where configure writes the settings and the window looks for attachments.
        App().SetAppDir(dir.path());
        // Order 42 is a quotation (COTACAO 'S') of customer 000101, whose e-mail is the first
        // recipient the order mail uses.
        db.exec(
            "INSERT INTO TB_USUARIO (CODIGO, NOME, EMAIL) VALUES (12, 'Maria Conceição', "
            "'maria@norvex.test');"
            "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA, PESO) VALUES ('FA-100', 'FILTRO DE AR', "
            "0.5);"
            "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, EMAIL) VALUES ('000101', 'AUTO PEÇAS SÃO JOÃO LTDA', "
            "'compras@cliente.test');"
            "INSERT INTO TB_PEDIDO (IDPEDIDO, DATAPEDIDO, VALOR, STATUS_PEDIDO, CODIGOCLIENTE, COTACAO) "
            "VALUES (42, '13/12/2026', 125, 'Aberto', '000101', 'S');"
            "INSERT INTO TB_ITENS_PEDIDO (IDPEDIDO, CODIGOPRODUTO, QUANTIDADE, VALORLIQUIDO, QUANTIDADENF) "
            "VALUES (42, 'FA-100', 10, 12.5, 10);");
        // The window takes its attachment by name from PdfDir, and "repcli mail --order" writes
        // the order's PDF there, so the folder must exist first.
        QDir().mkpath(App().PdfDir);
        attachment = dir.filePath("anexo.pdf");
        // 200000 bytes is larger than the 100000-byte SIZE in the refusal case, which expects the
        // finished message to be reported as 0,3 MB.
        testsupport::WriteFile(attachment, attachmentBytes(200000));
    }

    // Points the single company row at the server's loopback port with explicit TLS and login. It
    // writes a settings file that names the test's certificate authority. TEMPO_RESPOSTA is
    // written only when replyTimeout is above 0; otherwise the program's default applies.
    void configure(const MailServer& server, int replyTimeout = 0)
    {
        // The row is deleted first because the refusal test calls configure once per case, and
        // only one company row may remain.
        db.run("DELETE FROM TB_EMPRESA");
        // The password is stored through EncryptText, the form the program reads back, and it
        // matches the default password in MailServer::Options.
        db.run(
            "INSERT INTO TB_EMPRESA (RAZAO, EMAIL, SMTP, PORTA, USUARIO, SENHA, AUTENTICACAO, SSL, USETLS, "
            "AUTHENTICATIONTYPE) VALUES ('Norvex Automotiva', 'vendas@norvex.test', '127.0.0.1', :PORTA, "
            "'vendas@norvex.test', :SENHA, 'S', 'S', 'utUseExplicitTLS', 'satDefault')",
            {{":PORTA", QString::number(server.port())}, {":SENHA", EncryptText("s3nh@ segura")}});
        // The whole settings file is rewritten on each call, with CRLF line ends, so a timeout
        // from an earlier case does not carry over.
        QByteArray ini = "[EMAIL]\r\nCERTIFICADO_CA=" + server.caFile().toUtf8() + "\r\n";
        if (replyTimeout > 0)
            ini += "TEMPO_RESPOSTA=" + QByteArray::number(replyTimeout) + "\r\n";
        testsupport::WriteFile(App().SettingsPath(), ini);
    }

    // Runs the command-line program as a separate process, with --app-dir pointing at this test's
    // folder, so it reads the same database and settings as the fixture.
    testsupport::ProcessResult repcliMail(const QStringList& args)
    {
        return testsupport::RunRepcli(QStringList{"mail", "--app-dir", dir.path()} + args);
    }

    // Sends order 42's mail from the e-mail window, recorded as the order windows record it, and
    // returns the messages shown.
    QStringList sendFromWindow(const QString& recipients, const QString& attachmentName)
    {
        // The recorder is created before the window, so the texts it collects cover the whole
        // send; its texts are what this function returns.
        MessageRecorder messages;
        TfrmEnvioEmail window(db);
        window.Assunto = "Cotação de vendas";
        window.Mensagem = "<html><body>Boa tarde.</body></html>";
        window.Pedido = 42;
        // This callback is what writes EMAIL_ENVIADO and the date into order 42, so emailEnviado
        // shows whether the window recorded the send.
        window.RegistraEnvio = [this](const QString& field) {
            return orders::RecordSentOrderMail(db, 42, field, QDate::currentDate());
        };
        window.SetDestinatario(recipients);
        window.SetAnexo(attachmentName);
        window.show();
        // The spy is connected before the click, so a send that finishes quickly still leaves a
        // recorded signal to wait on.
        QSignalSpy done(&window, &TfrmEnvioEmail::envioFinalizado);
        window.findChild<QPushButton*>("btEnviar")->click();
        // When Sending() is already false after the click, the window ended without starting a
        // transfer (an invalid address, for instance), so there is nothing to wait for. Otherwise
        // the wait is up to 60 s for envioFinalizado.
        if (window.Sending()) {
            EXPECT_TRUE(done.wait(60000));
        }
        return messages.texts();
    }

    // The recipient text recorded in order 42; it is empty while no send has been recorded.
    QString emailEnviado()
    {
        return db.select("SELECT EMAIL_ENVIADO FROM TB_PEDIDO WHERE IDPEDIDO = 42").text(0, "EMAIL_ENVIADO");
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    QString attachment;
};

// EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function. On failure the
// reason is printed, but the server is still returned and the test goes on.
std::unique_ptr<MailServer> startServer(MailServer::Options options)
{
    auto server = std::make_unique<MailServer>(std::move(options));
    QString error;
    EXPECT_TRUE(server->start(&error)) << error.toStdString();
    return server;
}

} // namespace

// A quotation's mail through "repcli mail --order": the order's text and PDF, a Message-ID, a long
// accented subject folded as the standard wants, and the mail recorded in the order.
TEST_F(RealMailServer, OrderMailArrivesWholeAndIsRecorded)
{
    // Default options: STARTTLS, the same login as configure writes, no fault, and no SMTPUTF8.
    const auto server = startServer({});
    configure(*server);
    // Repeating the accented phrase up to 1529 characters and cutting there makes a subject that
    // must be folded into many encoded words. The loop below checks each line against 76
    // characters and each encoded word against 75.
    QString subject;
    while (subject.size() < 1529)
        subject += "Cotação de peças São João nº 42 — ";
    subject.truncate(1529);

    // With no --to, the recipients come from the order. The envelope check below expects customer,
    // user and company, in that order.
    const auto sent = repcliMail({"--order", "42", "--subject", subject});
    ASSERT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    EXPECT_EQ(sent.out.trimmed(), "Email enviado com sucesso.");
    EXPECT_EQ(sent.err, "") << "only the command's own output";

    // Exactly one message: all three recipients are carried in a single transaction.
    const QList<MailServer::Message> received = server->messages();
    ASSERT_EQ(received.size(), 1);
    const MailServer::Message& m = received.first();
    EXPECT_EQ(m.envelope["login"].toString(), "vendas@norvex.test");
    EXPECT_EQ(m.envelope["rcpt_tos"].toArray().toVariantList(),
              (QVariantList{"compras@cliente.test", "maria@norvex.test", "vendas@norvex.test"}));
    const QJsonObject mail = m.inspected;
    EXPECT_TRUE(mail["defects"].toArray().isEmpty()) << QJsonDocument(mail).toJson().toStdString();
    EXPECT_EQ(mail["subject"].toString(), subject);
    // A Message-ID of 36 hex digits and hyphens (UUID form) at the sender's domain.
    EXPECT_TRUE(
        QRegularExpression("^<[0-9a-f-]{36}@norvex\\.test>$").match(mail["message_id"].toString()).hasMatch())
        << mail["message_id"].toString().toStdString();
    EXPECT_EQ(mail["from"].toString(), "Norvex Automotiva <vendas@norvex.test>");
    // 998 is the line-length limit of the Internet message format, so the PDF and the long subject
    // must have been wrapped.
    EXPECT_LE(mail["longest_line"].toInt(), 998);
    const QJsonArray subjectLines = mail["subject_lines"].toArray();
    EXPECT_GT(subjectLines.size(), 20);
    for (const QJsonValue& line : subjectLines) {
        EXPECT_LE(line.toString().size(), 76) << line.toString().toStdString();
        const QRegularExpression word("=\\?[^?]+\\?[QB]\\?[^?]*\\?=");
        for (auto it = word.globalMatch(line.toString()); it.hasNext();)
            EXPECT_LE(it.next().capturedLength(), 75);
    }

    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    const QString body = parts[0]["text"].toString();
    // The body's own wording is HTML-escaped, including the double space before "número", while
    // the names at the end arrive as plain UTF-8 characters.
    EXPECT_TRUE(body.contains("nossa cota&ccedil;&atilde;o de vendas  n&uacute;mero 0000042.<br>"));
    EXPECT_TRUE(
        body.endsWith("AUTO PEÇAS SÃO JOÃO LTDA.<br>Maria Conceição.<br>Norvex Automotiva.</body></html>"))
        << body.toStdString();
    EXPECT_EQ(parts[1]["filename"].toString(), "0000042.PDF");
    // The PDF that the command wrote into PdfDir must be byte-equal to the attachment that
    // arrived.
    QFile pdf(App().PdfDir + "0000042.PDF");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly)) << "the order's PDF written as the window writes it";
    EXPECT_EQ(parts[1]["md5"].toString(), md5(pdf.readAll()));

    // Only the customer's address is recorded, although three recipients received the mail.
    // DATA_ENVIO is today's date in dd/MM/yyyy.
    EXPECT_EQ(emailEnviado(), "compras@cliente.test");
    EXPECT_EQ(db.select("SELECT DATA_ENVIO FROM TB_PEDIDO WHERE IDPEDIDO = 42").text(0, "DATA_ENVIO"),
              QDate::currentDate().toString("dd/MM/yyyy"));
}

// The window's mail: accented subject and body, the attachment byte-equal, and an address typed
// as "Nome <endereço>" with an accented domain goes out in its ASCII form.
TEST_F(RealMailServer, WindowMailArrivesWithTheAttachmentByteEqual)
{
    const auto server = startServer({});
    configure(*server);
    // The window attaches by file name from PdfDir, so the random test bytes are placed there
    // under the order's PDF name.
    QFile::copy(attachment, App().PdfDir + "0000042.PDF");
    const QStringList shown = sendFromWindow("Compras <compras@peças.test>", "0000042.PDF");
    EXPECT_EQ(shown, QStringList{"Email enviado com sucesso."});
    const QList<MailServer::Message> received = server->messages();
    ASSERT_EQ(received.size(), 1);
    // The accented domain goes into the envelope in its punycode form.
    EXPECT_EQ(received.first().envelope["rcpt_tos"].toArray().first().toString(),
              "compras@xn--peas-1oa.test");
    const QJsonObject mail = received.first().inspected;
    EXPECT_EQ(mail["subject"].toString(), "Cotação de vendas");
    EXPECT_FALSE(mail["message_id"].toString().isEmpty());
    const QJsonArray parts = mail["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    // This passes only if the binary bytes, including the embedded end-of-data sequence, arrive
    // unchanged.
    EXPECT_EQ(parts[1]["md5"].toString(), md5(testsupport::ReadFile(attachment)));
    // The record keeps the typed text with the IDN domain as typed, but with the display name
    // lower-cased.
    EXPECT_EQ(emailEnviado(), "compras <compras@peças.test>");
}

// Every way a server says no: the same text in the window and from "repcli mail", the exit code a
// script can act on, nothing recorded in the order, nothing delivered.
TEST_F(RealMailServer, RefusalsAndFaultsSayWhatTheServerSaid)
{
    // expected is compared as exact text against both the command's stderr and the window's single
    // message. exitCode is 1 for a refusal and 3 for a mail that may have been delivered.
    struct Case
    {
        const char* name;
        MailServer::Options server;
        QString recipients;
        QString expected; // the message, "%1" for the part that varies
        int exitCode;
    };
    MailServer::Options rejecting;
    MailServer::Options greylisting;
    greylisting.fault = "data-451";
    MailServer::Options spamFilter;
    spamFilter.fault = "data-554";
    MailServer::Options dropping;
    dropping.fault = "drop-at-rcpt";
    MailServer::Options silent;
    silent.fault = "never-confirm";
    // A SIZE of 100000 is below the size of the encoded message, so the program must refuse before
    // sending; "nada foi enviado".
    MailServer::Options small;
    small.size = 100000;
    // Default options, so the server does not advertise SMTPUTF8 and the accented local part is
    // refused as an invalid address.
    MailServer::Options asciiOnly;
    const QList<Case> cases = {
        {"recipient refused", rejecting, "compras@cliente.test, rejeita@cliente.test",
         "Erro ao enviar o e-mail: o servidor de e-mail recusou o destinatário rejeita@cliente.test com a "
         "resposta \"550 5.1.1 <rejeita@cliente.test>: Recipient address rejected: User unknown\" (recusa "
         "permanente: o e-mail não foi enviado a nenhum destinatário).",
         1},
        {"temporary refusal at the end of the data", greylisting, "compras@cliente.test",
         "Erro ao enviar o e-mail: o servidor de e-mail recusou a mensagem ao fim do envio com a resposta "
         "\"451 "
         "4.7.1 Greylisted, please try again later\" (recusa temporária: o e-mail não foi enviado, tente "
         "novamente mais tarde).",
         1},
        {"permanent refusal at the end of the data", spamFilter, "compras@cliente.test",
         "Erro ao enviar o e-mail: o servidor de e-mail recusou a mensagem ao fim do envio com a resposta "
         "\"554 "
         "5.7.1 Message rejected as spam\" (recusa permanente: o e-mail não foi enviado a nenhum "
         "destinatário).",
         1},
        {"connection dropped", dropping, "compras@cliente.test",
         "Erro ao enviar o e-mail: a conexão com o servidor de e-mail foi interrompida no destinatário "
         "compras@cliente.test e o e-mail não foi enviado; tente novamente.",
         1},
        {"server never confirms", silent, "compras@cliente.test",
         "Erro ao enviar o e-mail: o servidor de e-mail recebeu a mensagem inteira, mas não confirmou o "
         "recebimento em 3 segundos; o e-mail pode ter sido entregue: confira com o destinatário antes de "
         "enviar "
         "de novo.",
         3},
        {"larger than the server's SIZE", small, "compras@cliente.test",
         "Erro ao enviar o e-mail: a mensagem tem 0,3 MB e o servidor de e-mail aceita no máximo 0,1 MB; "
         "nada foi "
         "enviado.",
         1},
        {"accented local part without SMTPUTF8", asciiOnly, "joão@cliente.test",
         "Endereço de e-mail inválido: joão@cliente.test", 1},
    };
    // Every case starts a fresh server and sets a 3-second reply timeout, which is the "3
    // segundos" in the never-confirm text.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = startServer(c.server);
        configure(*server, 3);

        // The command must print errors only on stderr and nothing on stdout.
        const auto cli = repcliMail({"--order", "42", "--to", c.recipients, "--attach", attachment});
        EXPECT_EQ(cli.exitCode, c.exitCode);
        EXPECT_EQ(cli.err.trimmed(), c.expected);
        EXPECT_EQ(cli.out, "");

        // The file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(App().PdfDir + "0000042.PDF");
        QFile::copy(attachment, App().PdfDir + "0000042.PDF");
        EXPECT_EQ(sendFromWindow(c.recipients, "0000042.PDF"), QStringList{c.expected});

        // In no case may a message be kept by the server or a send be recorded in the order,
        // including the case whose text warns that the mail may have been delivered.
        EXPECT_TRUE(server->messages().isEmpty());
        EXPECT_EQ(emailEnviado(), "");
    }
}

// While a server takes its time over the end of the mail the window shows for how long, and it
// cannot be closed halfway.
TEST_F(RealMailServer, WindowShowsTheWaitAndCannotBeClosedMeanwhile)
{
    MailServer::Options silent;
    silent.fault = "never-confirm";
    const auto server = startServer(silent);
    // A 4-second reply timeout leaves time to read the status label at about 2.4 s, before the
    // window gives up.
    configure(*server, 4);
    QFile::copy(attachment, App().PdfDir + "0000042.PDF");
    MessageRecorder messages;
    TfrmEnvioEmail window(db);
    window.Pedido = 42;
    window.SetDestinatario("compras@cliente.test");
    window.SetAnexo("0000042.PDF");
    window.show();
    QSignalSpy done(&window, &TfrmEnvioEmail::envioFinalizado);
    window.findChild<QPushButton*>("btEnviar")->click();
    ASSERT_TRUE(window.Sending());
    QTest::qWait(2400);
    const QLabel* status = window.findChild<QLabel*>("lbStatus");
    // The label ends in the elapsed minutes and seconds; 0:02 or 0:03 allows for timer slack
    // around the 2400 ms wait.
    EXPECT_TRUE(QRegularExpression("^Aguarde, enviando e-mail \\. \\. \\. \\. 0:0[2-3]$")
                    .match(status->text())
                    .hasMatch())
        << status->text().toStdString();
    // Both Escape and close() are tried in the middle of the send, and the window must still be
    // visible afterwards.
    QTest::keyClick(&window, Qt::Key_Escape);
    window.close();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(done.wait(30000));
    EXPECT_EQ(status->text(), "Envio de e-mail não confirmado pelo servidor");
    // Exactly one message box once the timeout ends the send, alongside the status text.
    EXPECT_EQ(messages.texts().size(), 1);
}

// A server that offers SMTPUTF8 takes an accented local part as it is.
TEST_F(RealMailServer, AccentedLocalPartGoesToAServerThatOffersSmtpUtf8)
{
    MailServer::Options utf8;
    utf8.smtpUtf8 = true;
    const auto server = startServer(utf8);
    configure(*server);
    const auto cli = repcliMail({"--order", "42", "--to", "joão@cliente.test", "--attach", attachment});
    EXPECT_EQ(cli.exitCode, 0) << cli.err.toStdString();
    const QList<MailServer::Message> received = server->messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().envelope["rcpt_tos"].toArray().first().toString(), "joão@cliente.test");
    // The SMTPUTF8 parameter is sent with MAIL FROM only because this server offered it.
    EXPECT_TRUE(received.first().envelope["mail_options"].toArray().contains("SMTPUTF8"));
}

// What is typed in the recipient field, and what goes to the server.
TEST(EmailAddresses, CheckedBeforeConnecting)
{
    // NormalizeAddress trims the text, takes the address out of angle brackets, lower-cases the
    // domain but not the local part, and converts an accented domain to punycode. It returns an
    // empty string for each refused form, such as empty or dotted-off labels, a domain without a
    // dot, a leading hyphen, an address literal, or a local part of 65 characters.
    struct Case
    {
        QString typed;
        QString address; // empty: refused
    };
    const QList<Case> cases = {
        {"compras@cliente.test", "compras@cliente.test"},
        {"  Compras@Cliente.Test ", "Compras@cliente.test"},
        {"Fulano <a@cliente.test>", "a@cliente.test"},
        {"<a@cliente.test>", "a@cliente.test"},
        {"joão@cliente.test", "joão@cliente.test"}, // the server decides (SMTPUTF8)
        {"compras@peças.test", "compras@xn--peas-1oa.test"},
        {"compras@PEÇAS.test", "compras@xn--peas-1oa.test"},
        {"o'brien+pedidos@cliente.test", "o'brien+pedidos@cliente.test"},
        {"a@x b@y", ""},
        {"a@cliente.test.", ""},
        {"a@cliente..test", ""},
        {"a.@cliente.test", ""},
        {".a@cliente.test", ""},
        {"a..b@cliente.test", ""},
        {"a@cliente", ""},
        {"a@-cliente.test", ""},
        {"@cliente.test", ""},
        {"a@", ""},
        {"cliente.test", ""},
        {"a@b@cliente.test", ""},
        {"a b@cliente.test", ""},
        {"Fulano <a@cliente.test", ""},
        {"a@[127.0.0.1]", ""},
        {QString(65, 'a') + "@cliente.test", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeAddress(c.typed), c.address) << c.typed.toStdString();

    // Entries are split on ';' and ',', and empty ones are skipped. A space does not split
    // entries, so "a@x b@y" below is one invalid entry.
    const RecipientCheck field = CheckRecipients("Fulano <a@cliente.test>; b@peças.test, ,c@cliente.test");
    EXPECT_EQ(field.addresses, (QStringList{"a@cliente.test", "b@xn--peas-1oa.test", "c@cliente.test"}));
    EXPECT_TRUE(field.invalid.isEmpty());
    const RecipientCheck refused = CheckRecipients("a@cliente.test, a@x b@y, c@cliente.test.");
    EXPECT_EQ(refused.invalid, "a@x b@y");
    // One invalid entry leaves addresses empty and names that entry in invalid.
    EXPECT_TRUE(refused.addresses.isEmpty()) << "nothing is sent when one address is invalid";
}

// The support command line prints only its own output, also where the session has no runtime
// folder (a service, su, CI).
TEST(RepcliOutput, NoQtEnvironmentWarnings)
{
    // isNull tells an unset variable from one set to empty, so the restore at the end puts back
    // the exact state.
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    for (const bool setButEmpty : {false, true}) {
        SCOPED_TRACE(setButEmpty ? "XDG_RUNTIME_DIR empty" : "XDG_RUNTIME_DIR unset");
        if (setButEmpty)
            qputenv("XDG_RUNTIME_DIR", "");
        else
            qunsetenv("XDG_RUNTIME_DIR");
        // "mail" with no arguments prints usage on stderr with exit code 2. "version" must write
        // nothing to stderr.
        const auto usage = testsupport::RunRepcli({"mail"});
        const auto version = testsupport::RunRepcli({"version"});
        EXPECT_EQ(usage.exitCode, 2);
        EXPECT_TRUE(usage.err.startsWith("repcli: uso:\n  repcli mail")) << usage.err.toStdString();
        EXPECT_FALSE(usage.err.contains("QStandardPaths")) << usage.err.toStdString();
        EXPECT_EQ(version.err, "");
    }
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
}
