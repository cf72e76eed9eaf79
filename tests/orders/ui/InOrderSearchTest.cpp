#include "OrderFixture.h"
#include "app/ProductWindows.h"
#include "app/TfrmBuscaData.h"
#include "app/TfrmConsultaProPedido.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ProductResultModel.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "catalogue/ui/TfrmTipoLista.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmCadastroPedidosConsulta.h"
#include "orders/ui/TfrmCondicaoPagamento.h"
#include "orders/ui/TfrmPrecoDigitado.h"
#include "orders/ui/TfrmProdutosPedidoSimilar.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "support/WindowHelpers.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

// Runs `action` on the first window of type T as its show event arrives, before anything the show
// queues (a zero timer started in showEvent) has run; WhenShown, polling, may come after that.
template <typename T> void AtShow(std::function<void(T*)> action)
{
    class Filter : public QObject
    {
    public:
        explicit Filter(std::function<void(T*)> run) : m_run(std::move(run)) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (m_run && event->type() == QEvent::Show)
                if (auto* window = qobject_cast<T*>(watched)) {
                    const auto run = std::move(m_run);
                    m_run = nullptr;
                    deleteLater();
                    run(window);
                }
            return false;
        }

    private:
        std::function<void(T*)> m_run;
    };
    qApp->installEventFilter(new Filter(std::move(action)));
}

class InOrderSearch : public ::testing::Test
{
protected:
    InOrderSearch()
    {
        App().SetAppDir(f.appDir());
        App().RoundingDecimals = 2;
        App().DescontoPromocaoFlag = false;
        App().UsaAdicionalEstadoFlag = true;
        App().PrazoLivreFlag = true;
        App().ProductCodeLength = 20;
        App().LastUpdate = "12/12/2026 08:00:00";
    }
    static void show(QWidget& w)
    {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    std::unique_ptr<TfrmCadastroPedidos> orderWindow(const QString& customer = "12")
    {
        auto window = std::make_unique<TfrmCadastroPedidos>(f.db);
        window->resize(1200, 700);
        show(*window);
        auto* code = child<QLineEdit>(window.get(), "edCodCliente");
        code->setFocus();
        QTest::keyClicks(code, customer);
        QTest::keyClick(code, Qt::Key_Enter);
        return window;
    }
    // "NUMEROITEM QUANTIDADE VALORLIQUIDO" of each stored line, by product.
    QMap<QString, QString> storedLines(qint64 id)
    {
        QMap<QString, QString> lines;
        const store::Rows rows =
            f.db.select("SELECT CODIGOPRODUTO, NUMEROITEM, QUANTIDADE, VALORLIQUIDO FROM "
                        "TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID",
                        {{":ID", id}});
        for (int i = 0; i < rows.size(); ++i)
            lines.insert(rows.text(i, "CODIGOPRODUTO"), QString("%1 %2 %3")
                                                            .arg(rows.number(i, "NUMEROITEM"))
                                                            .arg(rows.number(i, "QUANTIDADE"))
                                                            .arg(rows.number(i, "VALORLIQUIDO")));
        return lines;
    }
    static QStringList column(QTableView* grid, int column)
    {
        QStringList texts;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            texts << grid->model()->index(r, column).data().toString();
        return texts;
    }
    static void screenshot(QWidget* w, const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            w->grab().save(dir + "/" + name + ".png");
    }

    OrderFixture f;
    MessageRecorder messages{DialogButton::Yes};
};

TEST_F(InOrderSearch, AddsSeveralProductsAtOnceAndEachOneThroughThePriceWindow)
{
    auto order = orderWindow();
    ASSERT_TRUE(order->AdicionaProduto("D100", 2, {}));
    const qint64 id = order->NumeroPedido();
    ASSERT_GT(id, 0);

    QPointer<TfrmConsultaProPedido> picker = new TfrmConsultaProPedido(f.db, *order);
    picker->resize(1200, 800);
    show(*picker);
    EXPECT_EQ(picker->Origem(), "TfrmCadastroPedidos");
    EXPECT_EQ(child<QPushButton>(picker, "btFechar")->text(), "&Voltar");
    EXPECT_FALSE(child<QPushButton>(picker, "btAdicionarPedido")->isVisible());
    EXPECT_FALSE(child<QPushButton>(picker, "btListaPrecos")->isVisible());
    EXPECT_FALSE(child<QWidget>(picker, "cbUF")->isEnabled());
    // The order's customer is fixed: shown, not changed here.
    for (const char* name : {"edCodCliente", "btBuscaCliente", "btConversoes"})
        EXPECT_FALSE(child<QWidget>(picker, name)->isEnabled()) << name;
    EXPECT_FALSE(child<QLineEdit>(picker, "edNomeCliente")->text().isEmpty());
    auto* lines = child<QTableView>(picker, "dbgItens");
    EXPECT_EQ(column(lines, 0), QStringList{"D100"});

    // "100" finds A100, B100 and D100; all three are selected, D100 is already a line.
    child<QLineEdit>(picker, "edCodigo")->setText("100");
    ASSERT_TRUE(picker->btPesquisarClick());
    auto* results = child<QTableView>(picker, "dbgProdutos");
    ASSERT_EQ(column(results, 0), (QStringList{"A100", "B100", "D100"}));
    // The customer's negotiated price less the product's discounts, as the order will price it.
    EXPECT_EQ(results->model()->index(0, 4).data().toString(), "68,4000");
    results->selectAll();
    EXPECT_EQ(picker->AdicionaSelecionados(), 2);
    // New lines take the order's next numbers; each one its packaging and the order's price.
    EXPECT_EQ(storedLines(id),
              (QMap<QString, QString>{{"D100", "1 2 100"}, {"A100", "2 12 68.4"}, {"B100", "3 1 20"}}));
    EXPECT_EQ(column(lines, 0), (QStringList{"D100", "A100", "B100"}));
    EXPECT_EQ(column(lines, 2), (QStringList{"100,0000", "68,4000", "20,0000"}));
    EXPECT_EQ(order->LineCount(), 3);
    EXPECT_TRUE(order->PedidoEmDigitacao());
    EXPECT_TRUE(child<QLabel>(picker, "lbTotal")->text().startsWith("Total do Pedido: R$ 1.040,80"))
        << child<QLabel>(picker, "lbTotal")->text().toStdString();
    screenshot(picker, "TfrmConsultaProPedido");

    // Moving in the results finds the product's line.
    results->setCurrentIndex(results->model()->index(1, 0));
    EXPECT_EQ(lines->currentIndex().row(), 2);

    // Enter on a product of the order proposes its line's quantity; the price window adds it.
    QString proposed;
    testsupport::WhenShown<TfrmPrecoDigitado>([&](TfrmPrecoDigitado* window) {
        proposed = child<QLineEdit>(window, "edQuantidade")->text();
        child<QLineEdit>(window, "edQuantidade")->setText("24");
        EXPECT_TRUE(window->AdicionaProduto());
    });
    results->setCurrentIndex(results->model()->index(0, 0));
    results->setFocus();
    QTest::keyClick(results, Qt::Key_Enter);
    EXPECT_EQ(proposed, "12,00");
    EXPECT_EQ(storedLines(id).value("A100"), "2 24 68.4");

    // Delete on a line removes it after the confirmation and totals again.
    lines->setCurrentIndex(lines->model()->index(2, 0));
    lines->setFocus();
    QTest::keyClick(lines, Qt::Key_Delete);
    EXPECT_TRUE(messages.texts().contains("Tem certeza que deseja excluir o produto B100 do pedido? "));
    EXPECT_EQ(column(lines, 0), (QStringList{"D100", "A100"}));
    EXPECT_TRUE(child<QLabel>(picker, "lbTotal")->text().startsWith("Total do Pedido: R$ 1.841,60"))
        << child<QLabel>(picker, "lbTotal")->text().toStdString();

    // A new product proposes its packaging; a product not released cannot be handed over.
    child<QLineEdit>(picker, "edCodigo")->setText("A");
    ASSERT_TRUE(picker->btPesquisarClick());
    testsupport::WhenShown<TfrmPrecoDigitado>([&](TfrmPrecoDigitado* window) {
        proposed = child<QLineEdit>(window, "edQuantidade")->text();
        window->reject();
    });
    const int a500 = column(results, 0).indexOf("A500");
    picker->AbrePrecoDigitado(a500);
    EXPECT_EQ(proposed, "0,50");
    messages.clear();
    const int a300 = column(results, 0).indexOf("A300");
    picker->AbrePrecoDigitado(a300);
    EXPECT_EQ(messages.texts(), QStringList{"Produto não liberado para venda."});
    EXPECT_EQ(results->currentIndex().row(), a300 + 1);

    QTest::keyClick(results, Qt::Key_Escape);
    QTRY_VERIFY(picker.isNull());
}

// A product added through the typed-price window: the results move on to the next product that
// may be sold (one not released is passed over) and the order's lines show the product added.
TEST_F(InOrderSearch, AddingThroughThePriceWindowMovesOnToTheNextProductForSale)
{
    auto order = orderWindow();
    QPointer<TfrmConsultaProPedido> picker = new TfrmConsultaProPedido(f.db, *order);
    picker->resize(1200, 800);
    show(*picker);
    child<QLineEdit>(picker, "edCodigo")->setText("A");
    ASSERT_TRUE(picker->btPesquisarClick());
    auto* results = child<QTableView>(picker, "dbgProdutos");
    const QStringList codes = column(results, 0);
    const int a200 = int(codes.indexOf("A200"));
    ASSERT_GE(a200, 0);
    ASSERT_EQ(codes.indexOf("A300"), a200 + 1); // not released
    ASSERT_EQ(codes.indexOf("A400"), a200 + 2);

    bool added = false;
    testsupport::WhenShown<TfrmPrecoDigitado>([&](TfrmPrecoDigitado* window) {
        screenshot(window, "TfrmPrecoDigitado");
        auto* quantity = child<QLineEdit>(window, "edQuantidade");
        quantity->setFocus();
        QTest::keyClick(quantity, Qt::Key_Enter);
        added = true;
    });
    results->setCurrentIndex(results->model()->index(a200, 0));
    results->setFocus();
    QTest::keyClick(results, Qt::Key_Enter);
    ASSERT_TRUE(added);
    EXPECT_EQ(storedLines(order->NumeroPedido()).keys(), QStringList{"A200"})
        << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(results->currentIndex().row(), a200 + 2);
    auto* lines = child<QTableView>(picker, "dbgItens");
    ASSERT_TRUE(lines->currentIndex().isValid());
    EXPECT_EQ(lines->model()->index(lines->currentIndex().row(), 0).data().toString(), "A200");

    QTest::keyClick(results, Qt::Key_Escape);
    QTRY_VERIFY(picker.isNull());
}

TEST_F(InOrderSearch, SimilarPickerAddsIpiOnlyWhenTheCustomerPaysIt)
{
    f.db.run("UPDATE TB_PRODUTO SET SIMILAR = 'G1' WHERE CODIGO IN ('A100', 'D100')");
    f.db.run("UPDATE TB_PRODUTO SET IPI = 10 WHERE CODIGO = 'D100'");
    struct Case
    {
        QString customer;
        QStringList withTaxes; // "Com imposto" of A100 and D100
    };
    // Two customers in SP (no substitution tax), table 1: one pays IPI, the other does not.
    for (const char* code : {"000014", "000015"})
        f.insert("TB_CLIENTE", {{"CODIGO", code},
                                {"RAZAO", QString("CLIENTE ") + code},
                                {"ESTADO", "SP"},
                                {"FISICAJURIDICA", "J"},
                                {"CLASSE", "ATACADO"},
                                {"REGIME", "NORMAL"},
                                {"CALCULAST", "N"},
                                {"CALCULA_IMPOSTO", QString(code) == "000014" ? "S" : "N"},
                                {"NUMERO_TABELA", 1},
                                {"CODFAT", "10000"}});
    // A100: 100 less 10 % and 5 % = 85,50 (+ 10 % IPI = 94,05); D100: 100 (+ 10 % = 110).
    for (const Case& c : {Case{"14", {"94,0500", "110,0000"}}, Case{"15", {"85,5000", "100,0000"}}}) {
        auto order = orderWindow(c.customer);
        const SimilarProductsOffer offer{"D100", "G1", order->PerfilCliente(), order->ContextoPreco(), false};
        TfrmProdutosPedidoSimilar picker(SimilarGroup(f.db, offer), "D100", order.get());
        auto* grid = child<QTableView>(&picker, "dbgSimilares");
        EXPECT_EQ(column(grid, 0), (QStringList{"A100", "D100"}));
        EXPECT_EQ(column(grid, 6), c.withTaxes) << c.customer.toStdString();
        EXPECT_EQ(grid->currentIndex().row(), 1); // on the typed code
        screenshot(&picker, "TfrmProdutosPedidoSimilar");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QTest::keyClick(grid, Qt::Key_Enter);
        EXPECT_EQ(picker.Escolha(), "A100");
    }
}

// The similar picker prices as the product search does. A200 is promoted (45, its own discount
// 5 %); D100 (100) has no stock and opens the picker. With the state's 4 % and the cash 3 %
// ticked in the order, worked by hand at two decimals a step:
//   no discounts on promotions: A200 45 -> 43,20 -> 41,904 = 41,90; D100 100 -> 96 -> 93,12;
//   discounts on promotions: A200 45 -> 42,75 -> 41,04 -> 39,8088 = 39,81.
TEST_F(InOrderSearch, SimilarPickerKeepsTheStateAndCashDiscountsOnPromotedProducts)
{
    f.db.run("UPDATE TB_PRODUTO SET SIMILAR = 'G2' WHERE CODIGO IN ('A200', 'D100')");
    f.db.run("UPDATE TB_PRODUTO SET ESTOQUE = 0 WHERE CODIGO = 'D100'");
    f.db.run("UPDATE TB_ESTADO SET DESCONTO = 4 WHERE SIGLA = 'SP'");
    f.insert("TB_CLIENTE", {{"CODIGO", "000015"},
                            {"RAZAO", "CLIENTE 000015"},
                            {"ESTADO", "SP"},
                            {"FISICAJURIDICA", "J"},
                            {"CLASSE", "ATACADO"},
                            {"REGIME", "NORMAL"},
                            {"CALCULAST", "N"},
                            {"CALCULA_IMPOSTO", "N"},
                            {"NUMERO_TABELA", 1},
                            {"CODFAT", "10000"}});
    struct Case
    {
        const char* descontoPromocao;
        bool stateAndCash;
        QStringList withTaxes; // "Com imposto" of A200 and D100
    };
    const Case cases[] = {
        {"N", true, {"41,9000", "93,1200"}},
        {"S", true, {"39,8100", "93,1200"}},
        {"N", false, {"45,0000", "100,0000"}},
    };
    for (const Case& c : cases) {
        f.db.run(QString("UPDATE TB_EMPRESA SET DESCONTOPROMOCAO = '%1'").arg(c.descontoPromocao));
        OrderWindowServices services;
        services.similarProducts = [this](QWidget* window, const SimilarProductsOffer& offer) {
            return EscolheSimilar(f.db, window, offer);
        };
        auto order = std::make_unique<TfrmCadastroPedidos>(f.db, services);
        order->resize(1200, 700);
        show(*order);
        auto* customer = child<QLineEdit>(order.get(), "edCodCliente");
        customer->setFocus();
        QTest::keyClicks(customer, "15");
        QTest::keyClick(customer, Qt::Key_Enter);
        if (c.stateAndCash) {
            child<QCheckBox>(order.get(), "cbAdicionalUF")->setChecked(true);
            child<QCheckBox>(order.get(), "cbAvista")->setChecked(true);
            child<QComboBox>(order.get(), "cbDescontoAvista")->setCurrentIndex(1);
        }
        QStringList shown;
        testsupport::WhenShown<TfrmProdutosPedidoSimilar>([&](TfrmProdutosPedidoSimilar* picker) {
            auto* grid = child<QTableView>(picker, "dbgSimilares");
            EXPECT_EQ(column(grid, 0), (QStringList{"A200", "D100"}));
            shown = column(grid, 6);
            picker->reject();
        });
        auto* code = child<QLineEdit>(order.get(), "edCodigo");
        code->setFocus();
        QTest::keyClicks(code, "D100");
        QTest::keyClick(code, Qt::Key_Enter);
        EXPECT_EQ(shown, c.withTaxes) << c.descontoPromocao << c.stateAndCash;
    }
}

TEST_F(InOrderSearch, ProductHandedFromTheSearchLoadsIntoTheOrderWithTheCustomersPrice)
{
    TfrmPrincipal main(&f.db);
    QPointer<TfrmCadastroPedidos> order;
    main.RegisterWindow("TfrmCadastroPedidos", [&](QWidget* parent) {
        order = new TfrmCadastroPedidos(f.db, {}, parent);
        return order.data();
    });
    RegisterProductWindows(main, f.db, nullptr);
    main.resize(1300, 850);
    main.show(); // not activated: its first activation would show the release notes
    QTest::mouseClick(main.Button("btProdutos"), Qt::LeftButton);
    auto* search = main.findChild<TfrmConsultaProdutos*>();
    ASSERT_NE(search, nullptr);
    child<QLineEdit>(search, "edCodCliente")->setText("12");
    search->edCodClienteExit();
    child<QLineEdit>(search, "edCodigo")->setText("A100");
    ASSERT_TRUE(search->btPesquisarClick());
    QTest::mouseClick(child<QPushButton>(search, "btAdicionarPedido"), Qt::LeftButton);

    // No order window yet: the order inclusion opens it with the search's customer.
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->isVisible());
    EXPECT_EQ(order->CodigoCliente(), "12");
    EXPECT_EQ(child<QLineEdit>(order, "edQuantidade")->text(), "12,00");
    EXPECT_EQ(child<QLabel>(order, "lbLiquido")->text(), "68,4000 ");
    QTest::mouseClick(child<QPushButton>(order, "btAdicionar"), Qt::LeftButton);
    ASSERT_EQ(order->LineCount(), 1) << messages.texts().join(" | ").toStdString();
    auto* lines = child<QTableView>(order, "dbgItensPedido");
    EXPECT_EQ(lines->model()->index(0, 0).data().toString(), "A100");
    EXPECT_EQ(lines->model()->index(0, 5).data().toString(), "68,4000");

    // With an order on screen the code box is tinted and takes the focus.
    EXPECT_FALSE(search->isVisible()); // the order window is in front
    QTest::mouseClick(main.Button("btProdutos"), Qt::LeftButton);
    EXPECT_TRUE(search->isVisible());
    child<QLineEdit>(search, "edCodigo")->setText("D100");
    ASSERT_TRUE(search->btPesquisarClick());
    QTest::mouseClick(child<QPushButton>(search, "btAdicionarPedido"), Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(order, "edCodigo")->palette().color(QPalette::Base), QColor(255, 255, 221));
    EXPECT_EQ(child<QLabel>(order, "lbLiquido")->text(), "100,0000 ");
    EXPECT_TRUE(order->isVisible());
    EXPECT_FALSE(search->isVisible());
    screenshot(&main, "AdicionarPedido");

    // A product not released is not handed over.
    messages.clear();
    child<QLineEdit>(search, "edCodigo")->setText("A300");
    ASSERT_TRUE(search->btPesquisarClick());
    QTest::mouseClick(child<QPushButton>(search, "btAdicionarPedido"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Produto não liberado para venda."});
    order->close();
}

// The release dates of the product search take the main window's calendar; the date chosen
// bounds the search. A search window without a calendar has its buttons disabled.
TEST_F(InOrderSearch, ProductSearchDatesComeFromTheCalendar)
{
    f.db.run("UPDATE TB_PRODUTO SET DATA_LANCAMENTO = '10/03/2026', DATA_LANCAMENTO_BUSCA = '20260310' "
             "WHERE CODIGO = 'A100'");
    f.db.run("UPDATE TB_PRODUTO SET DATA_LANCAMENTO = '10/01/2026', DATA_LANCAMENTO_BUSCA = '20260110' "
             "WHERE CODIGO = 'B100'");
    f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    TfrmPrincipal main(&f.db);
    RegisterProductWindows(main, f.db, nullptr);
    main.resize(1300, 850);
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.FirstActivationDone(); }));
    QTest::mouseClick(main.Button("btProdutos"), Qt::LeftButton);
    auto* search = main.findChild<TfrmConsultaProdutos*>();
    ASSERT_NE(search, nullptr);
    auto* button = child<QPushButton>(search, "btDataInicio");
    ASSERT_TRUE(button->isEnabled());
    testsupport::WhenShown<TfrmBuscaData>([](TfrmBuscaData* picker) {
        picker->Calendar()->setSelectedDate(QDate(2026, 2, 1));
        emit picker->Calendar()->activated(QDate(2026, 2, 1));
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(child<QLineEdit>(search, "meDataInicio")->text(), "01/02/2026");
    child<QLineEdit>(search, "edCodigo")->setText("100");
    ASSERT_TRUE(search->btPesquisarClick());
    EXPECT_EQ(column(child<QTableView>(search, "dbgProdutos"), 0), QStringList{"A100"});

    TfrmConsultaProdutos alone(f.db, nullptr);
    EXPECT_FALSE(child<QPushButton>(&alone, "btDataFim")->isEnabled());
}

TEST_F(InOrderSearch, PhotoListOfTheResultGoesByEmailAsListaPdf)
{
    QPointer<TfrmConsultaProdutos> search = new TfrmConsultaProdutos(f.db, nullptr);
    search->resize(1200, 800);
    show(*search);
    child<QLineEdit>(search, "edCodigo")->setText("A");
    ASSERT_TRUE(search->btPesquisarClick());
    for (const char* name : {"btListaPrecos", "btListaDescricao", "btListaFotos", "btEnviarEmail"})
        EXPECT_TRUE(child<QPushButton>(search, name)->isEnabled()) << name;

    testsupport::WhenShown<TfrmTipoLista>([](TfrmTipoLista* choice) {
        choice->findChild<QLineEdit*>("edTitulo")->setText("OFERTAS DA SEMANA");
        QTest::mouseClick(choice->findChild<QPushButton*>("btProcessar"), Qt::LeftButton);
    });
    QString attachment;
    testsupport::WhenShown<TfrmEnvioEmail>([&](TfrmEnvioEmail* mail) {
        attachment = child<QLineEdit>(mail, "edAnexo")->text();
        EXPECT_EQ(mail->Pedido, 0);
        mail->close();
    });
    QTest::mouseClick(child<QPushButton>(search, "btEnviarEmail"), Qt::LeftButton);
    EXPECT_EQ(attachment, "lista.pdf");
    QFile pdf(App().PdfDir + "Lista.PDF");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    search->close();
}

// In the consultation window every text box but the product code and the customer's order
// reference takes only what the decimal key filter lets through; a box added later without the
// filter shows up here.
TEST_F(InOrderSearch, ConsultationWindowTextBoxesTakeNumbersButTheCodeAndTheCustomersReference)
{
    TfrmCadastroPedidosConsulta w(f.db, {}, 0);
    w.resize(1200, 700);
    show(w);
    QStringList free, filtered;
    for (QLineEdit* box : w.findChildren<QLineEdit*>()) {
        if (box->isReadOnly())
            continue;
        box->clear();
        QTest::keyClicks(box, "a1b");
        if (box->text() == "a1b")
            free << box->objectName();
        else if (box->text() == "1")
            filtered << box->objectName();
        else
            ADD_FAILURE() << box->objectName().toStdString() << ": " << box->text().toStdString();
        // A number box turns a point into the decimal comma (the code boxes take digits only).
        if (box->objectName() == "edQuantidade") {
            QTest::keyClicks(box, ".5");
            EXPECT_EQ(box->text(), "1,5");
        }
    }
    free.sort();
    EXPECT_EQ(free, (QStringList{"edCodigo", "edPedidoCliente"}));
    for (const char* name : {"edCodCliente", "edCodFat", "edParcelas", "edParcela01", "edQuantidade",
                             "edDesconto01", "edDesconto07"})
        EXPECT_TRUE(filtered.contains(name)) << name;
}

TEST_F(InOrderSearch, ConsultationWindowIncludesAListAndClosesWhenTheOrderIsCancelled)
{
    qint64 id = 0;
    {
        auto order = orderWindow();
        ASSERT_TRUE(order->AdicionaProduto("D100", 1, {}));
        ASSERT_TRUE(order->GravaPedido());
        id = order->NumeroPedido();
    }
    messages.clear();
    bool stayed = false;
    int linesIncluded = 0;
    AtShow<TfrmCadastroPedidosConsulta>([&](TfrmCadastroPedidosConsulta* w) {
        // Once the list is in; connected at the show, as the inclusion starts right after it.
        QObject::connect(w, &TfrmCadastroPedidosConsulta::inclusaoConcluida, w, [&, w] {
            linesIncluded = w->LineCount();
            screenshot(w, "TfrmCadastroPedidosConsulta");
            // Unsaved lines keep the window open.
            QTest::keyClick(w, Qt::Key_Escape);
            stayed = w->isVisible();
            // Saving opens the payment window: back without a choice.
            testsupport::WhenShown<TfrmCondicaoPagamento>(
                [](TfrmCondicaoPagamento* p) { p->findChild<QPushButton*>("btVoltar")->click(); });
            QTest::mouseClick(child<QPushButton>(w, "btSalvar"), Qt::LeftButton);
            QTest::mouseClick(child<QPushButton>(w, "btCancelarPedido"), Qt::LeftButton);
        });
    });
    TfrmCadastroPedidosConsulta::Abre(f.db, {}, id,
                                      {{1, "A100", 12, 0}, {2, "XX99", 1, 0}, {3, "B100", 1, 0}});
    EXPECT_EQ(linesIncluded, 3);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(messages.texts().contains("Necessário gravar ou desistir das alterações efetuadas."));
    // The unknown product is named; the others follow the order's last line without a gap.
    EXPECT_TRUE(messages.texts().contains("Não foi possível gravar o item XX99 no pedido."))
        << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(storedLines(id),
              (QMap<QString, QString>{{"D100", "1 1 100"}, {"A100", "2 12 68.4"}, {"B100", "3 1 20"}}));
    EXPECT_EQ(
        f.db.scalar("SELECT STATUS_PEDIDO FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}}).toString(),
        "Cancelado");
}

} // namespace
