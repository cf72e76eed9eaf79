// An order taken with the keys alone, as a representative takes it: from the main window's side
// bar to the saved order, every key played to the focused control.
#include "OrderWindowFixture.h"
#include "ScreenChecks.h"
#include "app/AppStyle.h"
#include "app/OrderWindows.h"
#include "app/ProductWindows.h"
#include "app/TfrmConsultaProPedido.h"
#include "app/TfrmPrincipal.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "server/TClientModule.h"
#include "support/KeyScript.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShortcutEvent>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>
#include <iostream>

namespace {

using testsupport::KeyScript;

class KeyboardOrder : public OrderWindow
{
protected:
    KeyboardOrder()
    {
        ApplyLightTheme(*qApp);
        QApplication::setQuitOnLastWindowClosed(false);
        App().ProductCodeLength = 20;
        App().PrazoLivreFlag = false;                  // the payment terms come from the payment window
        f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        RegisterProductWindows(main, f.db, nullptr);
        RegisterOrderWindows(main, f.db, server);
        main.showMaximized();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        EXPECT_TRUE(QTest::qWaitFor([this] { return main.FirstActivationDone(); }));
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
    }
    ~KeyboardOrder() override
    {
        QApplication::setStyle(QString(m_style));
        QApplication::setPalette(m_palette);
    }

    // The control that has the focus is objectName of a window of class T.
    template <typename T> static std::function<bool()> focusIn(const char* objectName)
    {
        return [objectName] {
            QWidget* focus = QApplication::focusWidget();
            if (!focus || focus->objectName() != QLatin1String(objectName))
                return false;
            for (QWidget* w = focus; w; w = w->parentWidget())
                if (qobject_cast<T*>(w))
                    return true;
            return false;
        };
    }
    TfrmCadastroPedidos* order() const
    {
        return qobject_cast<TfrmCadastroPedidos*>(main.TelaAberta("TfrmCadastroPedidos"));
    }
    // "CODE QUANTITY" of each stored line, in line order.
    QStringList storedLines(qint64 id)
    {
        QStringList lines;
        const store::Rows rows = f.db.select("SELECT CODIGOPRODUTO, QUANTIDADE FROM TB_ITENS_PEDIDO WHERE "
                                             "IDPEDIDO = :ID ORDER BY NUMEROITEM",
                                             {{":ID", id}});
        for (int i = 0; i < rows.size(); ++i)
            lines << QStringLiteral("%1 %2")
                         .arg(rows.text(i, "CODIGOPRODUTO"))
                         .arg(rows.number(i, "QUANTIDADE"));
        return lines;
    }
    static void screenshot(QWidget* w, const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            w->window()->grab().save(dir + "/" + name + ".png");
    }

    const QString m_style = QApplication::style()->name();
    const QPalette m_palette = QApplication::palette();
    TClientModule server; // never called: nothing is transmitted
    TfrmPrincipal main{&f.db};
};

} // namespace

namespace {

// From the side bar to a saved order of five lines: the customer through F5, four lines by code,
// one through the product search with a typed quantity, a line changed and one removed, the
// payment terms chosen on saving.
TEST_F(KeyboardOrder, FiveLinesTakenWithTheKeysAlone)
{
    KeyScript keys;
    keys.key(Qt::Key_Tab) // into the side bar
        .until("the side bar", [this] { return QApplication::focusWidget() == main.Button("btProdutos"); })
        .key(Qt::Key_Down, {}, 3) // " Inclusão"
        .key(Qt::Key_Return)
        .until("order entry", focusIn<TfrmCadastroPedidos>("edCodCliente"))
        .key(Qt::Key_F5)
        .until("the customer picker", focusIn<TfrmBuscaCadastro>("edPesquisa"))
        .type("JOAO")
        .key(Qt::Key_Return)
        .until("the customer chosen", focusIn<TfrmCadastroPedidos>("edCodCliente"))
        .then("the customer",
              [this] {
                  EXPECT_EQ(order()->findChild<QLineEdit*>("edCodCliente")->text(), "12");
                  EXPECT_EQ(order()->findChild<QLineEdit*>("edNomeCliente")->text(), "AUTO PECAS JOAO LTDA");
              })
        // Enter through the header to the product code; the notes are passed, not written into.
        .key(Qt::Key_Return, {}, 9)
        .until("the product code", focusIn<TfrmCadastroPedidos>("edCodigo"));
    auto lineByCode = [&](const char* code, const char* quantity) {
        keys.type(code)
            .key(Qt::Key_Return)
            .until("the quantity", focusIn<TfrmCadastroPedidos>("edQuantidade"))
            .type(quantity)
            .key(Qt::Key_Return, {}, 4) // the quantity and the three discounts: the line is added
            .until("the next code", focusIn<TfrmCadastroPedidos>("edCodigo"));
    };
    lineByCode("A100", "24");
    lineByCode("B100", "3");
    lineByCode("B110", "2");
    lineByCode("D100", "1");
    keys.key(Qt::Key_F5)
        .until("the product search", focusIn<TfrmConsultaProPedido>("edCodigo"))
        .key(Qt::Key_Tab, {}, 2) // to the description
        .type("PASTILHA UNO")
        .key(Qt::Key_Return)
        .until("the results", focusIn<TfrmConsultaProPedido>("dbgProdutos"))
        .key(Qt::Key_Return)
        .until("the desired price", focusIn<TfrmPrecoDigitado>("edPrecoDesejado"))
        .key(Qt::Key_Return) // no desired price: on to the quantity, which shows "1,00"
        .until("the quantity", focusIn<TfrmPrecoDigitado>("edQuantidade"))
        .type("4")
        .key(Qt::Key_Return)
        .until("the line added", [this] { return order()->LineCount() == 5; })
        .key(Qt::Key_Escape) // closes the search: the lines grid takes the focus
        .until("the lines", focusIn<TfrmCadastroPedidos>("dbgItensPedido"))
        .key(Qt::Key_Home, Qt::ControlModifier)
        .key(Qt::Key_Down, {}, 2) // B110
        .key(Qt::Key_Delete)      // confirmed
        .until("the line removed", [this] { return order()->LineCount() == 4; })
        .key(Qt::Key_Home, Qt::ControlModifier)
        .key(Qt::Key_Down) // B100
        .key(Qt::Key_Return)
        .until("the line to change", focusIn<TfrmCadastroPedidos>("edQuantidade"))
        .type("5")
        .key(Qt::Key_Return, {}, 4)
        .until("the line changed", focusIn<TfrmCadastroPedidos>("edCodigo"))
        .key(Qt::Key_S, Qt::AltModifier) // "&Salvar Pedido" asks for the payment terms
        .until("the payment terms", focusIn<TfrmCondicaoPagamento>("dbgPrazos"))
        .key(Qt::Key_Down)
        .key(Qt::Key_Return)
        .until("the order saved", focusIn<TfrmCadastroPedidos>("dbgItensPedido"));
    ASSERT_TRUE(keys.run(60000)) << keys.where().toStdString() << "\n"
                                 << messages.texts().join('\n').toStdString();
    std::cout << "[          ] keys pressed: " << keys.keys() << std::endl;
    screenshot(&main, "TfrmCadastroPedidos-teclado");
    // On a laptop at any text scale the main window stays on the screen and every box is whole.
    ExpectOnScreen(main);
    ExpectWholeValues(order());

    ASSERT_TRUE(order());
    const qint64 id = order()->NumeroPedido();
    ASSERT_GT(id, 0);
    EXPECT_EQ(storedLines(id), (QStringList{"A100 24", "B100 5", "D100 1", "A200 4"}));
    const store::Rows header = f.db.select(
        "SELECT CODIGOCLIENTE, CONDICAOPAGAMENTONF, CODIGOPRAZO, STATUS_PEDIDO, OBSERVACOES FROM TB_PEDIDO "
        "WHERE IDPEDIDO = :ID",
        {{":ID", id}});
    ASSERT_EQ(header.size(), 1);
    EXPECT_EQ(header.text(0, "CODIGOCLIENTE").toInt(), 12);
    EXPECT_EQ(header.text(0, "CONDICAOPAGAMENTONF"), "030/060");
    EXPECT_EQ(header.number(0, "CODIGOPRAZO"), 7);
    EXPECT_EQ(header.text(0, "STATUS_PEDIDO"), "Aberto");
    EXPECT_EQ(header.text(0, "OBSERVACOES"), "");
    EXPECT_FALSE(order()->PedidoEmDigitacao());
    EXPECT_EQ(messages.texts(), QStringList{"Tem certeza que deseja excluir o produto B110 do pedido? "});
}

} // namespace

namespace {

// Tab reaches the customer's picker and "Info" after the code box (Enter passes them by), F5 in
// the code box opens the picker, and the notes take a line break with Ctrl+Enter only.
TEST_F(OrderWindow, CustomerPickersAndNotesFromTheKeyboard)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    auto* code = child<QLineEdit>(&w, "edCodCliente");
    code->setFocus();
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&w, "btBuscaCliente"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&w, "btInfoCliente"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "cbCotacao");

    bool pickerShown = false;
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        pickerShown = true;
        picker->reject();
    });
    code->setFocus();
    QTest::keyClick(code, Qt::Key_F5);
    EXPECT_TRUE(pickerShown);

    auto* notes = child<QPlainTextEdit>(&w, "edObservacoes");
    notes->setFocus();
    QTest::keyClicks(notes, "ENTREGAR");
    QTest::keyClick(notes, Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClicks(notes, "DE MANHA");
    if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
        w.grab().save(dir + "/TfrmCadastroPedidos-observacoes.png");
    QTest::keyClick(notes, Qt::Key_Return);
    EXPECT_EQ(notes->toPlainText(), "ENTREGAR\nDE MANHA");
    EXPECT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w, "edCodigo"));
}

// Every number box of the order window, given the focus by the program (as after a window closes
// or a line is added): one digit typed is what the box holds.
TEST_F(OrderWindow, ABoxFocusedByTheProgramTakesTheDigitTyped)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "12");
    QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Tab);
    type(child<QLineEdit>(&w, "edCodigo"), "B100");
    QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), child<QLineEdit>(&w, "edQuantidade"));
    // A digit each box takes (a discount above its maximum would be refused).
    const std::pair<const char*, Qt::Key> boxes[] = {{"edQuantidade", Qt::Key_2}, {"edDesconto01", Qt::Key_0},
                                                     {"edDesconto02", Qt::Key_0}, {"edDesconto03", Qt::Key_0},
                                                     {"edParcelas", Qt::Key_1},   {"edParcela01", Qt::Key_3}};
    for (const auto& [name, digit] : boxes) {
        SCOPED_TRACE(name);
        auto* box = child<QLineEdit>(&w, name);
        box->setFocus();
        ASSERT_TRUE(box->hasFocus());
        ASSERT_FALSE(box->text().isEmpty());
        QTest::keyClick(box, digit);
        EXPECT_EQ(box->text(), QKeySequence(digit).toString());
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

} // namespace
