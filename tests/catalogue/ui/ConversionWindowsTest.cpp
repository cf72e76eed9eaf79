// The conversion table and its import window against the reference server.
#include "catalogue/ui/TfrmConsultaTabConvProdutoCliente.h"
#include "catalogue/ui/TfrmImportacao.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportDocument.h"
#include "server/TClientModule.h"
#include "support/DemoServerSuite.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// With REP_SCREENSHOT_DIR set (under xvfb and the xcb platform), the window as drawn and the whole
// screen, to look at.
void Screenshot(QWidget* w, const QString& name)
{
    // Without the variable, this returns at once, so ordinary runs save nothing.
    const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    const QRect screen = w->screen()->availableGeometry();
    // Centres the window horizontally, 10 pixels below the top of the available area, so the whole
    // frame is on screen for the grab.
    w->move(screen.topLeft() + QPoint((screen.width() - w->frameGeometry().width()) / 2, 10));
    // Gives the window 300 ms to be placed and painted before the capture.
    QTest::qWait(300);
    w->grab().save(dir + "/" + name + ".png");
    // The whole-screen image comes from the external "import" command and is saved next to the
    // window's image.
    QProcess::execute("import", {"-window", "root", dir + "/" + name + "-screen.png"});
}

class ConversionWindows : public testsupport::DemoServerSuite
{
protected:
    void SetUp() override
    {
        // The base class's set-up runs first, so `dir`, `db` and the server connection exist
        // before they are used below.
        DemoServerSuite::SetUp();
        // Points the application at the test directory, where the import test later reads
        // Config.ini.
        App().SetAppDir(dir.path());
        // Copies the first three server products that are not deleted into the local product
        // table. The short description fills both description columns, so the windows can find the
        // products locally.
        const store::Rows products = serverSelect(
            "SELECT PR_CODPRO, PR_DESCRI2 FROM PRODUTO WHERE EXCLUIDO = 0 ORDER BY PR_CODPRO LIMIT 3");
        ASSERT_EQ(products.size(), 3);
        for (int i = 0; i < products.size(); ++i) {
            codes << products.text(i, "PR_CODPRO");
            db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO_RESUMIDA, DESCRICAO_BUSCA) VALUES (:C, :D, :D)",
                   {{":C", codes.last()}, {":D", products.text(i, "PR_DESCRI2")}});
        }
        // A customer of the demo seller without pairs on the server yet, different in each test.
        const store::Rows customers =
            serverSelect("SELECT CL_SEQCLI FROM CLIENTE WHERE CL_REPRES = 1 AND CL_SEQCLI NOT IN (SELECT "
                         "IDCLIENTE FROM CONV_CLIENTE_PROD) ORDER BY CL_SEQCLI LIMIT 1 OFFSET :O",
                         {{":O", offset++}});
        ASSERT_EQ(customers.size(), 1);
        customer = customers.number(0, "CL_SEQCLI");
        ASSERT_GT(customer, 0);
    }

    // Maps each product code to the customer's own code on the server. The server column is
    // CODCLINPROD, while the local table's is CODPRODCLIN.
    std::map<QString, QString> serverPairs()
    {
        const store::Rows rows = serverSelect(
            "SELECT CODPROD, CODCLINPROD FROM CONV_CLIENTE_PROD WHERE IDCLIENTE = :C", {{":C", customer}});
        std::map<QString, QString> pairs;
        for (int i = 0; i < rows.size(); ++i)
            pairs[rows.text(i, "CODPROD")] = rows.text(i, "CODCLINPROD");
        return pairs;
    }
    std::map<QString, QString> localPairs()
    {
        const store::Rows rows = db.select(
            "SELECT CODPROD, CODPRODCLIN FROM TB_CONVCLIENTEPROD WHERE IDCLIENTE = :C", {{":C", customer}});
        std::map<QString, QString> pairs;
        for (int i = 0; i < rows.size(); ++i)
            pairs[rows.text(i, "CODPROD")] = rows.text(i, "CODPRODCLIN");
        return pairs;
    }

    void waitChange(TfrmConsultaTabConvProdutoCliente& window, QPushButton* button)
    {
        // The spy is created before the click so a quickly emitted signal is not missed.
        QSignalSpy finished(&window, &TfrmConsultaTabConvProdutoCliente::changeFinished);
        button->click();
        // Busy right after the click shows the change runs in the background; the wait allows it
        // up to 20 seconds.
        ASSERT_TRUE(window.Busy());
        ASSERT_TRUE(finished.wait(20000));
    }

    inline static int offset = 0;
    QStringList codes;
    double customer = 0;
    // Answers each question with Yes, so the delete confirmation below goes ahead; the texts it
    // records are what the tests compare.
    MessageRecorder messages{DialogButton::Yes};
};

TEST_F(ConversionWindows, APairIsAddedChangedAndRemovedHereAndOnTheServer)
{
    TfrmConsultaTabConvProdutoCliente window(db, module, {}, customer, "CLIENTE TESTE");
    // Limits the size to the available screen, minus a margin for the frame.
    window.resize(QSize(900, 600).boundedTo(window.screen()->availableGeometry().size() - QSize(16, 40)));
    window.show();
    // Makes the window active so the key presses sent later reach it.
    QApplication::setActiveWindow(&window);
    auto* code = window.findChild<QLineEdit*>("edCodProduto");
    auto* customerCode = window.findChild<QLineEdit*>("edCodCliente");
    auto* confirm = window.findChild<QPushButton*>("btConfirmar");
    // Confirm stays disabled until a product has been looked up.
    EXPECT_FALSE(confirm->isEnabled());

    code->setText(codes[0]);
    // A product with no pair yet opens an insert ("I"). It locks the product code and the import
    // button until the change is confirmed.
    window.LookUpProduct();
    EXPECT_TRUE(window.Editing());
    EXPECT_EQ(window.PendingOperation(), "I");
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_FALSE(code->isEnabled());
    EXPECT_FALSE(window.findChild<QPushButton*>("btImportar")->isEnabled());
    customerCode->setText("MEU-1");
    Screenshot(&window, "TfrmConsultaTabConvProdutoCliente-editando");
    waitChange(window, confirm);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_FALSE(window.Editing());
    // After confirmation the local pair and the server pair must agree.
    EXPECT_EQ(localPairs(), (std::map<QString, QString>{{codes[0], "MEU-1"}}));
    EXPECT_EQ(serverPairs(), localPairs());
    ASSERT_EQ(window.RowCount(), 1);
    EXPECT_TRUE(window.findChild<QPushButton*>("btExcluir")->isEnabled());
    EXPECT_TRUE(code->isEnabled());
    Screenshot(&window, "TfrmConsultaTabConvProdutoCliente");

    // The same product again is a change.
    code->setText(codes[0]);
    window.LookUpProduct();
    // An existing pair opens a change ("A"), and the customer's code is loaded into the field for
    // editing.
    EXPECT_EQ(window.PendingOperation(), "A");
    EXPECT_EQ(customerCode->text(), "MEU-1");
    customerCode->setText("MEU-2");
    waitChange(window, confirm);
    EXPECT_EQ(localPairs(), (std::map<QString, QString>{{codes[0], "MEU-2"}}));
    EXPECT_EQ(serverPairs(), localPairs());

    // The server refuses an empty code: nothing changes and nothing is said.
    code->setText(codes[1]);
    window.LookUpProduct();
    customerCode->clear();
    // Confirms with the customer's code left empty.
    waitChange(window, confirm);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(localPairs().size(), 1u);

    // An unknown product.
    code->setText("NAO-EXISTE-999");
    window.LookUpProduct();
    // An unknown code only produces the message and leaves editing mode off.
    EXPECT_EQ(messages.texts(), QStringList({QString::fromUtf8("Produto não localizado.")}));
    EXPECT_FALSE(window.Editing());

    // Delete in the grid removes the current pair after the question.
    messages.clear();
    auto* grid = window.findChild<QTableView*>("dbgConversao");
    grid->setFocus();
    // The spy exists before the Delete key is sent, as in `waitChange`.
    QSignalSpy finished(&window, &TfrmConsultaTabConvProdutoCliente::changeFinished);
    QTest::keyClick(grid, Qt::Key_Delete);
    ASSERT_TRUE(finished.wait(20000));
    // The first recorded message is the question, which names the product about to be removed.
    EXPECT_TRUE(messages.texts().value(0).startsWith(
        QString::fromUtf8("Tem certeza que deseja excluir o produto ") + codes[0]));
    EXPECT_TRUE(localPairs().empty());
    EXPECT_TRUE(serverPairs().empty());
    EXPECT_EQ(window.RowCount(), 0);
}

TEST_F(ConversionWindows, WithoutACustomerNothingCanBeChanged)
{
    // Customer 0 with no name stands for no customer at all.
    TfrmConsultaTabConvProdutoCliente window(db, module, {}, 0, QString());
    window.show();
    // The warning appears as soon as the window is shown, and the product field stays disabled.
    EXPECT_EQ(messages.texts(),
              QStringList({QString::fromUtf8("Necessário informar o cliente para a tabela de conversão.")}));
    EXPECT_FALSE(window.findChild<QLineEdit*>("edCodProduto")->isEnabled());
    window.findChild<QLineEdit*>("edCodProduto")->setText(codes[0]);
    window.LookUpProduct();
    EXPECT_FALSE(window.Editing());
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_CONVCLIENTEPROD").toInt(), 0);
    // Closing stays possible even with everything else locked.
    EXPECT_TRUE(window.findChild<QPushButton*>("btFechar")->isEnabled());
}

TEST_F(ConversionWindows, ImportListsTheErrorsAndStoresTheAcceptedPairs)
{
    const QString file = dir.filePath("conversao.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Four lines: a valid pair, a blank line, a line with three fields, and a product with an
    // empty customer code. Reading keeps the first and last as rows and records the other two as
    // errors, the blank line first.
    out.write((codes[0] + ";CLI-A\n\n" + codes[1] + ";X;Y\n" + codes[2] + ";\n").toUtf8());
    out.close();
    int previews = 0;
    ConversionWindowServices services;
    // Returns the file instead of opening a dialog, and counts previews instead of showing them.
    services.chooseFile = [&](QWidget*) { return file; };
    services.preview = [&](const reports::ReportDocument&, QWidget*) { ++previews; };
    TfrmImportacao window(db, module, services, customer);
    window.show();
    window.btArquivoClick();
    ASSERT_EQ(window.Reading().rows.size(), 2u);
    ASSERT_EQ(window.Reading().errors.size(), 2);
    EXPECT_EQ(window.Reading().errors[0].erro, "Linha em Branco");
    EXPECT_EQ(window.findChild<QTableView*>("dbgErros")->model()->rowCount(), 2);
    Screenshot(&window, "TfrmImportacao");
    // Printing the error list hands one document to the preview.
    window.findChild<QPushButton*>("btImprimir")->click();
    EXPECT_EQ(previews, 1);

    QSignalSpy finished(&window, &TfrmImportacao::importFinished);
    window.findChild<QPushButton*>("btConfirmar")->click();
    ASSERT_TRUE(finished.wait(20000));
    // The empty code is refused by the server: the counts say so, no success text.
    EXPECT_TRUE(window.LastMessage().contains("1 produto(s) gravado(s), 1 recusado(s)"))
        << window.LastMessage().toStdString();
    // Only the pair with a customer code reaches both tables; the empty one is refused by the
    // server.
    EXPECT_EQ(localPairs(), (std::map<QString, QString>{{codes[0], "CLI-A"}}));
    EXPECT_EQ(serverPairs(), localPairs());
    // The window stays open after the import finishes.
    EXPECT_TRUE(window.isVisible());

    // The character options are kept in Config.ini as they are clicked.
    window.findChild<QCheckBox*>("cbPonto")->click();
    EXPECT_FALSE(catalogue::ImportSettings::Read(dir.filePath("Config.ini")).ponto);
}

} // namespace
