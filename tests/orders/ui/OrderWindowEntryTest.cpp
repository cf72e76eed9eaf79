#include "OrderWindowFixture.h"
#include "catalogue/ui/TfrmComponentesKits.h"
#include "common/ui/TfrmBuscaCadastro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>

namespace {

// "&Adicionar Produto" refused: the reason, then what could not be saved; nothing is written.
TEST_F(OrderWindow, RefusedLineIsFollowedByWhatCouldNotBeSaved)
{
    struct Case
    {
        const char* customer;
        const char* product;
        const char* quantity;
        QStringList expected;
    };
    const Case cases[] = {
        {"", "D100", "1", {"Necessário informar cliente corretamente.", "Não foi possível gravar o pedido."}},
        {"12",
         "D100",
         "0",
         {"Quantidade de peças de produto inválida.", "Não foi possível gravar o item do pedido."}},
        {"12", "A400", "1", {"Produto com preço zerado.", "Não foi possível gravar o item do pedido."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product + std::string(" ") + c.quantity);
        TfrmCadastroPedidos w(f.db);
        show(w);
        type(child<QLineEdit>(&w, "edCodCliente"), c.customer);
        QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
        type(child<QLineEdit>(&w, "edCodigo"), c.product);
        QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
        type(child<QLineEdit>(&w, "edQuantidade"), c.quantity);
        messages.clear();
        QTest::mouseClick(child<QPushButton>(&w, "btAdicionar"), Qt::LeftButton);
        EXPECT_EQ(messages.texts(), c.expected);
        EXPECT_EQ(w.LineCount(), 0);
        EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 0);
    }
}

// A line handed over by another window (the typed-price window) names the order in its own words.
TEST_F(OrderWindow, RefusedHandedLineNamesTheOrder)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    messages.clear();
    EXPECT_FALSE(w.AdicionaProduto("A400", 1, {}));
    EXPECT_EQ(messages.texts(),
              QStringList({"Produto com preço zerado.", "Não foi possível gravar o item no pedido."}));
    messages.clear();
    EXPECT_TRUE(w.AdicionaProduto("D100", 2, {}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(w.LineCount(), 1);
}

// The customer code is a number: only digits get in, so "0" (a new customer) and registered codes
// can be typed and nothing else.
TEST_F(OrderWindow, CustomerCodeTakesDigitsOnly)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    auto* code = child<QLineEdit>(&w, "edCodCliente");
    const std::pair<const char*, const char*> typed[] = {
        {"12", "12"}, {"0", "0"}, {"1a2", "12"}, {"1,2", "12"}, {"1.2", "12"}, {"-12", "12"}, {"12 ", "12"},
    };
    for (const auto& [keys, shown] : typed) {
        type(code, keys);
        EXPECT_EQ(code->text(), shown) << keys;
    }
    QTest::keyClick(code, Qt::Key_Backspace);
    EXPECT_EQ(code->text(), "1");
    // The typed code is looked up as before.
    type(code, "12");
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(child<QLineEdit>(&w, "edNomeCliente")->text(), "AUTO PECAS JOAO LTDA");
}

// The order window follows its selected line (the kit button), except while a chooser opened
// from it is open; once the chooser closes it follows again.
TEST_F(OrderWindow, LinesMovesAreIgnoredWhileAChooserIsOpen)
{
    OrderWindowServices services;
    TfrmCadastroPedidos* window = nullptr;
    std::optional<bool> kitDuringSearch;
    auto* grid = static_cast<QTableView*>(nullptr);
    auto* kit = static_cast<QPushButton*>(nullptr);
    services.productSearch = [&](TfrmCadastroPedidos&) {
        grid->setCurrentIndex(grid->model()->index(1, 0));
        kitDuringSearch = kit->isEnabled();
    };
    TfrmCadastroPedidos w(f.db, services);
    window = &w;
    show(w);
    grid = child<QTableView>(&w, "dbgItensPedido");
    kit = child<QPushButton>(&w, "btEstruturaKit");
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    addProduct(w, "D100", "1", "0");
    addProduct(w, "B100", "1", "0");
    ASSERT_EQ(w.LineCount(), 2) << messages.texts().join(" | ").toStdString();
    ASSERT_TRUE(child<QLineEdit>(&w, "edCodigo")->text().isEmpty());

    grid->selectionModel()->clearCurrentIndex();
    EXPECT_FALSE(kit->isEnabled());
    grid->setCurrentIndex(grid->model()->index(0, 0));
    EXPECT_TRUE(kit->isEnabled());

    // The record picker of the customer box.
    grid->selectionModel()->clearCurrentIndex();
    ASSERT_FALSE(kit->isEnabled());
    std::optional<bool> kitDuringPicker;
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        grid->setCurrentIndex(grid->model()->index(0, 0));
        kitDuringPicker = kit->isEnabled();
        picker->close();
    });
    QTest::mouseClick(child<QPushButton>(&w, "btBuscaCliente"), Qt::LeftButton);
    ASSERT_TRUE(kitDuringPicker.has_value());
    EXPECT_FALSE(*kitDuringPicker);
    EXPECT_TRUE(kit->isEnabled());

    // The in-order product search (F5 in the code box).
    grid->selectionModel()->clearCurrentIndex();
    ASSERT_FALSE(kit->isEnabled());
    QTest::keyClick(child<QLineEdit>(window, "edCodigo"), Qt::Key_F5);
    ASSERT_TRUE(kitDuringSearch.has_value()) << messages.texts().join(" | ").toStdString();
    EXPECT_FALSE(*kitDuringSearch);
    EXPECT_TRUE(kit->isEnabled());
}

// After the kit's components the focus goes back to where the typing goes on.
TEST_F(OrderWindow, KitStructureGivesTheFocusBack)
{
    f.insert("TB_COMPONENTES", {{"CODIGO_KIT", "A100"}, {"CODIGO_COMPONENTE", "D100"}, {"QTDE", 2.0}});
    QStringList kits;
    OrderWindowServices services;
    services.kit = [&](QWidget* window, const QString& product) {
        kits << product;
        TfrmComponentesKits::Mostra(f.db, product, window);
    };
    TfrmCadastroPedidos w(f.db, services);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    addProduct(w, "D100", "1", "0");
    ASSERT_EQ(w.LineCount(), 1) << messages.texts().join(" | ").toStdString();
    auto* code = child<QLineEdit>(&w, "edCodigo");
    auto* grid = child<QTableView>(&w, "dbgItensPedido");
    auto* kit = child<QPushButton>(&w, "btEstruturaKit");

    // A product loaded: its quantity, once its components were looked at.
    type(code, "A100");
    QTest::keyClick(code, Qt::Key_Enter);
    bool shown = false;
    testsupport::WhenShown<TfrmComponentesKits>([&](TfrmComponentesKits* components) {
        shown = components->count() == 1;
        QTest::keyClick(components, Qt::Key_Escape);
    });
    QTest::mouseClick(kit, Qt::LeftButton);
    EXPECT_TRUE(shown);
    EXPECT_EQ(kits.value(0), "A100");
    EXPECT_EQ(w.focusWidget(), child<QLineEdit>(&w, "edQuantidade"));

    // A code typed but not loaded: the code box.
    type(code, "ZZ");
    messages.clear();
    QTest::mouseClick(kit, Qt::LeftButton);
    EXPECT_EQ(kits.value(1), "ZZ");
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum componente encontrato"});
    EXPECT_EQ(w.focusWidget(), code);

    // No code: the selected line's product, then the lines.
    type(code, "");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QTest::mouseClick(kit, Qt::LeftButton);
    EXPECT_EQ(kits.value(2), "D100");
    EXPECT_EQ(w.focusWidget(), grid);

    // Neither a code nor a line: nothing opens.
    grid->selectionModel()->clearCurrentIndex();
    kit->setEnabled(true);
    QTest::mouseClick(kit, Qt::LeftButton);
    EXPECT_EQ(kits.size(), 3);
}

// "&Salvar Pedido" refused: the reason, then what could not be saved, and the focus on the lines.
TEST_F(OrderWindow, RefusedSaveIsFollowedByWhatCouldNotBeSaved)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    child<QCheckBox>(&w, "cbCotacao")->setChecked(true); // something to save, no customer
    ASSERT_TRUE(child<QPushButton>(&w, "btSalvar")->isEnabled());
    messages.clear();
    QTest::mouseClick(child<QPushButton>(&w, "btSalvar"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList({"Necessário informar cliente corretamente.",
                                             "Não foi possível gravar o pedido."}));
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 0);
    EXPECT_EQ(w.focusWidget(), child<QTableView>(&w, "dbgItensPedido"));

    // A stored order taken away meanwhile: its reason only, and a new order on screen.
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    addProduct(w, "D100", "1", "0");
    ASSERT_GT(w.NumeroPedido(), 0) << messages.texts().join(" | ").toStdString();
    ASSERT_TRUE(w.PedidoEmDigitacao());
    f.db.exec("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Cancelado'");
    messages.clear();
    QTest::mouseClick(child<QPushButton>(&w, "btSalvar"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Pedido não está mais em aberto. Novo Status: Cancelado"});
    EXPECT_EQ(w.NumeroPedido(), 0);
}

// Escape in any field closes the window unless lines are unsaved; Page Down moves only in the
// lines, never a choice or the notes.
TEST_F(OrderWindow, EscapeClosesAndPageDownIsLeftToTheLines)
{
    {
        auto* w = new TfrmCadastroPedidos(f.db);
        QPointer<TfrmCadastroPedidos> alive(w);
        show(*w);
        QTest::keyClick(child<QLineEdit>(w, "edCodCliente"), Qt::Key_Escape);
        EXPECT_FALSE(alive && alive->isVisible());
        delete alive.data();
    }

    TfrmCadastroPedidos w(f.db);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    addProduct(w, "D100", "1", "0");
    ASSERT_EQ(w.LineCount(), 1) << messages.texts().join(" | ").toStdString();
    auto* notes = child<QPlainTextEdit>(&w, "edObservacoes");
    notes->setFocus();
    notes->setPlainText("ENTREGAR\nPELA\nMANHA");
    notes->moveCursor(QTextCursor::Start);
    messages.clear();
    QTest::keyClick(notes, Qt::Key_PageDown);
    EXPECT_EQ(notes->textCursor().position(), 0);
    QTest::keyClick(notes, Qt::Key_Escape);
    EXPECT_EQ(messages.texts(), QStringList{"Necessário gravar ou desistir das alterações efetuadas."});
    EXPECT_TRUE(w.isVisible());

    child<QCheckBox>(&w, "cbAvista")->setChecked(true);
    auto* cash = child<QComboBox>(&w, "cbDescontoAvista");
    ASSERT_GT(cash->count(), 1);
    ASSERT_EQ(cash->currentIndex(), 0);
    cash->setFocus();
    QTest::keyClick(cash, Qt::Key_PageDown);
    EXPECT_EQ(cash->currentIndex(), 0);
}

} // namespace
