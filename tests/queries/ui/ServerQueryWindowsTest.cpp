/*
 * Tests two query windows that fetch their data from a demo sales server provided by
 * DemoServerSuite: the registration lookup and the invoiced-products query. Each test finds
 * widgets by object name and types into them. It runs the search through the fixture's query
 * helper, which clicks the button and follows the window's busyChanged and queryFinished signals.
 * Results are checked against rows read straight from the server with serverSelect, and recorded
 * message texts are compared word for word. Some tests first change the local database, the
 * REP_ONLINE environment variable or App() settings, because the windows read these when built or
 * when querying.
 */
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "queries/ui/TfrmConsultaCadastro.h"
#include "queries/ui/TfrmConsultaProdutoFaturado.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/DemoServerSuite.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Fixture that adds a helper which runs one query to the end, and a recorder that collects the
// messages the windows produce.
class ServerQueryWindowsTest : public testsupport::DemoServerSuite
{
protected:
    // Clicks the query button and waits for the end of the query.
    void query(ServerQueryWindow& window, QPushButton* button)
    {
        // Clearing first means each check sees only the messages of this query, not those of
        // earlier steps.
        messages.clear();
        // The spies exist before the click, so signals emitted during the click itself are not
        // missed.
        QSignalSpy busy(&window, &ServerQueryWindow::busyChanged);
        QSignalSpy finished(&window, &ServerQueryWindow::queryFinished);
        button->click();
        // A query refused before starting, such as one with no criterion, ends inside click().
        // Only a running query is checked for disabled buttons and waited on.
        if (window.Querying()) {
            EXPECT_FALSE(button->isEnabled());
            EXPECT_FALSE(window.findChild<QPushButton*>("btFechar")->isEnabled());
            // The wait is limited to 20 seconds.
            ASSERT_TRUE(finished.wait(20000));
            // A running query must emit busyChanged exactly twice: true when it starts and false
            // when it ends.
            ASSERT_EQ(busy.size(), 2);
            EXPECT_TRUE(busy[0][0].toBool());
            EXPECT_FALSE(busy[1][0].toBool());
        }
        // Whether or not the query ran, the button must be usable again afterwards.
        EXPECT_TRUE(button->isEnabled());
    }

    MessageRecorder messages;
};

TEST_F(ServerQueryWindowsTest, RegistrationLookupShowsTheServersCustomers)
{
    // LIMIT 1 ordered by CL_SEQCLI picks the lowest-numbered customer of type 'N'. That customer
    // is expected to come back marked NEGATIVADO.
    const store::Rows blocked = serverSelect(
        "SELECT CL_SEQCLI, CL_RAZAO, CL_ESTADO FROM CLIENTE WHERE CL_TIPO = 'N' ORDER BY CL_SEQCLI LIMIT 1");
    ASSERT_EQ(blocked.size(), 1);
    TfrmConsultaCadastro window(db, module);
    window.show();
    QApplication::setActiveWindow(&window);
    testsupport::type(&window, "edRazao", blocked.text(0, "CL_RAZAO"));
    window.findChild<QComboBox*>("cbUF")->setCurrentText(blocked.text(0, "CL_ESTADO"));
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    ASSERT_GE(window.RowCount(), 1);
    // Name and state can match several customers, so the row is found by CL_SEQCLI; if it appears
    // more than once, the last match is kept.
    int found = -1;
    for (int i = 0; i < window.RowCount(); ++i)
        if (window.Row(i).CL_SEQCLI == blocked.number(0, "CL_SEQCLI"))
            found = i;
    ASSERT_GE(found, 0);
    EXPECT_EQ(window.Row(found).Obs, "NEGATIVADO");
    QAbstractItemModel* model = window.findChild<QTableView*>("dbgClientes")->model();
    // The grid's column 5 shows the Obs text, and the same cell must have a red background.
    EXPECT_EQ(model->index(found, 5).data().toString(), "NEGATIVADO");
    EXPECT_EQ(model->index(found, 5).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(window.ConectouServidor());
    EXPECT_TRUE(window.RecebeuCadastro());

    // A name with an apostrophe reaches the server whole: no match, no error.
    testsupport::type(&window, "edRazao", "D'AVILA SEM IGUAL");
    // Typing a new criterion is enough to empty the grid, before any query runs.
    EXPECT_EQ(window.RowCount(), 0); // a changed criterion closes the result
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(window.RowCount(), 0);

    // No criterion.
    window.findChild<QLineEdit*>("edRazao")->clear();
    // Index 0 of cbUF is taken here as "no state chosen".
    window.findChild<QComboBox*>("cbUF")->setCurrentIndex(0);
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Necessário informar parâmetro para busca.")});
}

TEST_F(ServerQueryWindowsTest, RegistrationFailuresShowTheirOwnReason)
{
    // A separate server whose BuscaCadastroNovoJSON answers with a simulated 500, so the error
    // text can be traced to that call.
    testsupport::SalesServerProcess failing;
    ASSERT_TRUE(failing.start({"--seed", "demo", "--scale", "1", "--fail", "BuscaCadastroNovoJSON=500"}));
    // This module talks only to the failing server, not to the suite's shared one.
    TClientModule failingModule(failing.endpoints(), ConnectionLimits{3000, 5});
    TfrmConsultaCadastro window(db, failingModule);
    window.show();
    window.findChild<QComboBox*>("cbUF")->setCurrentText("SP");
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("Erro ao consultar os clientes: "))
        << messages.texts()[0].toStdString();
    EXPECT_TRUE(messages.texts()[0].contains("Falha simulada em BuscaCadastroNovoJSON."));

    // The server gone: the connection's reason, not the last query's.
    failing.stop();
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith(QString::fromUtf8(
        "Erro na conexão ao servidor. Por favor, tente mais tarde.\nSe o erro persistir, entre em "
        "contato com nosso suporte.\nFalha na conexão ao servidor.")))
        << messages.texts()[0].toStdString();
    EXPECT_FALSE(messages.texts()[0].contains("Falha simulada"));
    EXPECT_FALSE(window.ConectouServidor());

    // With REP_ONLINE at 0 the window refuses with its own offline message. The variable is set
    // back to 1 right after.
    qputenv("REP_ONLINE", "0");
    query(window, window.findChild<QPushButton*>("btPesquisar"));
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(),
              QStringList{QString::fromUtf8(
                  "Necessário conexão com a internet para consultar cadastro de clientes.")});
}

TEST_F(ServerQueryWindowsTest, SellerColumnIsHiddenFromRepresentatives)
{
    // A user who is not a supervisor must not see column 3 of the grid. The window reads the flag
    // when it is built, so each case needs a new window.
    db.run("UPDATE TB_USUARIO SET SUPERVISOR = 'N'");
    TfrmConsultaCadastro window(db, module);
    window.show();
    EXPECT_TRUE(window.findChild<QTableView*>("dbgClientes")->isColumnHidden(3));
    db.run("UPDATE TB_USUARIO SET SUPERVISOR = 'S'");
    TfrmConsultaCadastro supervisor(db, module);
    supervisor.show();
    EXPECT_FALSE(supervisor.findChild<QTableView*>("dbgClientes")->isColumnHidden(3));
}

TEST_F(ServerQueryWindowsTest, InvoicedProductsOfOneCustomer)
{
    // Picks the customer/product pair with the most invoiced items; ties go to the lowest
    // customer, then the lowest product.
    const store::Rows invoiced = serverSelect(
        "SELECT P.PD_CODCLI, I.IT_CODPRO, COUNT(*) AS N FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = "
        "I.PD_NUMPED WHERE P.PD_FATURAM IS NOT NULL GROUP BY 1, 2 ORDER BY 3 DESC, 1, 2 LIMIT 1");
    ASSERT_EQ(invoiced.size(), 1);
    // Going through qint64 drops the fractional part of the number, so the code reads like 42 and
    // not 42.0.
    const QString customer = QString::number(qint64(invoiced.number(0, "PD_CODCLI")));
    const QString product = invoiced.text(0, "IT_CODPRO");
    const QString otherProduct = "SEMVENDA1";
    // The local customer code is stored zero-padded to six digits, for example 42 becomes
    // "000042".
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, ESTADO) VALUES (:C, 'CLIENTE FATURADO', 'SP')",
           {{":C", QString("%1").arg(customer.toInt(), 6, 10, QChar('0'))}});
    db.run(
        "INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, LIBERADO) VALUES (:P, 'FILTRO', 'GOL', 'S')",
        {{":P", product}});
    db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, LIBERADO) VALUES (:P, 'JUNTA', 'UNO', 'S')",
           {{":P", otherProduct}});

    // The product box takes its maximum length from App().ProductCodeLength when the window is
    // built.
    App().ProductCodeLength = 12;
    TfrmConsultaProdutoFaturado window(db, module);
    window.show();
    QApplication::setActiveWindow(&window);
    EXPECT_EQ(window.findChild<QLineEdit*>("edCodProduto")->maxLength(), 12);
    auto* search = window.findChild<QPushButton*>("btPesquisar");

    // No customer, whichever box has the focus: refused, never customer 0.
    testsupport::type(&window, "edCodProduto", product);
    // The product box holds the focus, yet the refusal must move the focus to the customer box.
    window.findChild<QLineEdit*>("edCodProduto")->setFocus();
    query(window, search);
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Cliente não informado corretamente.")});
    EXPECT_EQ(QApplication::focusWidget(), window.findChild<QLineEdit*>("edCodCliente"));

    // Without a record picker its button waits for a later version; a chosen record fills the box
    // and is looked up.
    auto* pickCustomer = window.findChild<QPushButton*>("btBuscaCliente");
    EXPECT_FALSE(pickCustomer->isEnabled());
    EXPECT_EQ(pickCustomer->toolTip(), QString::fromUtf8("Disponível em uma próxima versão"));
    QWidget* anchor = nullptr;
    // Installs the customer and product picker callbacks. The customer callback records the widget
    // it was opened under.
    window.SetPickers(
        [&](QWidget* under) {
            anchor = under;
            return std::optional<LookupChoice>({customer.toDouble(), customer.rightJustified(6, '0')});
        },
        [&](QWidget*) {
            return std::optional<LookupChoice>({0, product});
        });
    pickCustomer->click();
    EXPECT_EQ(anchor, window.findChild<QLineEdit*>("edCodCliente"));
    EXPECT_EQ(window.findChild<QLineEdit*>("edCodCliente")->text(), customer.rightJustified(6, '0'));
    EXPECT_EQ(window.findChild<QLineEdit*>("edNomeCliente")->text(), "CLIENTE FATURADO");
    window.findChild<QPushButton*>("btBuscaProduto")->click();
    EXPECT_EQ(window.findChild<QLineEdit*>("edDescricaoProduto")->text(), "FILTRO GOL");
    window.findChild<QLineEdit*>("edCodCliente")->clear();

    // The code typed without zeros is looked up locally as six digits.
    testsupport::type(&window, "edCodCliente", customer);
    window.LookUpCustomer();
    EXPECT_EQ(window.findChild<QLineEdit*>("edNomeCliente")->text(), "CLIENTE FATURADO");
    window.LookUpProduct();
    EXPECT_EQ(window.findChild<QLineEdit*>("edDescricaoProduto")->text(), "FILTRO GOL");
    query(window, search);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // The query returns one row per invoiced item, so the count N from the server query is the
    // expected row total.
    ASSERT_EQ(window.RowCount(), invoiced.number(0, "N"));
    for (int i = 0; i < window.RowCount(); ++i)
        EXPECT_EQ(window.Row(i).IT_CODPRO, product);
    // The most recently invoiced order for this pair must be the grid's first row.
    const store::Rows first = serverSelect(
        QString(
            "SELECT P.PD_NUMPED, P.PD_NUMNF, I.IT_QTDNF FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = "
            "I.PD_NUMPED WHERE P.PD_CODCLI = %1 AND I.IT_CODPRO = '%2' AND P.PD_FATURAM IS NOT NULL ORDER BY "
            "P.PD_FATURAM DESC LIMIT 1")
            .arg(customer, product));
    EXPECT_EQ(window.Row(0).PD_NUMPED, first.number(0, "PD_NUMPED"));
    EXPECT_EQ(window.Row(0).PD_NUMNF, first.number(0, "PD_NUMNF"));
    QAbstractItemModel* model = window.findChild<QTableView*>("dbgSaidas")->model();
    EXPECT_EQ(model->index(0, 0).data().toString(), QString::number(qint64(first.number(0, "PD_NUMPED"))));
    // The quantity is compared as a number through EditRole rather than as the displayed text.
    EXPECT_EQ(model->index(0, 3).data(Qt::EditRole).toDouble(), first.number(0, "IT_QTDNF"));

    // A product never invoiced to the customer: an empty grid and no message.
    testsupport::type(&window, "edCodProduto", otherProduct);
    window.LookUpProduct();
    query(window, search);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(window.RowCount(), 0);

    // An unknown product leaves the description empty and the query refuses.
    testsupport::type(&window, "edCodProduto", "NAOEXISTE");
    window.LookUpProduct();
    // The product lookup alone reports the missing product, before any query.
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Produto não localizado.")});
    query(window, search);
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Produto não informado corretamente.")});

    testsupport::type(&window, "edCodCliente", "999999"); // leaving the product box looks it up again
    // Typing into the customer box leaves the product box, which looks up the product again and
    // adds another message. Clearing here keeps only the customer lookup's message.
    messages.clear();
    window.LookUpCustomer();
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Cliente não localizado.")});
    EXPECT_EQ(window.findChild<QLineEdit*>("edNomeCliente")->text(), "");
}

} // namespace
