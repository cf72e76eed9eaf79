/*
 * Tests how the customer list hands the selected customer to other windows: a new order, the order
 * status, the open titles and the agenda's two windows. SetUp registers both the customer and the
 * order windows on the main window and fixes rounding at two decimals. It then waits for the first
 * activation before any click. chooseCustomer opens the list from the side bar, searches by name
 * and makes current the row whose first column equals the given code. Dialogs opened from the list
 * are read and closed inside WhenShown callbacks, which are registered before the click that opens
 * them. The recorder collects message boxes, so each test can check which texts appeared.
 */
#include "CustomerFixture.h"
#include "agenda/ui/TfrmConsultaAgendamento.h"
#include "agenda/ui/TfrmNovoAgendamento.h"
#include "app/CustomerWindows.h"
#include "app/OrderWindows.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "queries/ui/TfrmConsultaDocumentos.h"
#include "server/TClientModule.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The customer list hands a chosen customer to a new order in the main window's order window.
class CustomerHandOffTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        App() = AppContext();
        App().RoundingDecimals = 2;
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        main = std::make_unique<TfrmPrincipal>(&db);
        RegisterCustomerWindows(*main, db, server, [](QWidget*) {});
        // Order windows are needed because the add-order button hands off to the main window's
        // order window.
        RegisterOrderWindows(*main, db, server);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
    }

    // Opens the customer list, searches by name and makes `code` the current row.
    QWidget* chooseCustomer(const char* words, const QString& code)
    {
        QTest::mouseClick(main->Button("btConsultaClientes"), Qt::LeftButton);
        QWidget* list = main->TelaAberta("TfrmConsultaClientes");
        // Uses EXPECT rather than ASSERT because ASSERT cannot be used in a function that returns
        // a value. The null check below stops the helper instead.
        EXPECT_TRUE(list && list->isVisible());
        if (!list)
            return nullptr;
        QTest::keyClicks(list->findChild<QLineEdit*>("edRazao"), words);
        QTest::mouseClick(list->findChild<QPushButton*>("btPesquisar"), Qt::LeftButton);
        auto* grid = list->findChild<QTableView*>("dbgClientes");
        // Scans every row without stopping, so with duplicate codes the last match ends up
        // current. With no match the current index is left alone and the check below fails.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            if (grid->model()->index(row, 0).data().toString() == code)
                grid->setCurrentIndex(grid->model()->index(row, 0));
        // Reads the first column of the current index, the same column that was scanned.
        EXPECT_EQ(grid->currentIndex().data().toString(), code);
        return list;
    }

    CustomerFixture fixture;
    store::Database db = fixture.open();
    TClientModule server;
    std::unique_ptr<TfrmPrincipal> main;
    MessageRecorder messages;
};

TEST_F(CustomerHandOffTest, AddOrderOpensANewOrderForTheChosenCustomer)
{
    QWidget* list = chooseCustomer("MECANICA", "000200");
    ASSERT_TRUE(list);
    auto* add = list->findChild<QPushButton*>("btAdicionarPedido");
    // A disabled button would ignore the click and no order would open.
    ASSERT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);

    // The order window is found by the name it was registered under.
    auto* order = qobject_cast<TfrmCadastroPedidos*>(main->TelaAberta("TfrmCadastroPedidos"));
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->isVisible());
    // The hand-off replaces the list in front with the order window.
    EXPECT_FALSE(list->isVisible());
    // Zero marks an order that has not been stored yet; a stored order gets a positive number, as
    // the next test shows.
    EXPECT_EQ(order->NumeroPedido(), 0);
    // The order receives the listed code with its leading zeros.
    EXPECT_EQ(order->findChild<QLineEdit*>("edCodCliente")->text(), "000200");
    EXPECT_EQ(order->findChild<QLineEdit*>("edNomeCliente")->text(), "MECANICA D'AVILA");
    EXPECT_TRUE(order->PedidoEmDigitacao());
    // On failure, the texts joined by '|' show which message boxes appeared.
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // Saved, the order keeps its customer.
    ASSERT_TRUE(order->GravaPedido());
    EXPECT_EQ(order->Pedido().customerCode, "000200");
}

TEST_F(CustomerHandOffTest, AStoredOrderOnScreenRefusesTheHandOff)
{
    // The main window's own order window is filled and stored before the list is opened, so a
    // stored order is on screen when the hand-off is tried.
    TfrmCadastroPedidos* order = MainOrderWindow(*main);
    ASSERT_TRUE(order);
    order->InformaCliente("123");
    ASSERT_TRUE(order->GravaPedido());
    const qint64 stored = order->NumeroPedido();
    // A positive number shows that the order was stored.
    ASSERT_GT(stored, 0);

    QWidget* list = chooseCustomer("MECANICA", "000200");
    ASSERT_TRUE(list);
    // Cleared so that only messages raised by the click below are compared.
    messages.clear();
    QTest::mouseClick(list->findChild<QPushButton*>("btAdicionarPedido"), Qt::LeftButton);
    // The refusal raises exactly one message, and nothing changes: the list stays in front and the
    // hidden order keeps its number and its own customer.
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8("Já existe um pedido em digitação.")});
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(order->isVisible());
    EXPECT_EQ(order->NumeroPedido(), stored);
    EXPECT_EQ(order->findChild<QLineEdit*>("edCodCliente")->text(), "123");
}

TEST_F(CustomerHandOffTest, EveryHandOffIsOfferedForTheChosenCustomer)
{
    QWidget* list = chooseCustomer("AUTO PECAS", "000123");
    ASSERT_TRUE(list);
    // The order status is open to every customer; the open titles to one with titles; the agenda's
    // two windows to any customer.
    for (const char* name : {"btAdicionarPedido", "btStatusPedidos", "btGrafico", "btListaClientes",
                             "btFinanceiro", "btAgendar", "btAgendamentos"}) {
        // Every button named in the loop must exist; a missing one would be a null pointer here.
        auto* button = list->findChild<QPushButton*>(name);
        EXPECT_TRUE(button->isEnabled()) << name;
        // This text is the hint that unavailable buttons carry; none of these hand-off buttons may
        // show it.
        EXPECT_NE(button->toolTip(), QString::fromUtf8("Disponível em uma próxima versão")) << name;
    }
    // The status button carries no tooltip at all.
    EXPECT_TRUE(list->findChild<QPushButton*>("btStatusPedidos")->toolTip().isEmpty());
}

TEST_F(CustomerHandOffTest, ScheduleOpensANewAppointmentForTheChosenCustomer)
{
    QWidget* list = chooseCustomer("AUTO PECAS", "000123");
    ASSERT_TRUE(list);
    QString title, code, name, button;
    // Starts as true, so a callback that never runs cannot pass the check that the outcome box is
    // hidden.
    bool outcomeShown = true;
    testsupport::WhenShown<TfrmNovoAgendamento>([&](TfrmNovoAgendamento* window) {
        title = window->findChild<QLabel*>("lbTitulo")->text();
        code = window->findChild<QLineEdit*>("edCodCliente")->text();
        name = window->findChild<QLineEdit*>("edNomeCliente")->text();
        button = window->findChild<QPushButton*>("btGravar")->text();
        outcomeShown = window->findChild<QPlainTextEdit*>("mmRetorno")->isVisible();
        // Rejecting closes the new-appointment dialog without storing anything.
        window->reject();
    });
    QTest::mouseClick(list->findChild<QPushButton*>("btAgendar"), Qt::LeftButton);
    EXPECT_EQ(title, "N O V O   A G E N D A M E N T O");
    // The list shows 000123, but the appointment window receives 123 without the leading zeros,
    // unlike the order window.
    EXPECT_EQ(code, "123");
    EXPECT_EQ(name, "AUTO PECAS SILVA LTDA");
    EXPECT_EQ(button, "&Incluir");
    EXPECT_FALSE(outcomeShown);

    // The list opens too, and Escape closes it.
    bool listShown = false;
    testsupport::WhenShown<TfrmConsultaAgendamento>([&](TfrmConsultaAgendamento* window) {
        listShown = true;
        // Escape in the code field closes the appointment list.
        QTest::keyClick(window->findChild<QLineEdit*>("edCodCliente"), Qt::Key_Escape);
    });
    QTest::mouseClick(list->findChild<QPushButton*>("btAgendamentos"), Qt::LeftButton);
    EXPECT_TRUE(listShown);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

} // namespace

namespace {

TEST_F(CustomerHandOffTest, StatusAndOpenTitlesOpenForTheChosenCustomer)
{
    // Counts and sums the customer's open titles with a positive value; the documents window must
    // show the same figures.
    const store::Rows open =
        db.select("SELECT COUNT(*) AS N, SUM(VALOR) AS T FROM TB_DOCUMENTOS_ABERTOS WHERE "
                  "CODIGOCLIENTE = '000123' AND VALOR > 0");
    const int count = int(open.number(0, "N"));
    ASSERT_GT(count, 1) << "the fixture's customer 000123 has open titles";
    QWidget* list = chooseCustomer("AUTO PECAS", "000123");
    ASSERT_TRUE(list);

    // Offline the status is refused before any window opens.
    qputenv("REP_ONLINE", "0");
    messages.clear();
    QTest::mouseClick(list->findChild<QPushButton*>("btStatusPedidos"), Qt::LeftButton);
    qputenv("REP_ONLINE", "1");
    EXPECT_EQ(messages.texts(), QStringList{QString::fromUtf8(
                                    "Necessário conexão com a internet para consultar status dos pedidos.")});

    auto* titles = list->findChild<QPushButton*>("btDctosPendentes");
    ASSERT_TRUE(titles->isEnabled());
    // A value of -1 and an empty total would show that the documents window never opened.
    int rows = -1;
    QString total;
    testsupport::WhenShown<TfrmConsultaDocumentos>([&](TfrmConsultaDocumentos* window) {
        rows = window->RowCount();
        total = window->TotalLine();
        window->close();
    });
    QTest::mouseClick(titles, Qt::LeftButton);
    EXPECT_EQ(rows, count);
    // Formats the sum with two decimals in the Brazilian Portuguese locale. For example, a sum of
    // 1234.5 over 3 titles gives "Total: R$ 1.234,50 - 3 documentos".
    EXPECT_EQ(total,
              QStringLiteral("Total: R$ %1 - %2 documentos")
                  .arg(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(open.number(0, "T"), 'f', 2))
                  .arg(count));
}

} // namespace
