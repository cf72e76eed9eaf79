/*
 * Drives the TfrmEnvioEmail send window against an SmtpPeer with a fresh database for each test.
 * SetUp points the application at the database directory, inserts order 42 and user 12, and writes
 * an order PDF and a boleto file; configure then writes the company's SMTP row and the INI CA
 * entry for a given peer. Tests set the window's properties, click send and wait for
 * envioFinalizado, then check the texts MessageRecorder caught, the mail the peer received and
 * whether the order row was marked. It also covers AbreEnvioEmail's composing and its offline
 * refusal, and keyboard navigation.
 */
#include "ReportTestHelpers.h"
#include "SmtpPeer.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "orders/OrderMail.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "support/FreshDatabase.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;

namespace {

class EnvioEmailWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come first: App().PdfDir, AppDir and SettingsPath below are all based on this
        // directory.
        App().SetAppDir(dir.path());
        db.run("INSERT INTO TB_PEDIDO (IDPEDIDO, STATUS_PEDIDO) VALUES (42, 'Aberto')");
        db.run("INSERT INTO TB_USUARIO (CODIGO, EMAIL) VALUES (12, 'maria@norvex.test')");
        // Written with an upper-case name; tests attach it under other cases and expect it to be
        // found (see 470).
        testsupport::WriteFile(App().PdfDir + "0000042.PDF", "%PDF-1.4 pedido 42");
        testsupport::WriteFile(App().AppDir + "Boletos/boleto123.pdf", "%PDF-1.4 boleto");
    }

    // A port of 0 uses the peer's own port; any other value points the company at that port
    // instead, which is how a dead server is simulated. The DELETE keeps a single company row, so
    // repeated calls in one test replace the settings.
    void configure(const SmtpPeer& peer, quint16 port = 0)
    {
        db.run("DELETE FROM TB_EMPRESA");
        db.run("INSERT INTO TB_EMPRESA (RAZAO, EMAIL, SMTP, PORTA, USUARIO, SENHA, AUTENTICACAO, SSL, "
               "AUTHENTICATIONTYPE) VALUES ('Norvex', 'vendas@norvex.test', '127.0.0.1', :PORTA, "
               "'vendas@norvex.test', :SENHA, 'S', 'S', 'satDefault')",
               {{":PORTA", QString::number(port ? port : peer.port())},
                {":SENHA", EncryptText("s3nh@ segura")}});
        testsupport::WriteFile(App().SettingsPath(),
                               "[EMAIL]\r\nCERTIFICADO_CA=" + SmtpPeer::certificateFile().toUtf8() + "\r\n");
    }

    // Sends from the window and waits until the worker's result was handled.
    void send(TfrmEnvioEmail& window)
    {
        window.show();
        QSignalSpy done(&window, &TfrmEnvioEmail::envioFinalizado);
        window.findChild<QPushButton*>("btEnviar")->click();
        // Waits only while a send is in progress; a failure caught before sending, such as a
        // missing attachment, leaves no send to wait for.
        if (window.Sending()) {
            EXPECT_TRUE(done.wait(30000));
        }
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
};

} // namespace

TEST_F(EnvioEmailWindow, SentOrderMailRecordsTheRecipientsAndTheDay)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.start());
    configure(peer);
    MessageRecorder messages;

    TfrmEnvioEmail window(db);
    window.Assunto = "Pedido de vendas";
    window.Mensagem = "<html><body>ok</body></html>";
    window.Pedido = 42;
    // Runs after a successful send with the recipient text and marks order 42 with it and today's
    // date.
    window.RegistraEnvio = [this](const QString& recipients) {
        return orders::RecordSentOrderMail(db, 42, recipients, QDate::currentDate());
    };
    // A recipient list longer than the column: every address gets the mail, the order keeps 255 characters.
    // (18 of them fill most of the field's 500 characters.)
    QStringList addresses;
    // Each address is 24 characters long, so 18 of them joined by ", " give 18 × 24 + 17 × 2 = 466
    // characters: more than the 255 kept on the order, less than the field's 500.
    for (int i = 0; i < 18; ++i)
        addresses << QString("Comprador%1@Cliente.test").arg(i, 2, 10, QChar('0'));
    window.SetDestinatario(addresses.join(", "));
    window.SetAnexo("0000042.PDF");
    // The window shows the attachment name in lower case, whatever case it was given in.
    EXPECT_EQ(window.findChild<QLineEdit*>("edAnexo")->text(), "0000042.pdf"); // shown in lower case
    send(window);

    EXPECT_EQ(messages.texts(), QStringList{"Email enviado com sucesso."});
    EXPECT_TRUE(window.EnviouEmail);
    EXPECT_EQ(window.findChild<QLabel*>("lbStatus")->text(), "Envio de e-mail finalizado com sucesso.");
    ASSERT_EQ(peer.messages().size(), 1);
    // 20 envelope recipients: the 18 addresses, plus the user's copy and the blind copy.
    EXPECT_EQ(peer.messages().first().recipients.size(), 20); // 18 + copy to the user + blind copy
    const MimeMessage mime = MimeMessage::parse(peer.messages().first().data);
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_EQ(mime.parts[1].body, "%PDF-1.4 pedido 42"); // found although the name differs in case

    const store::Rows row = db.select("SELECT EMAIL_ENVIADO, DATA_ENVIO FROM TB_PEDIDO WHERE IDPEDIDO = 42");
    // The order keeps the recipient list lower-cased and cut to its first 255 characters.
    EXPECT_EQ(row.text(0, "EMAIL_ENVIADO"), addresses.join(", ").toLower().left(255));
    // The send date is stored as dd/MM/yyyy text.
    EXPECT_EQ(row.text(0, "DATA_ENVIO"), QDate::currentDate().toString("dd/MM/yyyy"));
    // The window closes itself after a successful send.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(EnvioEmailWindow, BoletoMailTakesItsFileFromBoletosAndChangesNoOrder)
{
    SmtpPeer peer;
    ASSERT_TRUE(peer.start());
    configure(peer);
    // An extra order row whose EMAIL_ENVIADO must also stay NULL; no RegistraEnvio is set for this
    // window.
    db.run("INSERT INTO TB_PEDIDO (IDPEDIDO) VALUES (999999999999)");
    MessageRecorder messages;
    TfrmEnvioEmail window(db);
    // kBoletoEmailNumber makes the window look for the attachment in the Boletos folder rather
    // than the PDF folder.
    window.Pedido = kBoletoEmailNumber;
    window.SetDestinatario("cliente@cliente.test");
    window.SetAnexo("boleto123.pdf");
    send(window);
    EXPECT_EQ(messages.texts(), QStringList{"Email enviado com sucesso."});
    ASSERT_EQ(peer.messages().size(), 1);
    EXPECT_TRUE(db.select("SELECT 1 FROM TB_PEDIDO WHERE EMAIL_ENVIADO IS NOT NULL").isEmpty());
}

TEST_F(EnvioEmailWindow, FailuresShowTheirMessagesAndLeaveTheOrderUnmarked)
{
    struct Case
    {
        const char* name;
        QString attachment;
        bool serverListening;
        bool refuseLogin;
        QStringList expected;
    };
    // Shown after the client's own error whenever the send fails at the server, so a connection
    // failure produces two messages in that order.
    const QString connectionFailure = "Erro na conexão ao servidor de e-mail. Por favor, tente mais tarde.\n"
                                      "Se o erro persistir, entre em contato com nosso suporte.";
    // The missing attachment shows only the not-found message; server gone and login refused each
    // show the client error followed by the generic connection message.
    const QList<Case> cases = {
        {"missing attachment", "0000099.pdf", true, false, {"Arquivo 0000099.pdf não foi localizado."}},
        {"server gone",
         "0000042.pdf",
         false,
         false,
         {"Não foi possível conectar-se ao servidor.", connectionFailure}},
        {"login refused",
         "0000042.pdf",
         true,
         true,
         {"Não foi possível autenticar-se ao servidor.", connectionFailure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer::Options options;
        options.refuseLogin = c.refuseLogin;
        SmtpPeer peer(options);
        ASSERT_TRUE(peer.start());
        // When the row says no server is listening, the company points at a free port instead of
        // the peer's.
        configure(peer, c.serverListening ? 0 : testsupport::FreeTcpPort());
        MessageRecorder messages;
        TfrmEnvioEmail window(db);
        window.Pedido = 42;
        window.RegistraEnvio = [this](const QString& recipients) {
            return orders::RecordSentOrderMail(db, 42, recipients, QDate::currentDate());
        };
        window.SetDestinatario("cliente@cliente.test");
        window.SetAnexo(c.attachment);
        send(window);
        EXPECT_EQ(messages.texts(), c.expected);
        EXPECT_FALSE(window.EnviouEmail);
        // The window closes itself after a failure too, without a click from the test.
        EXPECT_FALSE(window.isVisible()); // closes by itself
        EXPECT_TRUE(peer.messages().isEmpty());
        EXPECT_TRUE(db.select("SELECT 1 FROM TB_PEDIDO WHERE EMAIL_ENVIADO IS NOT NULL").isEmpty());
    }
}

TEST_F(EnvioEmailWindow, AbreEnvioEmailComposesTheMailAndRefusesOffline)
{
    // Only RAZAO is set; the company name is still used to close the composed body.
    db.run("INSERT INTO TB_EMPRESA (RAZAO) VALUES ('Norvex Automotiva')");
    MessageRecorder messages;
    QString subject;
    QString body;
    QString recipients;
    // WhenShown runs this callback once the window appears, captures the composed fields, keeps a
    // screenshot and closes it with the close button, so AbreEnvioEmail returns.
    testsupport::WhenShown<TfrmEnvioEmail>([&](TfrmEnvioEmail* window) {
        subject = window->Assunto;
        body = window->Mensagem;
        recipients = window->findChild<QLineEdit*>("edDestinatario")->text();
        KeepScreenshot(window, "envio-email.png");
        window->findChild<QPushButton*>("btFechar")->click();
    });
    AbreEnvioEmail(db, "Compras@Cliente.test", "0000042.PDF", "AUTO PECAS", EmailKind::Quotation, "Maria", 42,
                   {});
    EXPECT_EQ(subject, "Cotação de vendas");
    EXPECT_TRUE(body.contains("nossa cota&ccedil;&atilde;o de vendas  n&uacute;mero 0000042.<br>"));
    EXPECT_TRUE(body.endsWith("AUTO PECAS.<br>Maria.<br>Norvex Automotiva.</body></html>"));
    // The recipient is shown in lower case.
    EXPECT_EQ(recipients, "compras@cliente.test");
    EXPECT_TRUE(messages.texts().isEmpty());

    // With REP_ONLINE set to 0, AbreEnvioEmail shows the needs-internet message instead of opening
    // the window; the variable is set back to 1 right after.
    qputenv("REP_ONLINE", "0");
    AbreEnvioEmail(db, "x@y.test", "", "", EmailKind::Order, "Maria", 42, {});
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(), QStringList{"Necessário conexão com a internet para envio de e-mail."});
}

// Enter goes from the recipients to the attachment and on to the buttons without sending; a focused
// button takes Enter, Escape closes the window when it is not sending.
TEST_F(EnvioEmailWindow, EnterMovesThroughTheFieldsAndSendsOnlyFromTheButton)
{
    MessageRecorder messages;
    TfrmEnvioEmail window(db);
    window.Pedido = 42;
    window.SetDestinatario("cliente@cliente.test");
    window.SetAnexo("0000042.pdf");
    QSignalSpy done(&window, &TfrmEnvioEmail::envioFinalizado);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* recipients = testsupport::child<QLineEdit>(&window, "edDestinatario");
    auto* attachment = testsupport::child<QLineEdit>(&window, "edAnexo");
    auto* send = testsupport::child<QPushButton>(&window, "btEnviar");
    auto* close = testsupport::child<QPushButton>(&window, "btFechar");
    recipients->setFocus();
    testsupport::pressEnter(recipients);
    EXPECT_TRUE(attachment->hasFocus());
    // The attachment field is read only, yet Enter still moves the focus on.
    testsupport::pressEnter(attachment); // read only, Enter still moves on
    EXPECT_TRUE(send->hasFocus());
    EXPECT_FALSE(window.Sending());
    EXPECT_EQ(done.size(), 0);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_TRUE(window.isVisible());

    // Tab moves from the send button to the close button.
    QTest::keyClick(send, Qt::Key_Tab);
    EXPECT_TRUE(close->hasFocus());
    // Enter on the close button closes the window without emitting envioFinalizado.
    testsupport::pressEnter(close);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(done.size(), 0);

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    recipients->setFocus();
    // Escape closes the window while no send is running.
    QTest::keyClick(recipients, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}
