/*
 * These tests drive the new-customer window the way a user does, by typing into its boxes and
 * clicking its buttons, then read back both the messages raised and the record the window was
 * opened on. The fixture owns that record and a message recorder, so a test fills `record`, opens
 * a window over it with open(), and checks what the window wrote back after confirming or closing.
 * CepLookupWindowTest adds one sales server process for the whole suite. Each of its tests writes
 * an ini file in a temporary application directory that points the postal-code lookup at that
 * server, and restores the previous directory afterwards.
 */
#include "catalogue/ui/TfrmClienteNovo.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Finds a line edit by object name. A missing box is recorded as a failure naming it, but the test
// goes on and gets a null pointer.
QLineEdit* Edit(QWidget& window, const char* name)
{
    auto* edit = window.findChild<QLineEdit*>(name);
    EXPECT_TRUE(edit) << name;
    return edit;
}

// Same as Edit, for combo boxes.
QComboBox* Combo(QWidget& window, const char* name)
{
    auto* combo = window.findChild<QComboBox*>(name);
    EXPECT_TRUE(combo) << name;
    return combo;
}

// Types into a box as the user does (the box's mask and case apply).
void Type(QWidget& window, const char* name, const QString& text)
{
    QLineEdit* edit = Edit(window, name);
    // Focus comes first so the key clicks reach this box and the window's focus handling runs as
    // it would for a user.
    edit->setFocus();
    edit->selectAll();
    // Selecting everything and pressing Backspace empties the box through the keyboard, so the
    // box's own rules apply to the clearing as well.
    QTest::keyClick(edit, Qt::Key_Backspace);
    // Typing starts from the first position even when a mask leaves its separators in the emptied
    // box.
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, text);
}

// A record that passes every check.
orders::TDadosNovoCliente ValidRecord()
{
    // The state SP matters here, because the first test shows this registration refused under MG
    // and accepted under SP.
    orders::TDadosNovoCliente d;
    d.RazaoSocial = "AUTO PECAS NOVA LTDA";
    d.FisicaJuridica = "J";
    d.CnpjCpf = "98.765.432/0001-98";
    d.IE = "110.042.490.114";
    d.Cep = "01310-100";
    d.Endereco = "AVENIDA PAULISTA";
    d.Numero = "1000";
    d.Bairro = "BELA VISTA";
    d.Cidade = "SAO PAULO";
    d.UF = "SP";
    d.Email = "compras@novapecas.com.br";
    return d;
}

// The window writes its result back into `record`, because the tests read that record after
// confirming. Every question the window asks is answered Yes unless a test calls setDefaultAnswer.
class NewCustomerWindowTest : public ::testing::Test
{
protected:
    // The window shown for the record, as an order opens it.
    std::unique_ptr<TfrmClienteNovo> open(const QString& origem = "frmCadastroPedidos")
    {
        // The default origin is the order screen. kOrigemAcesso changes the title and the starting
        // data.
        auto window = std::make_unique<TfrmClienteNovo>(record, origem);
        window->show();
        // The window is made active so that QApplication::focusWidget reports the box that
        // confirmExpecting checks.
        QApplication::setActiveWindow(window.get());
        return window;
    }

    void confirmExpecting(TfrmClienteNovo& window, const QString& message, const char* focused)
    {
        // The recorder is cleared first, so only the messages from this click are compared.
        messages.clear();
        window.btConfirmarClick();
        // Exactly one message is expected, so the first failing check stops the confirmation.
        // ASSERT ends the test when a different check fires.
        ASSERT_EQ(messages.texts(), QStringList{message});
        EXPECT_EQ(messages.messages().first().kind, MessageKind::Error);
        EXPECT_TRUE(window.isVisible());
        // A refused confirmation moves focus to the box at fault. When no widget has focus the
        // comparison uses an empty name.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                  focused)
            << message.toStdString();
    }

    // The record starts empty in every test. Tests that need it filled assign ValidRecord() before
    // calling open().
    orders::TDadosNovoCliente record;
    MessageRecorder messages{DialogButton::Yes};
};

TEST_F(NewCustomerWindowTest, ChecksInOrderWithTheirMessages)
{
    auto window = open();
    // With an empty record, the company name is the first check to fail.
    confirmExpecting(*window, QString::fromUtf8("Campo Razão social inválido."), "edRazaoSocial");
    Type(*window, "edRazaoSocial", "auto pecas nova ltda");
    // The box turns typed text into capitals.
    EXPECT_EQ(Edit(*window, "edRazaoSocial")->text(), "AUTO PECAS NOVA LTDA");
    confirmExpecting(*window, QString::fromUtf8("Campo Endereço inválido."), "edEndereco");
    Type(*window, "edEndereco", "Avenida Paulista");
    // The number is checked before the document, however wrong the document is.
    confirmExpecting(*window, QString::fromUtf8("Campo Número inválido."), "edNumero");
    Type(*window, "edNumero", "1000");
    Type(*window, "edBairro", "Bela Vista");
    confirmExpecting(*window, QString::fromUtf8("Campo Cidade inválido."), "edCidade");
    Type(*window, "edCidade", "Sao Paulo");
    // The document is checked only after the address fields, starting here from an empty box.
    confirmExpecting(*window, QString::fromUtf8("CNPJ inválido."), "edDocumento");
    // This is the ValidRecord number with its last digit changed from 8 to 7. The mask is applied,
    // but the check digit fails.
    Type(*window, "edDocumento", "98765432000197");
    EXPECT_EQ(Edit(*window, "edDocumento")->text(), "98.765.432/0001-97");
    confirmExpecting(*window, QString::fromUtf8("CNPJ inválido."), "edDocumento");
    // A person's document is a CPF.
    Combo(*window, "cbFisicaJuridica")->setCurrentIndex(1);
    EXPECT_EQ(window->findChild<QLabel*>("lbDocumento")->text(), "CPF:");
    // A CPF ending in 01 is refused and the one ending in 00 is accepted, then shown with the CPF
    // mask.
    Type(*window, "edDocumento", "98765432101");
    confirmExpecting(*window, QString::fromUtf8("CPF inválido."), "edDocumento");
    Type(*window, "edDocumento", "98765432100");
    EXPECT_EQ(Edit(*window, "edDocumento")->text(), "987.654.321-00");
    // The registration is checked against the chosen state.
    Type(*window, "edInscricaoEstadual", "110.042.490.114");
    // With no state chosen, and then with MG, the same registration is refused. After SP is
    // chosen, the next failure comes from the postal code.
    confirmExpecting(*window, QString::fromUtf8("Inscrição Estadual inválida."), "edInscricaoEstadual");
    Combo(*window, "cbUF")->setCurrentText("MG");
    confirmExpecting(*window, QString::fromUtf8("Inscrição Estadual inválida."), "edInscricaoEstadual");
    Combo(*window, "cbUF")->setCurrentText("SP");
    // Seven digits are refused. The eight-digit code is accepted and saved masked as 01310-100.
    Type(*window, "edCep", "0131010");
    confirmExpecting(*window, QString::fromUtf8("Cep inválido."), "edCep");
    Type(*window, "edCep", "01310100");
    Type(*window, "edEmail", "compras@nova");
    confirmExpecting(*window, QString::fromUtf8("Preenchimento do email inválido."), "edEmail");
    // The email box turns typed text to lower case.
    Type(*window, "edEmail", "Compras@NovaPecas.com.br");
    EXPECT_EQ(Edit(*window, "edEmail")->text(), "compras@novapecas.com.br");
    Type(*window, "edEmailNFE", "nfe@x");
    confirmExpecting(*window, QString::fromUtf8("Preenchimento do email NF-e inválido."), "edEmailNFE");
    Type(*window, "edEmailNFE", "nfe@novapecas.com.br");
    // The text typed into the mobile box is saved into record.Fax, as the check further down
    // shows.
    Type(*window, "edCelular", "(11) 99999-0000");

    messages.clear();
    window->btConfirmarClick();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // A successful confirmation closes the window with Accepted and writes every field into
    // `record`.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_EQ(record.RazaoSocial, "AUTO PECAS NOVA LTDA");
    EXPECT_EQ(record.FisicaJuridica, "F");
    EXPECT_EQ(record.CnpjCpf, "987.654.321-00");
    EXPECT_EQ(record.IE, "110.042.490.114");
    EXPECT_EQ(record.Cep, "01310-100");
    EXPECT_EQ(record.Endereco, "AVENIDA PAULISTA");
    EXPECT_EQ(record.Cidade, "SAO PAULO");
    EXPECT_EQ(record.UF, "SP");
    EXPECT_EQ(record.Fax, "(11) 99999-0000");
    EXPECT_EQ(record.EmailNFE, "nfe@novapecas.com.br");
    // The record is marked changed because fields were typed.
    EXPECT_TRUE(record.Alterou);
}

TEST_F(NewCustomerWindowTest, ExemptRegistrationsAndTheAlphanumericCnpj)
{
    record = ValidRecord();
    // With no state, the registration cannot be checked against one. Each of the three exempt
    // values, the empty one included, is still accepted.
    record.UF.clear();
    for (const char* ie : {"ISENTO", "NÃO CONTRIBUINTE", ""}) {
        record.IE = QString::fromUtf8(ie);
        // A fresh window is opened for each value, and the previous one is destroyed when `window`
        // goes out of scope.
        auto window = open();
        messages.clear();
        window->btConfirmarClick();
        EXPECT_TRUE(messages.texts().isEmpty()) << ie << messages.texts().join('|').toStdString();
        EXPECT_EQ(window->result(), QDialog::Accepted) << ie;
    }
    // Letters are typed in the first twelve places of a CNPJ, in capitals.
    record = ValidRecord();
    auto window = open();
    // The lower-case letters come out as capitals in the mask. The last two places stay digits.
    Type(*window, "edDocumento", "12abc34501de35");
    EXPECT_EQ(Edit(*window, "edDocumento")->text(), "12.ABC.345/01DE-35");
    messages.clear();
    window->btConfirmarClick();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(record.CnpjCpf, "12.ABC.345/01DE-35");
}

TEST_F(NewCustomerWindowTest, ClosingAsksOnlyAfterAChange)
{
    record = ValidRecord();
    {
        // Filled by the caller, closed at once: no question.
        auto window = open();
        // A window that was opened filled and never touched closes without a question and leaves
        // Alterou false.
        window->reject();
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(record.Alterou);
    }
    auto window = open();
    // Typing a phone number marks the data as changed.
    Type(*window, "edFone1", "1133334444");
    // Answering No to the closing question keeps the window open.
    messages.setDefaultAnswer(DialogButton::No);
    // Escape goes through the same question as closing.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_EQ(messages.texts(), QStringList{QString::fromUtf8(
                                    "Alterações das informações não confirmadas. Tem certeza que seja fechar "
                                    "a janela?")});
    EXPECT_TRUE(window->isVisible());
    messages.setDefaultAnswer(DialogButton::Yes);
    window->findChild<QPushButton*>("btFechar")->click();
    EXPECT_FALSE(window->isVisible());
    // Closing, even after answering Yes, does not write the typed phone back into `record`.
    EXPECT_EQ(record.Fone1, ""); // nothing handed back
}

TEST_F(NewCustomerWindowTest, AccessRequestTakesTheKeptRecord)
{
    record = ValidRecord();
    record.Alterou = true;
    // Opening an access request clears record.Alterou, and DadosAlterados reports no change even
    // though the boxes are filled.
    auto window = open(TfrmClienteNovo::kOrigemAcesso);
    EXPECT_EQ(window->findChild<QLabel*>("lbTitulo")->text(),
              QString::fromUtf8("S O L I C I T A Ç Ã O   D E   A C E S S O"));
    EXPECT_EQ(Edit(*window, "edRazaoSocial")->text(), "AUTO PECAS NOVA LTDA");
    EXPECT_FALSE(record.Alterou);
    EXPECT_FALSE(window->DadosAlterados());
    window->btConfirmarClick();
    EXPECT_EQ(window->result(), QDialog::Accepted);
    EXPECT_TRUE(record.Alterou); // an access request always counts as changed

    // Without a kept company name the window starts empty.
    orders::TDadosNovoCliente empty;
    empty.Cidade = "IGNORADA";
    // Because the company name is empty, the other kept fields, such as Cidade, are not loaded
    // either.
    TfrmClienteNovo blank(empty, TfrmClienteNovo::kOrigemAcesso);
    blank.show();
    EXPECT_EQ(Edit(blank, "edCidade")->text(), "");
}

class CepLookupWindowTest : public NewCustomerWindowTest
{
protected:
    // The server is started once for the suite. If it fails to start, its output is printed.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1"})) << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    // Each test begins pointed at the shared server's lookup endpoint.
    void SetUp() override { pointAt(server->baseUrl() + "/ws/AtendeCliente"); }
    // The application directory saved when the fixture was built is put back, so later tests do
    // not read this test's ini file.
    void TearDown() override { App().SetAppDir(previousAppDir); }

    // The ini file is rewritten on every call, so a test can redirect the lookup partway through.
    void pointAt(const QString& url)
    {
        QFile ini(dir.filePath("Representante.Ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[ConsultaCEP]\r\nEndereco=%1\r\n").arg(url).toUtf8());
        ini.close();
        App().SetAppDir(dir.path());
    }

    // Types the postal code, clicks the lookup button and waits for its end.
    void lookUp(TfrmClienteNovo& window, const QString& cep)
    {
        Type(window, "edCep", cep);
        messages.clear();
        // The spy is created before the click, so a signal emitted during the click itself is not
        // missed.
        QSignalSpy finished(&window, &TfrmClienteNovo::cepLookupFinished);
        auto* button = window.findChild<QPushButton*>("btBuscaCep");
        button->click();
        // When no lookup is still running right after the click, the lookup ended at once, for
        // example when it was refused or offline, so there is nothing to wait for.
        if (window.LookingUpCep()) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_TRUE(window.findChild<QLabel*>("lbAguardeCep")->isVisible());
            // The wait is capped at 15 seconds.
            ASSERT_TRUE(finished.wait(15000));
        }
        // Whatever the outcome, the button is enabled again and the waiting label is hidden.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_FALSE(window.findChild<QLabel*>("lbAguardeCep")->isVisible());
    }

    QTemporaryDir dir;
    // This value is taken when the fixture is constructed, before SetUp changes the directory.
    QString previousAppDir = App().AppDir;
    static testsupport::SalesServerProcess* server;
};
testsupport::SalesServerProcess* CepLookupWindowTest::server = nullptr;

TEST_F(CepLookupWindowTest, FillsTheAddressFromTheService)
{
    auto window = open();
    lookUp(*window, "01310100");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(Edit(*window, "edEndereco")->text(), "AVENIDA PAULISTA");
    EXPECT_EQ(Edit(*window, "edBairro")->text(), "BELA VISTA");
    EXPECT_EQ(Edit(*window, "edCidade")->text(), "SAO PAULO");
    EXPECT_EQ(Combo(*window, "cbUF")->currentText(), "SP");
    // After the lookup, focus goes to the street box with the cursor at its end. 16 is the length
    // of "AVENIDA PAULISTA": 7 + 1 + 8.
    EXPECT_EQ(QApplication::focusWidget(), Edit(*window, "edEndereco"));
    EXPECT_EQ(Edit(*window, "edEndereco")->cursorPosition(), 16);
    EXPECT_TRUE(window->DadosAlterados());

    // A street longer than the box is cut to 55 characters.
    lookUp(*window, "13010111");
    // Counted word by word with its spaces, this text ends at the 55th character, "J".
    EXPECT_EQ(Edit(*window, "edEndereco")->text(), "RUA PROFESSOR DOUTOR ANTONIO AUGUSTO DE ALMEIDA PRADO J");
    EXPECT_EQ(Combo(*window, "cbUF")->currentText(), "SP");
}

TEST_F(CepLookupWindowTest, UnknownPostalCodeClearsTheAddress)
{
    record = ValidRecord();
    auto window = open();
    // An unknown code empties the address fields that ValidRecord filled, clears the state to
    // index -1, and returns focus to the postal-code box.
    lookUp(*window, "00000001");
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Cep não localizado.")});
    EXPECT_EQ(messages.messages().first().kind, MessageKind::Information);
    EXPECT_EQ(Edit(*window, "edEndereco")->text(), "");
    EXPECT_EQ(Edit(*window, "edBairro")->text(), "");
    EXPECT_EQ(Edit(*window, "edCidade")->text(), "");
    EXPECT_EQ(Combo(*window, "cbUF")->currentIndex(), -1);
    EXPECT_EQ(QApplication::focusWidget(), Edit(*window, "edCep"));
}

TEST_F(CepLookupWindowTest, FailuresKeepWhatWasTyped)
{
    record = ValidRecord();
    auto window = open();
    // Incomplete: refused before any call.
    lookUp(*window, "0131010");
    // This lookup message writes "CEP" in capitals, unlike the "Cep inválido." message from
    // confirming.
    EXPECT_EQ(messages.texts(), QStringList{"CEP inválido."});
    EXPECT_EQ(messages.messages().first().kind, MessageKind::Error);

    // With REP_ONLINE set to 0 the window refuses the lookup for lack of a connection. It is set
    // back to 1 at once so the later lookups run.
    qputenv("REP_ONLINE", "0");
    lookUp(*window, "01310100");
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8("Necessário conexão com a internet para a busca do Cep.")});

    // No service on that port: its reason, the address as it was.
    pointAt(QString("http://127.0.0.1:%1/ws/AtendeCliente").arg(testsupport::FreeTcpPort()));
    lookUp(*window, "01310100");
    ASSERT_EQ(messages.texts().size(), 1);
    // Only the start of the message is fixed. The rest carries the reason reported by the failed
    // call.
    EXPECT_TRUE(messages.texts().first().startsWith(
        QString::fromUtf8("Não foi possível consultar o Cep: serviço de consulta indisponível")))
        << messages.texts().first().toStdString();
    EXPECT_EQ(Edit(*window, "edEndereco")->text(), "AVENIDA PAULISTA");
    EXPECT_EQ(Combo(*window, "cbUF")->currentText(), "SP");

    // A fault answer: its message.
    testsupport::SalesServerProcess failing;
    ASSERT_TRUE(failing.start({"--fail", "consultaCEP=500"}));
    pointAt(failing.baseUrl() + "/ws/AtendeCliente");
    lookUp(*window, "01310100");
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(
                                    "Não foi possível consultar o Cep: Falha simulada em consultaCEP.")});
    EXPECT_EQ(Edit(*window, "edCidade")->text(), "SAO PAULO");
}

} // namespace
