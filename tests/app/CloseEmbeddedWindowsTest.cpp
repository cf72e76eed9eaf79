/*
 * Checks that the main window's two closing actions, the synchronisation button and the exit
 * button, close every embedded window opened from the side bar in many opening orders, and that an
 * order being typed stops them. The fixture registers customer, product and order windows on a
 * customer database. It swaps the synchronisation opener for a counter, shows the window, waits
 * for its first activation, and then collects the enabled side-bar buttons that embed. open()
 * clicks buttons and checks that ControleUltimaTela lists them most recent first.
 * expectEveryWindowClosed checks that list, the open-window lookup, the work area and the buttons'
 * fonts.
 */
#include "CustomerFixture.h"
#include "app/CustomerWindows.h"
#include "app/OrderWindows.h"
#include "app/ProductWindows.h"
#include "app/SideBar.h"
#include "app/TfrmPrincipal.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "server/TClientModule.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The program's main window with every window of this version registered, as the start-up
// registers them, driven through the side bar.
class CloseEmbeddedWindows : public ::testing::Test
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
        RegisterProductWindows(*main, db, &server);
        RegisterOrderWindows(*main, db, server);
        // The opener only counts calls, so btAtualizar shows whether the windows let the
        // synchronisation through without running it.
        main->SetSynchronisationOpener([this](TfrmPrincipal&, bool) { ++synchronisations; });
        main->resize(1366, 698);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Waiting for the first activation lets its work finish before buttons are collected and
        // clicked.
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
        // Only Embed buttons that are enabled in this set-up count; the first test pins the list
        // to nine.
        for (const SideBarButton& entry : SideBarButtons())
            if (entry.action == SideBarAction::Embed && main->Button(entry.name)->isEnabled())
                embedding << QString::fromLatin1(entry.name);
    }

    void click(const QString& button) { QTest::mouseClick(main->Button(button), Qt::LeftButton); }

    // Opens the windows of these buttons one after the other; the last is in front.
    void open(const QStringList& buttons)
    {
        for (const QString& button : buttons) {
            click(button);
            QApplication::processEvents(); // a search window runs its first search
        }
        QStringList expected = buttons;
        std::reverse(expected.begin(), expected.end());
        expected.removeDuplicates();
        ASSERT_EQ(main->ControleUltimaTela().mid(0, expected.size()), expected)
            << main->ControleUltimaTela().join(',').toStdString();
    }

    // A window counts as closed when it is gone from ControleUltimaTela, TelaAberta finds no
    // instance of its class, no direct child of the work area is visible and no embedding button
    // is bold.
    void expectEveryWindowClosed(const QStringList& opened)
    {
        EXPECT_TRUE(main->ControleUltimaTela().isEmpty())
            << main->ControleUltimaTela().join(',').toStdString();
        for (const QString& button : opened)
            EXPECT_EQ(main->TelaAberta(QString::fromLatin1(FindSideBarButton(button)->windowClass)), nullptr)
                << button.toStdString();
        for (QWidget* child : main->WorkArea()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            EXPECT_FALSE(child->isVisible()) << child->objectName().toStdString();
        for (const QString& button : embedding)
            EXPECT_FALSE(main->Button(button)->font().bold()) << button.toStdString();
    }

    // " Atualizar Base de Dados" closes the windows and opens the synchronisation; " Fechar a
    // Aplicação" answered "Sim" closes them and the program.
    void bothActions(const QStringList& buttons)
    {
        SCOPED_TRACE(buttons.join(',').toStdString());
        open(buttons);
        const int before = synchronisations;
        click("btAtualizar");
        EXPECT_EQ(synchronisations, before + 1);
        expectEveryWindowClosed(buttons);

        open(buttons);
        messages.setDefaultAnswer(DialogButton::Yes);
        click("btSair");
        // The default answer goes back to Ok right after the exit, so that later prompts in the
        // loops are not answered Yes.
        messages.setDefaultAnswer(DialogButton::Ok);
        EXPECT_FALSE(main->isVisible());
        expectEveryWindowClosed(buttons);
        EXPECT_FALSE(messages.texts().contains(
            "Existe um pedido em digitação. Necessário salvar ou desistir das alterações efetuadas."));
        // The main window is shown again so that the next combination starts from the same state.
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        QApplication::processEvents(); // the closed windows are destroyed
    }

    CustomerFixture fixture;
    store::Database db = fixture.open();
    TClientModule server;
    std::unique_ptr<TfrmPrincipal> main;
    MessageRecorder messages;
    QStringList embedding;
    int synchronisations = 0;
};

TEST_F(CloseEmbeddedWindows, EveryRegisteredWindowEmbeds)
{
    EXPECT_EQ(embedding, QStringList({"btProdutos", "btPromocao", "btLancamentos", "btIncPed",
                                      "btConsultaPedido", "btConsultaClientes", "btConsultaCadastro",
                                      "btProdutosFaturados", "btPedidosMes"}));
}

TEST_F(CloseEmbeddedWindows, PromotionsReleasesAndRegistrationLookup)
{
    bothActions({"btPromocao", "btLancamentos", "btConsultaCadastro"});
}

TEST_F(CloseEmbeddedWindows, EveryThreeWindowCombinationInBothOrders)
{
    // With nine buttons, there are 84 ascending triples. Each runs as listed and rotated so its
    // last button comes first, which makes 168 calls to bothActions. The loop stops at the first
    // fatal failure.
    const int n = int(embedding.size());
    for (int a = 0; a < n; ++a)
        for (int b = a + 1; b < n; ++b)
            for (int c = b + 1; c < n; ++c) {
                bothActions({embedding[a], embedding[b], embedding[c]});
                bothActions({embedding[c], embedding[a], embedding[b]});
                if (HasFatalFailure())
                    return;
            }
}

TEST_F(CloseEmbeddedWindows, AllWindowsInSeveralOrders)
{
    // The four orders are: as listed; reversed; even indices then odd, which with nine buttons is
    // 0,2,4,6,8,1,3,5,7; and all buttons followed by the third and first again.
    QStringList reversed = embedding;
    std::reverse(reversed.begin(), reversed.end());
    QStringList interleaved;
    for (int i = 0; i < embedding.size(); i += 2)
        interleaved << embedding[i];
    for (int i = 1; i < embedding.size(); i += 2)
        interleaved << embedding[i];
    // A window brought to the front again moves to the head of the list.
    QStringList revisited = embedding;
    revisited << embedding[2] << embedding[0];
    for (const QStringList& order : {embedding, reversed, interleaved, revisited})
        bothActions(order);
}

TEST_F(CloseEmbeddedWindows, AnOrderBeingTypedStopsBothActionsBehindTheWindowsInFrontOfIt)
{
    const QString editing = QString::fromUtf8(
        "Existe um pedido em digitação. Necessário salvar ou desistir das alterações efetuadas.");
    open({"btPromocao", "btIncPed"});
    auto* order = qobject_cast<TfrmCadastroPedidos*>(main->TelaAberta("TfrmCadastroPedidos"));
    ASSERT_TRUE(order);
    auto* customer = order->findChild<QLineEdit*>("edCodCliente");
    customer->setFocus();
    // Typing a customer code and pressing Enter puts the order into editing.
    QTest::keyClicks(customer, "123");
    QTest::keyClick(customer, Qt::Key_Enter);
    ASSERT_TRUE(order->PedidoEmDigitacao());
    open({"btLancamentos", "btConsultaCadastro"});
    messages.clear();

    click("btAtualizar");
    // The editing order stops the synchronisation before it opens.
    EXPECT_EQ(synchronisations, 0);
    EXPECT_EQ(messages.texts(), QStringList{editing});
    // The windows in front of the order closed; the order and the one behind it stay.
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btIncPed", "btPromocao"}));
    EXPECT_TRUE(order->isVisible());
    EXPECT_EQ(main->TelaAberta("TfrmConsultaCadastro"), nullptr);
    EXPECT_EQ(main->TelaAberta("TfrmConsultaLancamentos"), nullptr);

    // Clicking btIncPed again brings the existing order to the front. That leaves
    // btConsultaClientes behind it, so the list becomes btIncPed, btConsultaClientes, btPromocao.
    open({"btConsultaClientes", "btIncPed"});
    messages.clear();
    messages.setDefaultAnswer(DialogButton::Yes);
    // The exit first asks for confirmation. Answered Yes, it reaches the order, shows the editing
    // message and stops, so the main window stays visible with nothing behind the order closed.
    click("btSair");
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(messages.texts(),
              QStringList({QString::fromUtf8("Deseja realmente fechar a aplicação?"), editing}));
    EXPECT_EQ(main->ControleUltimaTela(), QStringList({"btIncPed", "btConsultaClientes", "btPromocao"}));
}

} // namespace
