// The order window's checks as a user meets them: the cash discount that falls below its minimum,
// quantities that do not fit, a refusal said once, the packaging after a pick list, and the new
// customer's state.

#include "OrderWindowFixture.h"
#include "catalogue/ui/TfrmClienteNovo.h"
#include "orders/ui/TfrmProdutosPedido.h"
#include "orders/ui/TfrmProdutosPedidoSimilar.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QTableView>
#include <QTimer>

namespace {

// Every message shown as the program's modal box shows it: while it is up the window loses the
// focus (the box being typed in is left) and gets it back when it closes. The messages are
// recorded by the fixture's recorder.
class ModalMessages
{
public:
    ModalMessages()
    {
        m_recorder = SetMessageHook(nullptr);
        SetMessageHook([this](MessageKind kind, const QString& text, DialogButtons buttons) {
            QWidget* owner = QApplication::activeWindow();
            QDialog box(owner);
            box.setWindowTitle(text);
            auto* timer = new QTimer(&box);
            QObject::connect(timer, &QTimer::timeout, &box, [&box] {
                if (box.isActiveWindow())
                    box.accept();
            });
            timer->start(5);
            QTimer::singleShot(5000, &box, &QDialog::reject);
            box.exec();
            if (owner) {
                owner->activateWindow();
                EXPECT_TRUE(QTest::qWaitForWindowActive(owner));
            }
            return m_recorder(kind, text, buttons);
        });
    }
    ~ModalMessages() { SetMessageHook(m_recorder); }
    ModalMessages(const ModalMessages&) = delete;
    ModalMessages& operator=(const ModalMessages&) = delete;

private:
    MessageHook m_recorder;
};

class OrderWindowChecks : public OrderWindow
{
protected:
    void customer(TfrmCadastroPedidos& w, const QString& code)
    {
        type(child<QLineEdit>(&w, "edCodCliente"), code);
        QTest::keyClick(child<QLineEdit>(&w, "edCodCliente"), Qt::Key_Enter);
    }
    void product(TfrmCadastroPedidos& w, const QString& code)
    {
        type(child<QLineEdit>(&w, "edCodigo"), code);
        QTest::keyClick(child<QLineEdit>(&w, "edCodigo"), Qt::Key_Enter);
    }
    // A cash-discount entry chosen with the keyboard, as a user does.
    static void chooseCash(TfrmCadastroPedidos& w, const QString& entry)
    {
        auto* choice = child<QComboBox>(&w, "cbDescontoAvista");
        const int wanted = choice->findText(entry);
        ASSERT_GT(wanted, 0) << entry.toStdString();
        choice->setFocus();
        while (choice->currentIndex() < wanted)
            QTest::keyClick(choice, Qt::Key_Down);
    }
    QVariant header(qint64 id, const QString& column)
    {
        return f.db.scalar("SELECT " + column + " FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    }
    // "CODE net cash%" of each stored line.
    QStringList lines(qint64 id)
    {
        const store::Rows rows =
            f.db.select("SELECT CODIGOPRODUTO, VALORLIQUIDO, DESCONTO08, DESCONTO18 FROM "
                        "TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO",
                        {{":ID", id}});
        QStringList result;
        for (int i = 0; i < rows.size(); ++i)
            result << QString("%1 %2 %3/%4")
                          .arg(rows.text(i, "CODIGOPRODUTO"))
                          .arg(rows.number(i, "VALORLIQUIDO"))
                          .arg(rows.number(i, "DESCONTO08"))
                          .arg(rows.number(i, "DESCONTO18"));
        return result;
    }
    QString joined() const { return messages.texts().join(" | "); }
};

// An order of 460 paid cash with the 4 % entry (minimum 420): a line removed or lowered so that
// the order falls below the minimum empties the choice, and the lines, the header and the totals
// go without the cash discount at once, without a word.
TEST_F(OrderWindowChecks, CashDiscountBelowItsMinimumLeavesTheOrderWithoutIt)
{
    f.insert("TB_DESCONTO_AV", {{"CODIGO", 2},
                                {"DESCRICAO", "A VISTA 4%"},
                                {"DESCONTO", 4.0},
                                {"PRAZO", "A VISTA 4%"},
                                {"VALOR", 420.0}});
    struct Case
    {
        const char* change;
        double total;
        QStringList lines;
    };
    const Case cases[] = {
        {"removed", 400, {"D100 100 0/0"}},
        {"lowered", 420, {"D100 100 0/0", "B100 20 0/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TfrmCadastroPedidos w(f.db);
        show(w);
        customer(w, "12");
        addProduct(w, "D100", "4", "0");
        addProduct(w, "B100", "3", "0");
        ASSERT_EQ(w.LineCount(), 2) << joined().toStdString();
        const qint64 id = w.NumeroPedido();
        QTest::mouseClick(child<QCheckBox>(&w, "cbAvista"), Qt::LeftButton);
        chooseCash(w, "A VISTA 4%");
        ASSERT_EQ(header(id, "DESCONTO_AVISTA").toInt(), 2);
        ASSERT_EQ(lines(id), QStringList({"D100 96 4/4", "B100 19.2 4/4"}));
        EXPECT_EQ(child<QLabel>(&w, "lbPercentualAvista")->text(), "4,00%");
        messages.clear();

        if (QString(c.change) == "removed") {
            auto* grid = child<QTableView>(&w, "dbgItensPedido");
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(1, 0));
            QTest::keyClick(grid, Qt::Key_Delete);
            EXPECT_EQ(messages.texts(),
                      QStringList{"Tem certeza que deseja excluir o produto B100 do pedido? "});
        } else {
            addProduct(w, "B100", "1", "0");
            EXPECT_EQ(messages.texts(), QStringList()) << joined().toStdString();
        }

        auto* choice = child<QComboBox>(&w, "cbDescontoAvista");
        EXPECT_EQ(choice->currentIndex(), 0);
        EXPECT_EQ(choice->findText("A VISTA 4%"), -1);
        EXPECT_EQ(child<QLabel>(&w, "lbPercentualAvista")->text(), "0,00%");
        EXPECT_TRUE(header(id, "DESCONTO_AVISTA").isNull());
        EXPECT_EQ(header(id, "AVISTA").toString(), "S");
        EXPECT_EQ(lines(id), c.lines);
        EXPECT_DOUBLE_EQ(header(id, "VALOR").toDouble(), c.total);
        EXPECT_EQ(child<QLabel>(&w, "lbTotal")->text(),
                  "Total do Pedido: R$ " +
                      QLocale(QLocale::Portuguese, QLocale::Brazil).toString(c.total, 'f', 2));
        EXPECT_TRUE(w.PedidoEmDigitacao());
    }
}

// A quantity is saved as the box shows it, or refused with its reason and nothing saved: the box
// takes five digits before the comma and two after, never a minus sign; a quantity the packaging
// rounds beyond the largest is refused.
TEST_F(OrderWindowChecks, QuantityIsSavedAsShownOrRefused)
{
    f.db.run("UPDATE TB_PRODUTO SET EMBALAGEM = 7 WHERE CODIGO = 'B110'");
    f.db.run("UPDATE TB_PRODUTO SET EMBALAGEM = 0 WHERE CODIGO = 'B100'");
    struct Case
    {
        const char* product;
        const char* typed;
        const char* inBox; // after typing
        QStringList onLeaving;
        const char* shown; // after leaving
        double saved;      // 0: nothing saved
    };
    const Case cases[] = {
        {"A100",
         "999999999999",
         "99999",
         {"Quantidade alterada de 99.999,00 para 99.996,00 devido ao múltiplo de venda ser 12,00 "},
         "99.996,00",
         99996},
        {"B110",
         "99999",
         "99999",
         {"Quantidade 100.002,00 maior que o máximo permitido (99.999,99)."},
         "99999",
         0},
        {"D100",
         "99999,999",
         "99999,99",
         {"Quantidade 100.000,00 maior que o máximo permitido (99.999,99)."},
         "99999,99",
         0},
        {"B100", "99999,99", "99999,99", {}, "99999,99", 99999.99}, // no packaging
        {"D100",
         "-112,53-",
         "112,53",
         {"Quantidade alterada de 112,53 para 113,00 devido ao múltiplo de venda ser 1,00 "},
         "113,00",
         113},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.typed);
        f.db.exec("DELETE FROM TB_ITENS_PEDIDO");
        f.db.exec("DELETE FROM TB_PEDIDO");
        TfrmCadastroPedidos w(f.db);
        show(w);
        customer(w, "12");
        product(w, c.product);
        auto* quantity = child<QLineEdit>(&w, "edQuantidade");
        type(quantity, c.typed);
        EXPECT_EQ(quantity->text(), c.inBox);
        messages.clear();
        QTest::keyClick(quantity, Qt::Key_Tab);
        EXPECT_EQ(messages.texts(), c.onLeaving);
        EXPECT_EQ(quantity->text(), c.shown);
        messages.clear();
        QTest::mouseClick(child<QPushButton>(&w, "btAdicionar"), Qt::LeftButton);
        if (c.saved > 0) {
            EXPECT_EQ(messages.texts(), QStringList()) << joined().toStdString();
            EXPECT_DOUBLE_EQ(f.db.scalar("SELECT QUANTIDADE FROM TB_ITENS_PEDIDO").toDouble(), c.saved);
        } else {
            // The refusal was said on leaving the box; the button leaves it in the box.
            EXPECT_EQ(messages.texts(), QStringList()) << joined().toStdString();
            EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);
            EXPECT_EQ(w.focusWidget(), quantity);
        }
    }
}

// A quantity handed over by another window is refused by the line itself when it does not fit.
TEST_F(OrderWindowChecks, HandedQuantityBeyondTheLargestIsRefused)
{
    TfrmCadastroPedidos w(f.db);
    show(w);
    customer(w, "12");
    struct Case
    {
        double quantity;
        const char* named;
    };
    // D100 is packed by one: 99.999,50 goes to 100.000.
    for (const Case& c : {Case{123456.78, "123.456,78"}, Case{99999.5, "100.000,00"}}) {
        SCOPED_TRACE(c.named);
        messages.clear();
        EXPECT_FALSE(w.AdicionaProduto("D100", c.quantity, {}));
        EXPECT_EQ(
            messages.texts(),
            QStringList({QString("Quantidade %1 maior que o máximo permitido (99.999,99).").arg(c.named),
                         "Não foi possível gravar o item no pedido."}));
        EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 0);
    }
}

// A discount above the maximum left with Tab or with the button: one message, only that box set
// back to "0,00" (and focused when left with Tab); the message box takes the focus while it is up.
TEST_F(OrderWindowChecks, DiscountAboveTheMaximumIsRefusedOnce)
{
    ModalMessages modal;
    TfrmCadastroPedidos w(f.db);
    show(w);
    customer(w, "12");
    product(w, "A100");
    auto* d1 = child<QLineEdit>(&w, "edDesconto01");
    auto* d2 = child<QLineEdit>(&w, "edDesconto02");
    ASSERT_EQ(d2->text(), "5,0000");

    type(d1, "20");
    messages.clear();
    QTest::keyClick(d1, Qt::Key_Tab);
    QTRY_COMPARE(w.focusWidget(), d1);
    EXPECT_EQ(messages.texts(), QStringList{"Desconto maior que o permitido."});
    EXPECT_EQ(d1->text(), "0,00");
    EXPECT_EQ(d2->text(), "5,0000");

    // With the button the line goes in as the boxes show it then.
    type(d1, "20");
    messages.clear();
    QTest::mouseClick(child<QPushButton>(&w, "btAdicionar"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Desconto maior que o permitido."});
    EXPECT_EQ(f.db.scalar("SELECT DESCONTO01 || '+' || DESCONTO02 FROM TB_ITENS_PEDIDO").toString(),
              "0.0+5.0");
}

// After the list of matching products closes, the first quantity typed and left with Tab is
// rounded to the product's packaging.
TEST_F(OrderWindowChecks, PackagingIsCheckedRightAfterThePickList)
{
    ModalMessages modal;
    f.db.run("UPDATE TB_PRODUTO SET EMBALAGEM = 12 WHERE CODIGO = 'B110'");
    TfrmCadastroPedidos w(f.db);
    show(w);
    customer(w, "12");
    bool listSeen = false;
    testsupport::WhenShown<TfrmProdutosPedido>([&](TfrmProdutosPedido* list) {
        listSeen = true;
        auto* grid = list->findChild<QTableView*>("dbgProdutos");
        QTest::keyClick(grid, Qt::Key_Down);
        QTest::keyClick(grid, Qt::Key_Enter);
    });
    product(w, "B1");
    ASSERT_TRUE(listSeen);
    ASSERT_EQ(child<QLineEdit>(&w, "edCodigo")->text(), "B110");
    auto* quantity = child<QLineEdit>(&w, "edQuantidade");
    // The window is active again with the cursor in the quantity, its packaging selected.
    QTRY_COMPARE(QApplication::focusWidget(), quantity);
    EXPECT_EQ(quantity->selectedText(), "12,00");
    messages.clear();
    QTest::keyClicks(quantity, "10");
    QTest::keyClick(quantity, Qt::Key_Tab);
    EXPECT_EQ(messages.texts(),
              QStringList{"Quantidade alterada de 10,00 para 12,00 devido ao múltiplo de venda ser 12,00 "});
    EXPECT_EQ(quantity->text(), "12,00");
}

// The new customer's data confirmed again with another state: the stored lines take that state's
// additional discount and taxes.
TEST_F(OrderWindowChecks, NewCustomersStateChangedRepricesTheLines)
{
    const auto newCustomer = [](const QString& uf) {
        testsupport::WhenShown<TfrmClienteNovo>([uf](TfrmClienteNovo* c) {
            const std::pair<const char*, const char*> fields[] = {{"edRazaoSocial", "auto pecas nova ltda"},
                                                                  {"edDocumento", "98765432000198"},
                                                                  {"edInscricaoEstadual", "ISENTO"},
                                                                  {"edCep", "01310100"},
                                                                  {"edEndereco", "Avenida Paulista"},
                                                                  {"edNumero", "1000"},
                                                                  {"edBairro", "Bela Vista"},
                                                                  {"edCidade", "Sao Paulo"},
                                                                  {"edEmail", "compras@novapecas.com.br"}};
            if (c->findChild<QLineEdit*>("edRazaoSocial")->text().isEmpty())
                for (const auto& [name, text] : fields) {
                    auto* edit = c->findChild<QLineEdit*>(name);
                    edit->setFocus();
                    edit->selectAll();
                    QTest::keyClick(edit, Qt::Key_Backspace);
                    edit->setCursorPosition(0);
                    QTest::keyClicks(edit, text);
                }
            c->findChild<QComboBox*>("cbUF")->setCurrentText(uf);
            c->btConfirmarClick();
        });
    };
    TfrmCadastroPedidos w(f.db, customerWindows());
    show(w);
    type(child<QLineEdit>(&w, "edCodCliente"), "0");
    newCustomer("SP");
    child<QPushButton>(&w, "btBuscaCliente")->click();
    QTest::mouseClick(child<QCheckBox>(&w, "cbAdicionalUF"), Qt::LeftButton);
    addProduct(w, "D100", "1", "0");
    ASSERT_EQ(w.LineCount(), 1) << joined().toStdString();
    const auto line = [this](const char* column) {
        return f.db.scalar(QString("SELECT %1 FROM TB_ITENS_PEDIDO").arg(column)).toDouble();
    };
    ASSERT_DOUBLE_EQ(line("DESCONTO10"), 0);
    ASSERT_DOUBLE_EQ(line("ST"), 0);

    newCustomer("PR");
    child<QPushButton>(&w, "btBuscaCliente")->click();
    EXPECT_EQ(f.db.scalar("SELECT UF FROM TB_PEDIDO").toString(), "PR");
    EXPECT_DOUBLE_EQ(line("DESCONTO10"), 2);
    EXPECT_DOUBLE_EQ(line("VALORLIQUIDO"), 98);
    EXPECT_GT(line("ST"), 0);
}

} // namespace
