// The order window's totals, freight and payment term, its document and its e-mail.

#include "OrderWindowFixture.h"
#include "SmtpPeer.h"
#include "common/Numbers.h"
#include "common/Rounding.h"
#include "orders/OrderDocument.h"
#include "orders/ui/ImprimePedido.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "support/TestFiles.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTableWidget>

namespace {

// Orders here run without free terms and with a PR freight of 30 below a minimum of 2.500, so
// totals, freight and term can be checked against the stored header and lines.
class OrderWindowMoney : public OrderWindow
{
protected:
    OrderWindowMoney()
    {
        // Terms are chosen in the payment window; PR orders under 2.500 pay 30 of freight.
        App().PrazoLivreFlag = false;
        // Both the program's flag and the company row are set to N.
        f.db.run("UPDATE TB_EMPRESA SET PRAZOLIVRE = 'N'");
        f.insert("TB_FRETES", {{"CODIGO", 1},
                               {"TRANSPORTADORA", 3},
                               {"UF", "PR"},
                               {"CIDADE", "9999999"},
                               {"VALORFRETE", 30.0},
                               {"VALORMINIMO", 2500.0}});
    }

    // A new order of customer 12 with A100 (24 x 72 = 1.728) and D100 (2 x 100 = 200).
    void twoLines(TfrmCadastroPedidos& w)
    {
        w.resize(1280, 720);
        show(w);
        type(child<QLineEdit>(&w, "edCodCliente"), "12");
        QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
        // Discount 10 on A100's 80 gives 72 a piece.
        addProduct(w, "A100", "24", "10");
        addProduct(w, "D100", "2", "0");
        ASSERT_EQ(w.LineCount(), 2) << messages.texts().join(" | ").toStdString();
    }

    // Reads one header column of the order, NULL as 0; the column is pasted into the SQL, so it
    // takes a column name, not a value.
    double header(qint64 id, const QString& column)
    {
        return f.db
            .scalar("SELECT COALESCE(" + column + ",0) FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}})
            .toDouble();
    }
    // Sums one line column over the order's lines; an order with no lines gives 0.
    double lineSum(qint64 id, const QString& column)
    {
        return f.db
            .scalar("SELECT COALESCE(SUM(" + column + "),0) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID",
                    {{":ID", id}})
            .toDouble();
    }
    // The two total labels must show what the stored header and lines add up to.
    void expectTotalsOfStoredOrder(TfrmCadastroPedidos& w, double expectedTotal)
    {
        const qint64 id = w.NumeroPedido();
        // Goods plus freight rounded to cents, plus expenses rounded, e.g. 1.928 + 30 + 38,56 =
        // 1.996,56; the half-cent tolerance absorbs floating error.
        const double total =
            RoundTo(header(id, "VALOR") + header(id, "VALORFRETE"), 2) + RoundTo(header(id, "DESPESAS"), 2);
        EXPECT_NEAR(total, expectedTotal, 0.005);
        const double withTaxes = total + RoundTo(lineSum(id, "IPI"), 2) + RoundTo(lineSum(id, "ST"), 2);
        // FormatNumber with these arguments gives two decimals with thousand dots, as in
        // "1.928,00".
        EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(),
                  "Total do Pedido: R$ " + FormatNumber(2, true, false, total));
        EXPECT_EQ(child<QLabel>(&w, "lbTotalImposto")->text(),
                  "Total do Pedido C/ Imposto: R$ " + FormatNumber(2, true, false, withTaxes));
    }
    void screenshot(QWidget& w, const QString& name)
    {
        // Screenshots are written only when REP_SCREENSHOT_DIR is set.
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            w.grab().save(dir + '/' + name + ".png");
    }
};

TEST_F(OrderWindowMoney, TotalsFollowTheLinesTheFreightAndTheTerm)
{
    TfrmCadastroPedidos w(f.db);
    twoLines(w);
    const qint64 id = w.NumeroPedido();
    // 1.728 + 200 = 1.928.
    EXPECT_DOUBLE_EQ(header(id, "VALOR"), 1928);
    // Under the minimum: 30 of freight shown, not charged until "Usar Frete:" is ticked.
    auto* freight = child<QLabel>(&w, "lbValorFrete");
    auto* useFreight = child<QCheckBox>(&w, "cbUsarFrete");
    EXPECT_EQ(freight->text(), "30,00");
    EXPECT_TRUE(freight->isVisibleTo(&w));
    EXPECT_TRUE(useFreight->isVisibleTo(&w));
    // FOB while the freight is due; it turns CIF once the minimum is reached.
    EXPECT_EQ(child<QComboBox>(&w, "cbTipoFrete")->currentText(), "FOB");
    // 1.928 means the shown 30 is not yet in the stored freight.
    expectTotalsOfStoredOrder(w, 1928);
    // 24 + 2 = 26 pieces.
    EXPECT_EQ(child<QLabel>(&w, "lbItens")->text(), "2 Itens / 26 Peças");

    useFreight->click();
    // Ticking the box adds the 30: 1.928 + 30 = 1.958.
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "Total do Pedido: R$ 1.958,00");

    // The term 030/060 (2 % surcharge) chosen in the payment window reprices the lines.
    bool termWindowSeen = false;
    testsupport::WhenShown<TfrmCondicaoPagamento>([&](TfrmCondicaoPagamento* p) {
        termWindowSeen = true;
        auto* grid = p->findChild<QTableWidget*>("dbgPrazos");
        ASSERT_EQ(grid->rowCount(), 1);
        EXPECT_EQ(grid->item(0, 0)->text(), "30/60 DIAS");
        EXPECT_EQ(grid->item(0, 1)->text(), "2");
        EXPECT_EQ(grid->item(0, 2)->text(), "45");
        // The payment window's total already includes the ticked freight.
        EXPECT_EQ(p->findChild<QLabel*>("lbTotal")->text(), "Valor Total do Pedido: R$ 1.958,00");
        screenshot(*p, "TfrmCondicaoPagamento");
        grid->selectRow(0);
        p->findChild<QPushButton*>("btConfirmar")->click();
    });
    QTest::mouseClick(child<QPushButton>(&w, "btPagamento"), Qt::LeftButton);
    ASSERT_TRUE(termWindowSeen);
    // The repricing ran under its gauge, which is gone again.
    auto* gauge = w.findChild<QProgressBar*>("pbAtualizando");
    ASSERT_NE(gauge, nullptr);
    // The gauge counts one step per line, two here, and ends full.
    EXPECT_EQ(gauge->maximum(), 2);
    EXPECT_EQ(gauge->value(), 2);
    EXPECT_FALSE(w.findChild<QWidget*>("pnAtualizando")->isVisible());
    EXPECT_TRUE(child<QWidget>(&w, "pnCabecalho")->isEnabled());
    // Confirming a term ends the typing state.
    EXPECT_FALSE(w.PedidoEmDigitacao());
    EXPECT_EQ(child<QLineEdit>(&w, "edParcela01")->text(), "030");
    EXPECT_EQ(child<QLineEdit>(&w, "edParcela02")->text(), "060");
    // The term is stored both as the installment days and as its code.
    EXPECT_EQ(f.db.scalar("SELECT CONDICAOPAGAMENTONF || '|' || CAST(CODIGOPRAZO AS INTEGER) FROM TB_PEDIDO")
                  .toString(),
              "030/060|7");
    // 2 % of the goods: 1.928 × 0.02 = 38,56.
    EXPECT_NEAR(header(id, "DESPESAS"), 38.56, 1e-9);
    EXPECT_DOUBLE_EQ(header(id, "VALORFRETE"), 30);
    expectTotalsOfStoredOrder(w, 1928 + 30 + 38.56);
    screenshot(w, "TfrmCadastroPedidos-totais");

    // D100 edited to 8 pieces: 2.528 reaches the minimum, so the freight goes at once.
    addProduct(w, "D100", "8", "0");
    // The edit replaces D100's line instead of adding a third.
    ASSERT_EQ(w.LineCount(), 2);
    // 1.728 + 8 × 100 = 2.528, at least the 2.500 minimum.
    EXPECT_DOUBLE_EQ(header(id, "VALOR"), 2528);
    EXPECT_DOUBLE_EQ(header(id, "VALORFRETE"), 0);
    EXPECT_EQ(freight->text(), "0,00");
    EXPECT_FALSE(freight->isVisibleTo(&w));
    EXPECT_EQ(child<QComboBox>(&w, "cbTipoFrete")->currentText(), "CIF");
    // Expenses are read back from the header rather than fixed, since the edit reprices the order.
    expectTotalsOfStoredOrder(w, 2528 + header(id, "DESPESAS"));
    // A changed order without free terms goes back to one installment at 0 days.
    EXPECT_EQ(child<QLineEdit>(&w, "edParcelas")->text(), "1");
    EXPECT_EQ(child<QLineEdit>(&w, "edParcela01")->text(), "0");

    // D100 deleted: back under the minimum, the freight is charged again in the same step.
    auto* grid = child<QTableView>(&w, "dbgItensPedido");
    // The grid gets focus and the current row so Delete reaches it; row 1 is D100, the second line
    // added.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_EQ(w.LineCount(), 1);
    EXPECT_DOUBLE_EQ(header(id, "VALOR"), 1728);
    // Back at 1.728 the freight is stored again without ticking the box.
    EXPECT_DOUBLE_EQ(header(id, "VALORFRETE"), 30);
    EXPECT_EQ(freight->text(), "30,00");
    expectTotalsOfStoredOrder(w, 1728 + 30 + header(id, "DESPESAS"));
}

TEST_F(OrderWindowMoney, SaveWritesTheOrderPdfAndTheMailCarriesIt)
{
    TfrmCadastroPedidos w(f.db);
    twoLines(w);
    const qint64 id = w.NumeroPedido();
    // Saving opens the payment window; the handler backs out of it so the save goes on.
    leavePaymentWindow();
    QTest::mouseClick(child<QPushButton>(&w, "btSalvar"), Qt::LeftButton);
    ASSERT_FALSE(w.PedidoEmDigitacao()) << messages.texts().join(" | ").toStdString();

    // The document is rewritten in PdfDir after the save.
    const QString pdf = OrderPdfPath(App().PdfDir, id, {}, QDate::currentDate());
    // The document is written in the background, so the test waits up to 20 s for the file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 20000);
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdf, dir + "/pedido.pdf");
    // pdftotext turns the document into text so the customer, both codes and the total can be
    // found in it.
    const testsupport::ProcessResult text = testsupport::RunProcess("pdftotext", {"-layout", pdf, "-"});
    ASSERT_EQ(text.exitCode, 0);
    for (const char* expected : {"AUTO PECAS JOAO LTDA", "A100", "D100", "1.928,00"})
        EXPECT_TRUE(text.out.contains(expected)) << expected << "\n" << text.out.toStdString();

    // The mail: its own 7-digit PDF, to the customer, through the company's SMTP server.
    SmtpPeer peer(SmtpPeer::Options{.tls = SmtpPeer::Tls::Plain});
    ASSERT_TRUE(peer.start());
    // The company row points the mail at the local SMTP peer on its port, without authentication
    // or SSL.
    f.db.run("UPDATE TB_EMPRESA SET RAZAO = 'Norvex', EMAIL = 'vendas@norvex.test', SMTP = '127.0.0.1', "
             "PORTA = :PORTA, AUTENTICACAO = 'N', SSL = 'N'",
             {{":PORTA", QString::number(peer.port())}});
    bool mailWindowSeen = false;
    // The mail window opens with the customer's address and the fixed subject; the handler sends
    // at once.
    testsupport::WhenShown<TfrmEnvioEmail>([&](TfrmEnvioEmail* m) {
        mailWindowSeen = true;
        EXPECT_EQ(m->findChild<QLineEdit*>("edDestinatario")->text(), "joao@exemplo.com.br");
        EXPECT_EQ(m->Assunto, "Pedido de vendas");
        m->findChild<QPushButton*>("btEnviar")->click();
    });
    QTest::mouseClick(child<QPushButton>(&w, "btEmail"), Qt::LeftButton);
    ASSERT_TRUE(mailWindowSeen);
    QTRY_COMPARE_WITH_TIMEOUT(peer.messages().size(), 1, 20000);
    // The attachment is a separate file, the order number padded to seven digits with .PDF, e.g.
    // order 5 gives 0000005.PDF.
    const QString sent = App().PdfDir + QString::number(id).rightJustified(7, '0') + ".PDF";
    const MimeMessage mime = MimeMessage::parse(peer.messages().first().data);
    // Text part and attachment; the attachment must equal the file's bytes.
    ASSERT_EQ(mime.parts.size(), 2);
    EXPECT_EQ(mime.parts[1].body, testsupport::ReadFile(sent));
    EXPECT_TRUE(peer.messages().first().recipients.contains("<joao@exemplo.com.br>"));
    // The header records the address the mail went to.
    QTRY_COMPARE_WITH_TIMEOUT(
        f.db.scalar("SELECT EMAIL_ENVIADO FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}}).toString(),
        QString("joao@exemplo.com.br"), 20000);

    // A document that cannot be written is never sent.
    QFile::remove(sent);
    // With a folder where the file goes, the document cannot be written.
    QDir().mkpath(sent); // a folder in the file's place
    // Messages are cleared so only the failed send's message is counted.
    messages.clear();
    mailWindowSeen = false;
    QTest::mouseClick(child<QPushButton>(&w, "btEmail"), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_FALSE(mailWindowSeen);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("Erro na geração do PDF do pedido: "))
        << messages.texts().first().toStdString();
    // The peer still holds only the first mail.
    EXPECT_EQ(peer.messages().size(), 1);
}

TEST_F(OrderWindowMoney, DeletedOrderLeavesItsDocument)
{
    TfrmCadastroPedidos w(f.db);
    twoLines(w);
    const qint64 id = w.NumeroPedido();
    leavePaymentWindow();
    QTest::mouseClick(child<QPushButton>(&w, "btSalvar"), Qt::LeftButton);
    const QString pdf = OrderPdfPath(App().PdfDir, id, {}, QDate::currentDate());
    // Every background document of the window is written before the file is taken away.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf) && w.findChildren<TGeraPDFPedido*>().isEmpty(), 20000);
    // The file is removed so that finding it after the delete shows the delete wrote it.
    QFile::remove(pdf);

    QTest::mouseClick(child<QPushButton>(&w, "btExcluir"), Qt::LeftButton);
    // Deleting removes the header and every line.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);
    EXPECT_TRUE(QFile::exists(pdf));
    // The window is left with no order number.
    EXPECT_EQ(w.NumeroPedido(), 0);
}

TEST_F(OrderWindowMoney, DocumentsNeedAStoredOrderWithLines)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    for (const char* name : {"btVisualizar", "btEmail"}) {
        auto* b = child<QPushButton>(&w, name);
        b->setEnabled(true); // the checks stand even when the button is reached
        // Cleared on each pass so each button's message is checked on its own.
        messages.clear();
        b->click();
        EXPECT_EQ(messages.texts(), QStringList{"Pedido ainda não gravado."}) << name;
    }
}

} // namespace
