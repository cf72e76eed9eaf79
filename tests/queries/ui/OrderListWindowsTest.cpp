/*
 * Tests drive the order list window, the monthly history window and the main window through their
 * widgets, on the HistoryFixture database, while a MessageRecorder collects every message box and
 * answers Yes unless told otherwise. The OrderLists fixture copies the global App() context,
 * changes rounding, the PDF folder and the company lines, and restores the copy in its destructor.
 * localList keeps the document, mail and hold services from OrderDocumentServices and swaps
 * transmit, open and openOrdersChanged for lambdas that record ids and counts in fixture fields,
 * which the tests then check. Windows opened by a click are handled by WhenShown callbacks
 * registered before that click. The last test builds the history report from SearchOrderHistory
 * with no window at all.
 */
#include "HistoryFixture.h"
#include "app/AppStyle.h"
#include "app/OrderWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/OrderDocument.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmCadastroPedidosConsulta.h"
#include "orders/ui/TfrmImportacaoProdutosPed.h"
#include "queries/OrderHistory.h"
#include "queries/ui/TfrmConsultaPedidos.h"
#include "queries/ui/TfrmConsultaPedidosMes.h"
#include "reports/ReportDocument.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "server/TClientModule.h"
#include "support/SalesServerProcess.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace queries;

namespace {

using testsupport::child;
using testsupport::type;

// Saves a picture of a window in $REP_KEEP_PDF_DIR, when set, for looking at it.
void KeepScreenshot(QWidget* widget, const QString& name)
{
    // Read on every call; when the variable is unset or empty nothing is grabbed, so ordinary runs
    // write no files.
    const QString dir = qEnvironmentVariable("REP_KEEP_PDF_DIR");
    if (!dir.isEmpty())
        widget->grab().save(dir + '/' + name);
}

// Each test gets a fresh HistoryFixture database, its own message recorder and empty recording
// lists, since gtest builds the fixture anew per test.
class OrderLists : public ::testing::Test
{
protected:
    OrderLists()
    {
        // The copy is taken before any field is changed, so the destructor brings back the values
        // the process had, including fields a test changes later.
        saved = App();
        App().RoundingDecimals = 2;
        App().LastUpdate = "12/12/2026 08:00:00";
        // PdfDir ends with a slash; OrderPdfPath and QDir(App().PdfDir).filePath in the tests are
        // built on this value.
        App().PdfDir = QDir(f.appDir()).filePath("PDF") + '/';
        App().CompanyAddressLine = "RUA DAS PECAS 100 - CENTRO - CURITIBA - PR";
        App().CompanyContactLine = "Fone: (41) 3333-0000";
    }
    // Restores every field of the context, so a test that changes App() does not leak into the
    // next one.
    ~OrderLists() override { App() = saved; }

    // The local list with the program's document, mail and hold services, the others counted.
    std::unique_ptr<TfrmConsultaPedidos> localList()
    {
        // Starting from the program's services keeps the real PDF, mail and hold checks; only the
        // three members below are replaced.
        OrderListServices services = OrderDocumentServices(f.db);
        // Records the order id and returns false without doing anything else; tests compare the
        // recorded ids and their order.
        services.transmit = [this](QWidget*, qint64 id) {
            transmitted << id;
            return false;
        };
        // Opening an order only records its id, so no order window appears during these tests.
        services.open = [this](QWidget*, qint64 id) { opened << id; };
        // Counts each report of changed open orders; tests expect 1 after a cancel or delete and 0
        // when the action was refused.
        services.openOrdersChanged = [this] { ++openOrdersReports; };
        auto window = std::make_unique<TfrmConsultaPedidos>(f.db, services);
        // EXPECT rather than ASSERT, since an ASSERT cannot be used in a function that returns a
        // value; the window is returned even if exposure timed out.
        window->resize(1100, 600);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }
    // The status is set first and the search clicked afterwards, because changing the status alone
    // empties the list.
    void search(TfrmConsultaPedidos& w, const QString& status)
    {
        child<QComboBox>(&w, "cbStatus")->setCurrentText(status);
        child<QPushButton>(&w, "btPesquisar")->click();
    }
    // Ids are read in grid order, so comparing against a list also checks the sort order.
    static QList<qint64> listed(const TfrmConsultaPedidos& w)
    {
        QList<qint64> ids;
        for (int i = 0; i < w.RowCount(); ++i)
            ids << w.Row(i).IDPEDIDO;
        return ids;
    }
    // Names come back in the fixed order of this list, not in tab order, which is why expected
    // lists follow it.
    static QStringList enabledButtons(QWidget& w)
    {
        QStringList names;
        for (const char* name : {"btTransmitir", "btEmail", "btCancelar", "btExcluir", "btVisualizar"})
            if (child<QPushButton>(&w, name)->isEnabled())
                names << name;
        return names;
    }
    // Reads the database, not the window; for a deleted order the query yields an invalid value
    // whose string is empty, which the main-window test expects.
    QString status(qint64 id)
    {
        return f.db.scalar("SELECT STATUS_PEDIDO FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}})
            .toString();
    }

    HistoryFixture f;
    AppContext saved;
    // Yes answers every question unless queueAnswers puts other answers in front.
    MessageRecorder messages{DialogButton::Yes};
    QList<qint64> transmitted;
    QList<qint64> opened;
    int openOrdersReports = 0;
};

} // namespace

// Runs through the list's life: empty start, search, switching status, typed criteria, an invalid
// date and a single date bound.
TEST_F(OrderLists, LocalListButtonsAndTotalsFollowTheListAndTheCurrentRow)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    // Focus starts on the status box and no action button is enabled before any search.
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>(&w, "cbStatus"));
    EXPECT_TRUE(enabledButtons(w).isEmpty());

    search(w, "Aberto");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(listed(w), (QList<qint64>{5, 2, 1}));
    // The total uses the Brazilian format, dot for thousands and comma for decimals, and ends with
    // the order count.
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "Total: R$ 1.350,40 - 3 pedidos");
    EXPECT_EQ(enabledButtons(w),
              (QStringList{"btTransmitir", "btEmail", "btCancelar", "btExcluir", "btVisualizar"}));
    auto* grid = child<QTableView>(&w, "dbgBuscaPedido");
    // A search that finds rows moves focus to the grid.
    EXPECT_EQ(QApplication::focusWidget(), grid);
    const QAbstractItemModel* model = grid->model();
    EXPECT_EQ(model->index(0, 4).data().toString(), "000000-OFICINA NOVA ME");
    EXPECT_EQ(model->index(2, 6).data().toString(), "1.000,50");
    EXPECT_EQ(model->index(2, 9).data().toString(), "00003-TRANSPORTES BETA");
    // The second row's background is compared with an exact colour.
    EXPECT_EQ(model->index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(250, 248, 245));
    KeepScreenshot(&w, "consulta-pedidos.png");

    // Another status closes the list; transmitted orders may only be viewed and mailed.
    child<QComboBox>(&w, "cbStatus")->setCurrentText("Transmitido");
    // Changing the status empties the grid and the totals line at once and disables every button,
    // without a search.
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "");
    EXPECT_TRUE(enabledButtons(w).isEmpty());
    child<QPushButton>(&w, "btPesquisar")->click();
    EXPECT_EQ(listed(w), (QList<qint64>{3}));
    // With one order the count reads "1 pedido", in the singular.
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "Total: R$ 300,00 - 1 pedido");
    EXPECT_EQ(enabledButtons(w), (QStringList{"btEmail", "btVisualizar"}));
    // The transmitted order shows its assigned number in the second column.
    EXPECT_EQ(model->index(0, 1).data().toString(), "88001");

    // Typing a criterion closes the list too.
    type(child<QLineEdit>(&w, "edNumeroPedido"), "4");
    // Typing in the number box empties the list just as a status change does.
    EXPECT_EQ(w.RowCount(), 0);
    search(w, "Transmitido");
    // A search that finds nothing gives one message and sends focus back to the status box.
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum pedido encontrado."});
    EXPECT_EQ(QApplication::focusWidget(), child<QComboBox>(&w, "cbStatus"));

    messages.clear();
    type(child<QLineEdit>(&w, "edNumeroPedido"), "");
    // A day the month does not have is typed into the start date; the search is refused with an
    // Error message, focus goes to that field and the list stays empty.
    type(child<QLineEdit>(&w, "meDataInicial"), "31022026");
    search(w, "Aberto");
    EXPECT_EQ(messages.texts(), QStringList{"Data inicial inválida."});
    EXPECT_EQ(messages.messages().value(0).kind, MessageKind::Error);
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w, "meDataInicial"));
    EXPECT_EQ(w.RowCount(), 0);

    // One date alone bounds one side.
    messages.clear();
    // With only a start date, order 1 falls outside while 5 and 2 remain.
    type(child<QLineEdit>(&w, "meDataInicial"), "10122026");
    search(w, "Aberto");
    EXPECT_EQ(listed(w), (QList<qint64>{5, 2}));
}

// The customer code box looks up the name as focus leaves it.
TEST_F(OrderLists, CustomerBoxShowsTheNameOrSaysItIsUnknown)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    // Typing alone does not fill the name; moving focus to the search button triggers the lookup
    // checked next.
    type(child<QLineEdit>(&w, "edCodCliente"), "13");
    child<QPushButton>(&w, "btPesquisar")->setFocus();
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "MARIA SILVA");
    child<QPushButton>(&w, "btPesquisar")->click();
    // The customer criterion narrows the Aberto search to order 2.
    EXPECT_EQ(listed(w), (QList<qint64>{2}));

    type(child<QLineEdit>(&w, "edCodCliente"), "77");
    // An unknown code clears the name while still typing, but the message only comes when focus
    // leaves, and focus is sent back to the code box.
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "");
    child<QPushButton>(&w, "btPesquisar")->setFocus();
    EXPECT_EQ(messages.texts(), QStringList{"Cliente não localizado."});
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w, "edCodCliente"));
}

// The customer picker from the keyboard: F5 in the code box opens it, the choice fills the box and
// its name; Tab reaches the "..." after the code box.
TEST_F(OrderLists, F5InTheCustomerCodeOpensThePicker)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    auto* code = child<QLineEdit>(&w, "edCodCliente");
    code->setFocus();
    // Tab from the code box must land on the picker button, before the name box.
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&w, "btBuscaCliente"));
    // Registered before F5, since F5 opens the picker; the callback types a name into the search
    // box and Return picks the match.
    testsupport::WhenShown<TfrmBuscaCadastro>([](TfrmBuscaCadastro* picker) {
        QTest::keyClicks(picker->findChild<QLineEdit*>("edPesquisa"), "MARIA");
        QTest::keyClick(picker->findChild<QLineEdit*>("edPesquisa"), Qt::Key_Return);
    });
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F5);
    // The chosen code comes back written with six digits, leading zeros included.
    EXPECT_EQ(code->text(), "000013");
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "MARIA SILVA");
}

TEST_F(OrderLists, OrderOnTheOrderWindowIsNeitherOpenedNorChanged)
{
    // The entry window is opened on order 1, which holds that order against changes from the list.
    TfrmCadastroPedidos entry(f.db, {}, nullptr, 1);
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&entry));
    ASSERT_EQ(entry.NumeroPedido(), 1);
    // Clears what opening the entry window may have said, so the loop below sees only the list's
    // messages.
    messages.clear();

    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    search(w, "Aberto");
    w.SelectOrder(1);
    ASSERT_EQ(w.CurrentOrder(), 1);
    const QString held = "Esse pedido já aberto na tela de digitação.";
    // With Yes as the default answer, a confirmation question would show up as the first message;
    // the held message alone proves the refusal comes before it.
    for (const char* button : {"btTransmitir", "btCancelar", "btExcluir"}) {
        messages.clear();
        child<QPushButton>(&w, button)->click();
        EXPECT_EQ(messages.texts(), QStringList{held}) << button; // refused before any question
        EXPECT_EQ(messages.messages().value(0).kind, MessageKind::Error);
    }
    messages.clear();
    // Return on the grid would open the order; it is refused with the same text.
    QTest::keyClick(child<QTableView>(&w, "dbgBuscaPedido"), Qt::Key_Return);
    EXPECT_EQ(messages.texts(), QStringList{held});
    EXPECT_TRUE(transmitted.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(openOrdersReports, 0);
    EXPECT_EQ(status(1), "Aberto");
    // The order's seven counted rows survive all four attempts.
    EXPECT_EQ(f.orderRows(1), 7);

    // Another order is free; the same one once the order window moved on.
    messages.clear();
    // Order 2 is not held, so both opening and transmitting go through to the recording services.
    w.SelectOrder(2);
    QTest::keyClick(child<QTableView>(&w, "dbgBuscaPedido"), Qt::Key_Return);
    child<QPushButton>(&w, "btTransmitir")->click();
    EXPECT_EQ(opened, QList<qint64>{2});
    EXPECT_EQ(transmitted, QList<qint64>{2});
    // Moving the entry window to a new order releases order 1, so the next transmit is accepted.
    entry.NovoPedido();
    w.SelectOrder(1);
    child<QPushButton>(&w, "btTransmitir")->click();
    EXPECT_EQ(transmitted, (QList<qint64>{2, 1}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Cancel needs a confirmation; a No leaves the order as it was.
TEST_F(OrderLists, CancelAsksMarksTheOrderAndRefreshesTheList)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    search(w, "Aberto");
    w.SelectOrder(2);
    // The queued No answers only the first question; later questions get the default Yes.
    messages.queueAnswers({DialogButton::No});
    child<QPushButton>(&w, "btCancelar")->click();
    EXPECT_EQ(messages.texts(), QStringList{"Tem certeza que deseja cancelar o pedido?"});
    EXPECT_EQ(status(2), "Aberto");

    messages.clear();
    child<QPushButton>(&w, "btCancelar")->click();
    EXPECT_EQ(messages.texts(), QStringList{"Tem certeza que deseja cancelar o pedido?"});
    // The cancel marks the header instead of deleting it: status Cancelado, ATIVO set to C and the
    // change date set to today in dd/MM/yyyy.
    const store::Rows row =
        f.db.select("SELECT STATUS_PEDIDO, ATIVO, DATA_ALTERACAO FROM TB_PEDIDO WHERE IDPEDIDO = 2");
    EXPECT_EQ(row.text(0, "STATUS_PEDIDO"), "Cancelado");
    EXPECT_EQ(row.text(0, "ATIVO"), "C");
    EXPECT_EQ(row.text(0, "DATA_ALTERACAO"), QDate::currentDate().toString("dd/MM/yyyy"));
    EXPECT_EQ(openOrdersReports, 1);
    // The list is searched again at once, so the cancelled order leaves it and focus goes back to
    // the grid.
    EXPECT_EQ(listed(w), (QList<qint64>{5, 1}));
    EXPECT_EQ(QApplication::focusWidget(), child<QTableView>(&w, "dbgBuscaPedido"));
}

// The window checks the order's row again before acting, so a change made after the list was
// loaded is reported instead of carried out.
TEST_F(OrderLists, OrderChangedElsewhereIsReportedAndLeavesTheList)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    const QString transmittedText = "Pedido não está mais em aberto. Novo Status: Transmitido";
    struct Case
    {
        qint64 id;
        const char* button;
        const char* elsewhere; // what another window did after the list was loaded
        QString message;
        MessageKind kind;
    };
    const char* const transmit =
        "UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', NUMERO = 88002 WHERE IDPEDIDO = 2";
    const Case cases[] = {
        {2, "btCancelar", transmit, transmittedText, MessageKind::Information},
        {2, "btExcluir", transmit, transmittedText, MessageKind::Information},
        {2, "btTransmitir", transmit, transmittedText, MessageKind::Information},
        {5, "btExcluir", "DELETE FROM TB_PEDIDO WHERE IDPEDIDO = 5", "Pedido não localizado.",
         MessageKind::Error},
    };
    for (const Case& c : cases) {
        // Case by case order 2 is put back to Aberto, since the previous case transmitted it and
        // the search would otherwise not list it.
        f.db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Aberto' WHERE IDPEDIDO = 2");
        search(w, "Aberto");
        w.SelectOrder(c.id);
        ASSERT_EQ(w.CurrentOrder(), c.id);
        // Runs after the list is loaded and the order selected, standing for another window's
        // change.
        f.db.run(c.elsewhere);
        messages.clear();
        child<QPushButton>(&w, c.button)->click();
        // A changed status is reported as Information with the new status; a missing row is
        // reported as an Error.
        EXPECT_EQ(messages.texts(), QStringList{c.message}) << c.button;
        EXPECT_EQ(messages.messages().value(0).kind, c.kind) << c.button;
        // After each refusal the list is searched again, so the order drops out and focus returns
        // to the grid.
        EXPECT_FALSE(listed(w).contains(c.id)) << c.button;
        EXPECT_EQ(QApplication::focusWidget(), child<QTableView>(&w, "dbgBuscaPedido")) << c.button;
    }
    // None of the refused actions reached the transmit service or reported changed open orders.
    EXPECT_TRUE(transmitted.isEmpty());
    EXPECT_EQ(openOrdersReports, 0);
}

// The delete of lines, branch rows and header must succeed or fail as one unit.
TEST_F(OrderLists, DeleteRemovesLinesBranchesAndHeaderTogetherOrNothing)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    search(w, "Aberto");
    ASSERT_EQ(f.orderRows(1), 7);

    // The header's delete fails after the lines and branch rows went: everything stays.
    f.db.exec("CREATE TEMP TRIGGER FAIL_HEADER BEFORE DELETE ON TB_PEDIDO WHEN OLD.IDPEDIDO = 1 "
              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    w.SelectOrder(1);
    child<QPushButton>(&w, "btExcluir")->click();
    // The question comes first, then one error message that carries the database's own text.
    ASSERT_EQ(messages.texts().size(), 2) << messages.texts().join('|').toStdString();
    EXPECT_EQ(messages.texts()[0], "Tem certeza que deseja excluir o pedido?");
    EXPECT_TRUE(messages.texts()[1].startsWith("Não foi possível excluir o pedido."))
        << messages.texts()[1].toStdString();
    EXPECT_TRUE(messages.texts()[1].contains("disco cheio"));
    // All seven rows are back, so the earlier deletes were undone with the failed one; no report
    // ran and the order stays listed.
    EXPECT_EQ(f.orderRows(1), 7);
    EXPECT_EQ(openOrdersReports, 0);
    EXPECT_TRUE(listed(w).contains(1));

    // Without the trigger the same steps delete everything and report once.
    f.db.exec("DROP TRIGGER FAIL_HEADER");
    messages.clear();
    w.SelectOrder(1);
    child<QPushButton>(&w, "btExcluir")->click();
    EXPECT_EQ(messages.texts(), QStringList{"Tem certeza que deseja excluir o pedido?"});
    EXPECT_EQ(f.orderRows(1), 0);
    EXPECT_EQ(openOrdersReports, 1);
    EXPECT_EQ(listed(w), (QList<qint64>{5, 2}));
    // Its document stays in the PDF folder.
    EXPECT_TRUE(QFile::exists(OrderPdfPath(App().PdfDir, 1, {})))
        << OrderPdfPath(App().PdfDir, 1, {}).toStdString();
}

TEST_F(OrderLists, MailOfAnUnregisteredCustomerGoesToTheAddressInTheOrder)
{
    auto window = localList();
    TfrmConsultaPedidos& w = *window;
    // Gives order 5 a line, because an order without lines has no document to attach.
    f.insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", 5},
                                 {"CODIGOPRODUTO", "A500"},
                                 {"QUANTIDADE", 2.0},
                                 {"VALORLIQUIDO", 8.0},
                                 {"QUANTIDADENF", 2.0},
                                 {"VALORNF", 8.0}});
    search(w, "Aberto");
    w.SelectOrder(5);
    QString recipient, attachment;
    // Registered before the click that opens the mail window; it reads both fields and closes the
    // window.
    testsupport::WhenShown<TfrmEnvioEmail>([&](TfrmEnvioEmail* mail) {
        recipient = child<QLineEdit>(mail, "edDestinatario")->text();
        attachment = child<QLineEdit>(mail, "edAnexo")->text();
        mail->findChild<QPushButton*>("btFechar")->click();
    });
    child<QPushButton>(&w, "btEmail")->click();
    EXPECT_EQ(recipient, "compras@oficinanova.com.br");
    // Compared in upper case, since the file is found in the PDF folder whatever its case.
    EXPECT_EQ(attachment.toUpper(), "0000005.PDF"); // found in the PDF folder ignoring case
    EXPECT_TRUE(QFile::exists(QDir(App().PdfDir).filePath("0000005.PDF")));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // An order without lines has no document.
    w.SelectOrder(2);
    child<QPushButton>(&w, "btVisualizar")->click();
    // Order 2 has no lines, so viewing is refused with a message.
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum item lançado no pedido."});
    messages.clear();
    // Mailing the same order fails while building the PDF and leaves no file behind.
    child<QPushButton>(&w, "btEmail")->click();
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("Erro na geração do PDF do pedido: "))
        << messages.texts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(QDir(App().PdfDir).filePath("0000002.PDF")));
}

// The monthly history window: search, sorting, the printed listing, the customer chart and date
// checking.
TEST_F(OrderLists, MonthlyHistoryListsPrintsAndCharts)
{
    TfrmConsultaPedidosMes w(f.db);
    std::vector<reports::ReportDocument> shown;
    // Documents go to this list instead of a viewer, so the test reads their texts and drawing
    // operations.
    w.SetReportViewer([&](const reports::ReportDocument& doc, QWidget*) { shown.push_back(doc); });
    w.resize(1000, 560);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* sellers = child<QComboBox>(&w, "cbVendedor");
    // The seller box holds three entries and has focus when the window opens.
    EXPECT_EQ(sellers->count(), 3);
    EXPECT_EQ(QApplication::focusWidget(), sellers);
    auto* status = child<QPushButton>(&w, "btStatus");
    // The status button stays disabled with its tooltip, even after a search.
    EXPECT_FALSE(status->isEnabled());
    EXPECT_EQ(status->toolTip(), "Disponível em uma próxima versão");
    // Listing and chart need rows; both are disabled until a search finds some.
    EXPECT_FALSE(child<QPushButton>(&w, "btListagem")->isEnabled());

    child<QPushButton>(&w, "btPesquisar")->click();
    ASSERT_EQ(w.RowCount(), 4);
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "Total: R$ 1.625,75 - 4 pedidos");
    EXPECT_TRUE(child<QPushButton>(&w, "btListagem")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w, "btGrafico")->isEnabled());
    EXPECT_FALSE(status->isEnabled());
    KeepScreenshot(&w, "pedidos-mes.png");

    // A click on "Valor" sorts ascending; the listing follows the grid.
    auto* grid = child<QTableView>(&w, "dbgHistorico");
    // The header's signal is emitted directly for the Valor column, as a click would, sorting
    // ascending, so the smallest order comes first.
    grid->horizontalHeader()->sectionClicked(5);
    EXPECT_EQ(w.Row(0).Pedido, "500104");
    // A current row is set before printing to check that the listing leaves it where it was.
    grid->setCurrentIndex(grid->model()->index(2, 0));
    child<QPushButton>(&w, "btListagem")->click();
    ASSERT_EQ(shown.size(), 1u);
    const QStringList texts = shown[0].texts(0);
    EXPECT_EQ(shown[0].title, "Histórico de Pedidos");
    // The listing follows the grid's sort, not the order of the search.
    EXPECT_LT(texts.indexOf("500104"), texts.indexOf("500103"));
    EXPECT_LT(texts.indexOf("500102"), texts.indexOf("500101"));
    // The listing's total is the search's total, whatever the sort.
    EXPECT_EQ(texts.value(texts.indexOf("Valor Total:") + 1), "1.625,75");
    EXPECT_TRUE(texts.contains("RUA DAS PECAS 100 - CENTRO - CURITIBA - PR"));
    EXPECT_EQ(grid->currentIndex().row(), 2);

    // The chart of the current row's customer; a customer without sales is told so.
    const int maria = w.Row(2).Codigo_Cliente == "000013" ? 2 : 1;
    ASSERT_EQ(w.Row(maria).Codigo_Cliente, "000013");
    grid->setCurrentIndex(grid->model()->index(maria, 0));
    child<QPushButton>(&w, "btGrafico")->click();
    // For a customer without sales in the last six months no chart is made, only the message.
    EXPECT_EQ(messages.texts(), QStringList{"Nenhuma venda encontrada nos últimos 6 meses."});
    grid->setCurrentIndex(grid->model()->index(0, 0));
    child<QPushButton>(&w, "btGrafico")->click();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].title, "Gráfico de cliente");
    // The chart for row 0 holds one chart operation on its first page.
    EXPECT_EQ(shown[1].ops(0, reports::DrawOp::Kind::Chart).size(), 1u);

    // A new criterion closes the list and clears the totals line.
    sellers->setCurrentText("00007-OUTRO");
    // A new seller empties the grid and the totals line before any search.
    EXPECT_EQ(w.RowCount(), 0);
    EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(), "");
    child<QPushButton>(&w, "btPesquisar")->click();
    EXPECT_EQ(w.RowCount(), 2); // the seller's rows, with and without a number

    messages.clear();
    // A thirteenth month is refused, with focus sent to the end-date field.
    type(child<QLineEdit>(&w, "meDataFinal"), "31132026");
    child<QPushButton>(&w, "btPesquisar")->click();
    EXPECT_EQ(messages.texts(), QStringList{"Data final inválida."});
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w, "meDataFinal"));
}

// Both list buttons start disabled and RegisterOrderWindows enables them; the work area shows one
// window at a time.
TEST_F(OrderLists, MainWindowOpensBothListsAndAnOrderOverTheList)
{
    TfrmPrincipal main(&f.db);
    // The module is handed to RegisterOrderWindows and, later, to SetServer for the cancel and
    // delete cases.
    TClientModule server(testsupport::LoopbackEndpoints(1), ConnectionLimits{1000, 1});
    for (const char* button : {"btConsultaPedido", "btPedidosMes"})
        EXPECT_FALSE(main.Button(button)->isEnabled()) << button;
    RegisterOrderWindows(main, f.db, server);
    f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    // As large as on a maximised laptop screen: the list has the room the order needs.
    main.resize(1366, 768 - 70);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // Both lists are opened; the history, opened last, is the one showing.
    for (const char* button : {"btConsultaPedido", "btPedidosMes"}) {
        ASSERT_TRUE(main.Button(button)->isEnabled()) << button;
        main.Button(button)->click();
    }
    auto* history = main.WorkArea()->findChild<TfrmConsultaPedidosMes*>();
    ASSERT_TRUE(history);
    EXPECT_TRUE(history->isVisible());
    EXPECT_TRUE(child<QPushButton>(history, "btDataInicial")->isEnabled());

    // Clicking the list button again brings back the list already in the work area and hides the
    // history.
    main.Button("btConsultaPedido")->click();
    auto* list = main.WorkArea()->findChild<TfrmConsultaPedidos*>();
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->isVisible());
    EXPECT_FALSE(history->isVisible());
    // Enter moves on in the embedded window too; Enter on a row opens its order.
    auto* number = list->findChild<QLineEdit*>("edNumeroPedido");
    number->setFocus();
    // Return in the number box moves focus to the next field, the status box.
    QTest::keyClick(number, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), list->findChild<QComboBox*>("cbStatus"));
    list->findChild<QPushButton*>("btPesquisar")->click();
    list->SelectOrder(1);
    KeepScreenshot(&main, "principal-consulta.png");
    auto* grid = list->findChild<QTableView*>("dbgBuscaPedido");
    // The order comes up in its own window, modal over the list and as large as it.
    qint64 shownOrder = 0;
    QString shownCustomer;
    int shownLines = -1;
    QRect shownAt;
    bool modal = false;
    // Records what the order window shows, then closes it so the key press below returns.
    testsupport::WhenShown<TfrmCadastroPedidosConsulta>([&](TfrmCadastroPedidosConsulta* order) {
        shownOrder = order->NumeroPedido();
        shownCustomer = order->findChild<QLineEdit*>("edCodCliente")->text();
        shownLines = order->LineCount();
        shownAt = order->geometry();
        modal = order->windowModality() == Qt::ApplicationModal;
        KeepScreenshot(order, "pedido-da-consulta.png");
        order->findChild<QPushButton*>("btFechar")->click();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(shownOrder, 1);
    // The consultation window shows customer code 12 for order 1.
    EXPECT_EQ(shownCustomer, "12");
    EXPECT_EQ(shownLines, 2);
    EXPECT_TRUE(modal);
    // Both sides are in global coordinates: the order window covers exactly the area of the list.
    EXPECT_EQ(shownAt, QRect(list->mapToGlobal(QPoint(0, 0)), list->size()));
    EXPECT_EQ(list->CurrentOrder(), 1);
    // Asked of the main window, since the application focus may not be back while the closed
    // window is still going away.
    EXPECT_EQ(main.focusWidget(), grid); // the main window's focus, once it is active again

    // Its import is the consultation's.
    list->SelectOrder(2);
    QString importOrigin;
    QPoint importAt, consultationCorner;
    QSize importSize;
    testsupport::WhenShown<TfrmCadastroPedidosConsulta>([&](TfrmCadastroPedidosConsulta* order) {
        testsupport::WhenShown<TfrmImportacaoProdutosPed>([&](TfrmImportacaoProdutosPed* import) {
            importOrigin = import->Origem();
            importAt = import->frameGeometry().topLeft();
            importSize = import->frameGeometry().size();
            consultationCorner = order->frameGeometry().topLeft();
            import->reject();
        });
        QTest::mouseClick(order->findChild<QPushButton*>("btImp"), Qt::LeftButton);
        order->findChild<QPushButton*>("btFechar")->click();
    });
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(importOrigin, "Consulta");
    // 400 px right of and 64 px below the consultation window's corner, moved only as far as the
    // screen needs.
    EXPECT_EQ(importAt,
              FitInside(consultationCorner + QPoint(400, 64), importSize, main.screen()->availableGeometry())
                  .topLeft());
    // A corner at the origin could make the expected position meet the result by chance; this
    // rules it out.
    EXPECT_NE(consultationCorner, QPoint(0, 0));

    // An order cancelled or deleted on its own window closes that window, starts the open-orders
    // report and leaves the list.
    const QByteArray online = qgetenv("REP_ONLINE");
    qputenv("REP_ONLINE", "1");
    main.SetServer(&server);
    struct Case
    {
        qint64 id;
        const char* button;
        const char* status; // afterwards; empty when the order is gone
    };
    for (const Case& c : {Case{2, "btCancelarPedido", "Cancelado"}, Case{1, "btExcluir", ""}}) {
        list->SelectOrder(c.id);
        ASSERT_EQ(list->CurrentOrder(), c.id) << c.button;
        // A fresh spy per case counts only that case's finished report.
        QSignalSpy reported(&main, &TfrmPrincipal::openOrdersReportFinished);
        // No report may be running already, otherwise the check after the click could not tell it
        // was this one.
        ASSERT_FALSE(App().OpenOrdersUpdateRunning);
        bool closedByItself = true;
        bool reportStarted = false;
        testsupport::WhenShown<TfrmCadastroPedidosConsulta>([&](TfrmCadastroPedidosConsulta* order) {
            // If the window has not closed itself within 5000 ms the timer closes it and marks the
            // case failed; parented to the window, it goes away with it.
            QTimer::singleShot(5000, order, [&closedByItself, order] {
                closedByItself = false;
                order->close();
            });
            order->findChild<QPushButton*>(c.button)->click();
            // Read right after the click, while the report started by the cancel or delete is
            // still running.
            reportStarted = App().OpenOrdersUpdateRunning;
        });
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_TRUE(closedByItself) << c.button;
        EXPECT_TRUE(reportStarted) << c.button;
        // The signal may have arrived before wait is called; a count of one then also passes.
        EXPECT_TRUE(reported.wait(30000) || reported.size() == 1) << c.button;
        // Empty for the deleted order, whose row is gone.
        EXPECT_EQ(status(c.id), c.status) << c.button;
        EXPECT_FALSE(listed(*list).contains(c.id)) << c.button;
    }
    // Order 1 lost all its rows; only order 5 is left in the list.
    EXPECT_EQ(f.orderRows(1), 0);
    EXPECT_EQ(listed(*list), QList<qint64>{5});
    // The server is detached before the module goes out of scope with the test.
    main.SetServer(nullptr);
    qputenv("REP_ONLINE", online);

    // "&Fechar" leaves the work area to the window before.
    list->findChild<QPushButton*>("btFechar")->click();
    EXPECT_TRUE(history->isVisible());
    KeepScreenshot(&main, "principal-pedidos-mes.png");
}

// Both lists as the main window shows them beside the side bar on a 1366×768 laptop screen (less
// a task bar of 40 pixels and a title bar of 30): every column shows its whole title and values, a
// customer name of fifty-five characters included; the grid scrolls sideways.
TEST_F(OrderLists, ColumnsShowWholeValuesInTheMainWindowOfALaptopScreen)
{
    // Style and palette are application-wide; they are saved here and put back at the end, because
    // ApplyLightTheme changes them for later tests too.
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    ApplyLightTheme(*qApp);
    // The long name is cut to 55 characters before storing, so the widest expected name is exactly
    // that long.
    f.db.run(
        "UPDATE TB_CLIENTE SET RAZAO = :R WHERE CODIGO = '000012'",
        {{":R", QString::fromUtf8("DISTRIBUIDORA DE AUTOPEÇAS E ACESSÓRIOS JOÃO DA SILVA LTDA").left(55)}});
    f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    {
        TfrmPrincipal main(&f.db);
        TClientModule server(testsupport::LoopbackEndpoints(1), ConnectionLimits{1000, 1});
        RegisterOrderWindows(main, f.db, server);
        main.resize(1366, 768 - 70);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        // Processes events first so column widths are settled, then checks every column against
        // both the width its values need and the width its title needs.
        const auto expectWhole = [&main](QTableView* grid, const char* state) {
            SCOPED_TRACE(state);
            QApplication::processEvents();
            if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
                main.grab().save(dir + "/" + state + "-1366x768.png");
            EXPECT_LE(main.width(), 1366);
            QHeaderView* titles = grid->horizontalHeader();
            for (int c = 0; c < titles->count(); ++c) {
                const std::string title =
                    grid->model()->headerData(c, Qt::Horizontal).toString().toStdString();
                // The cast calls the public member of QAbstractItemView; QTableView's override of
                // sizeHintForColumn is protected.
                EXPECT_GE(titles->sectionSize(c),
                          static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c))
                    << "the values of \"" << title << "\" are cut";
                EXPECT_GE(titles->sectionSize(c), titles->sectionSizeHint(c)) << "\"" << title << "\" is cut";
            }
        };

        QTest::mouseClick(main.Button("btConsultaPedido"), Qt::LeftButton);
        auto* list = main.WorkArea()->findChild<TfrmConsultaPedidos*>();
        ASSERT_TRUE(list);
        QTest::mouseClick(child<QPushButton>(list, "btPesquisar"), Qt::LeftButton);
        ASSERT_GT(list->RowCount(), 0);
        // Makes sure the long name is among the rows, otherwise the width check would not cover
        // it.
        bool longName = false;
        for (int row = 0; row < list->RowCount(); ++row)
            longName = longName || list->Row(row).Cliente().contains(QString::fromUtf8("JOÃO DA SILVA"));
        ASSERT_TRUE(longName);
        expectWhole(child<QTableView>(list, "dbgBuscaPedido"), "TfrmConsultaPedidos");

        QTest::mouseClick(main.Button("btPedidosMes"), Qt::LeftButton);
        auto* history = main.WorkArea()->findChild<TfrmConsultaPedidosMes*>();
        ASSERT_TRUE(history);
        QTest::mouseClick(child<QPushButton>(history, "btPesquisar"), Qt::LeftButton);
        ASSERT_EQ(history->RowCount(), 4);
        expectWhole(child<QTableView>(history, "dbgHistorico"), "TfrmConsultaPedidosMes");
    }
    QApplication::setStyle(QString(style));
    QApplication::setPalette(palette);
}

// Builds the history report directly from the search, outside any window.
TEST(OrderHistoryReport, ListingShowsEveryRowAndTheTotals)
{
    HistoryFixture f;
    // Empty criteria return all four history rows, as the count at the end of the listing
    // confirms.
    const HistorySearch found = SearchOrderHistory(f.db, {});
    reports::FrameOptions frame;
    frame.company = {"RUA DAS PECAS 100 - CENTRO - CURITIBA - PR", "Fone: (41) 3333-0000"};
    const reports::ReportDocument doc = OrderHistoryReport(found.rows, frame);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.title, "Histórico de Pedidos");
    if (const QString keep = qEnvironmentVariable("REP_KEEP_PDF_DIR"); !keep.isEmpty())
        reports::WritePdf(doc, keep + "/historico-pedidos.pdf");
    const QStringList texts = doc.texts(0);
    for (const char* expected :
         {"Histórico de Pedidos", "Pedido", "Cliente", "Razão Social", "Data", "Faturado", "Status", "Valor",
          "500101", "000012", "AUTO PECAS JOAO LTDA", "28/11/2026", "30/11/2026", "FATURADO", "1.200,00",
          "300,25", "RUA DAS PECAS 100 - CENTRO - CURITIBA - PR", "Fone: (41) 3333-0000"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected;
    // One page-number text and one date-time text on the single page.
    EXPECT_TRUE(texts.filter(QRegularExpression("^Página")).size() == 1) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.filter(QRegularExpression("^Data/Hora")).size() == 1) << texts.join('|').toStdString();
    EXPECT_FALSE(doc.ops(0, reports::DrawOp::Kind::Logo).empty());
    // Rows in the order given, then the summary.
    EXPECT_LT(texts.indexOf("500101"), texts.indexOf("500102"));
    EXPECT_LT(texts.indexOf("500103"), texts.indexOf("500104"));
    // The summary is read by position: value after "Valor Total:", then the count label and the
    // count.
    const int total = int(texts.indexOf("Valor Total:"));
    ASSERT_GT(total, texts.indexOf("500104"));
    EXPECT_EQ(texts.value(total + 1), "1.625,75");
    EXPECT_EQ(texts.value(total + 2), "Total de Pedidos:");
    EXPECT_EQ(texts.value(total + 3), "4");

    // A long history runs over pages with the column heads on each and the totals on the last.
    std::vector<HistoryRow> many(150, found.rows[1]);
    const reports::ReportDocument longDoc = OrderHistoryReport(many, frame);
    ASSERT_GE(longDoc.pageCount(), 2);
    for (int p = 0; p < longDoc.pageCount(); ++p) {
        EXPECT_TRUE(longDoc.texts(p).contains("Razão Social")) << p;
        // Column heads on every page, totals only on the last.
        EXPECT_EQ(longDoc.texts(p).contains("Total de Pedidos:"), p == longDoc.pageCount() - 1) << p;
    }
    const QStringList last = longDoc.texts(longDoc.pageCount() - 1);
    // Each copy is worth 300,25, so 150 × 300,25 gives 45.037,50.
    EXPECT_EQ(last.value(last.indexOf("Valor Total:") + 1), "45.037,50");
    EXPECT_EQ(last.value(last.indexOf("Total de Pedidos:") + 1), "150");
}
