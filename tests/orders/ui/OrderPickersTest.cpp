/*
 * Drives the order window's pickers against a fixture database: the import-from-file window, the
 * list shown when part of a code matches several products, and the supplier totals window. The
 * fixture sets the App() settings and the products' suppliers, and routes the window's import
 * service to AbreImportacaoItens. Each test opens an order window for customer 12 through
 * orderWindow, then clicks or types. Callbacks registered with WhenShown act inside each dialog
 * while it is open, before the click that opened it returns. Results are read back from
 * TB_ITENS_PEDIDO, the grids and the recorded messages.
 */
#include "OrderFixture.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ItemImport.h"
#include "common/AppContext.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmImportacaoProdutosPed.h"
#include "orders/ui/TfrmProdutosPedido.h"
#include "orders/ui/TfrmTotalizacaoPedidoFornecedor.h"
#include "support/WindowHelpers.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using testsupport::child;

// Fixture shared by every test here: one OrderFixture database, the services handed to each order
// window, and a MessageRecorder constructed with DialogButton::Yes.
class OrderPickers : public ::testing::Test
{
protected:
    OrderPickers()
    {
        // App() settings are set here in the constructor, before any test builds a window.
        App().SetAppDir(f.appDir());
        App().RoundingDecimals = 2;
        App().DescontoPromocaoFlag = false;
        App().UsaAdicionalEstadoFlag = true;
        App().PrazoLivreFlag = true;
        App().LastUpdate = "12/12/2026 08:00:00";
        // Two suppliers over five products, the two groups the supplier totals test expects; A300
        // and B110 keep the fixture's own supplier.
        f.db.run("UPDATE TB_PRODUTO SET FORNECEDOR = 'FREIOS SUL' WHERE CODIGO IN ('A200', 'A500')");
        f.db.run(
            "UPDATE TB_PRODUTO SET FORNECEDOR = 'FILTROS NORTE' WHERE CODIGO IN ('A100', 'D100', 'B100')");
        // A click on btImp reaches the import window through this service, which casts the asking
        // window back to the order window it opens the import for.
        services.importItems = [this](QWidget* window, qint64) {
            AbreImportacaoItens(f.db, *qobject_cast<TfrmCadastroPedidos*>(window));
        };
    }
    // An order window showing customer 12.
    std::unique_ptr<TfrmCadastroPedidos> orderWindow()
    {
        // Built with the fixture's services, so btImp calls the import hook above.
        auto window = std::make_unique<TfrmCadastroPedidos>(f.db, services);
        window->resize(1200, 700);
        window->show();
        window->activateWindow();
        // The window must be active so the key clicks that follow reach the focused box.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        auto* customer = child<QLineEdit>(window.get(), "edCodCliente");
        customer->setFocus();
        QTest::keyClicks(customer, "12");
        // Enter in the customer box loads customer 12 before the window is handed back.
        QTest::keyClick(customer, Qt::Key_Enter);
        return window;
    }
    QString file(const QByteArray& text)
    {
        // Every call writes the same path; Truncate drops the lines of an earlier case, and the
        // QFile closes when it goes out of scope, before the path is used.
        const QString path = f.appDir() + "/itens.txt";
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
        return path;
    }
    // NUMEROITEM, quantity and the grid's unit price of each line, by product code.
    QMap<QString, QString> storedLines(qint64 id)
    {
        // Keyed by product code, each value is "NUMEROITEM xQUANTIDADE", for example "5 x24"; a
        // code stored twice would keep one entry only.
        QMap<QString, QString> lines;
        const store::Rows rows = f.db.select(
            "SELECT CODIGOPRODUTO, NUMEROITEM, QUANTIDADE FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID",
            {{":ID", id}});
        for (int i = 0; i < rows.size(); ++i)
            lines.insert(
                rows.text(i, "CODIGOPRODUTO"),
                QString("%1 x%2").arg(rows.number(i, "NUMEROITEM")).arg(rows.number(i, "QUANTIDADE")));
        return lines;
    }
    static void screenshot(QWidget* w, const QString& name)
    {
        // Screenshots are taken only when REP_SCREENSHOT_DIR is set.
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            w->grab().save(dir + "/" + name + ".png");
    }

    OrderFixture f;
    OrderWindowServices services;
    MessageRecorder messages{DialogButton::Yes};
};

TEST_F(OrderPickers, ImportWindowShowsAcceptedAndRefusedLinesAndAddsTheAcceptedOnes)
{
    // Nine lines covering each refusal: an unknown code, a quantity that is not a number, a blank
    // line, a code on two lines (both refused), a quantity of zero, and lines with and without a
    // line number.
    const QString path = file("A100;24;5\r\n"  // 1 accepted, line number 5
                              "D100;2\r\n"     // 2 accepted, the order's next number
                              "XYZ999;1;1\r\n" // 3 unknown
                              "A200;abc;1\r\n" // 4 malformed quantity
                              "\r\n"           // 5 blank
                              "B100;1;3\r\n"   // 6 duplicate of 8
                              "A300;1\r\n"     // 7 accepted, but not released: not saved
                              "B100;2\r\n"     // 8 duplicate of 6
                              "A500;0\r\n");   // 9 no quantity
    auto window = orderWindow();
    QStringList accepted, refused;
    // Runs when the import window is shown, inside the btImp click further down.
    testsupport::WhenShown<TfrmImportacaoProdutosPed>([&](TfrmImportacaoProdutosPed* dialog) {
        EXPECT_EQ(dialog->Origem(), "Digitacao");
        // Confirm stays disabled until a file is loaded.
        EXPECT_FALSE(child<QPushButton>(dialog, "btConfirmar")->isEnabled());
        ASSERT_TRUE(dialog->CarregaArquivo(path));
        auto* grid = child<QTableView>(dialog, "dbgImportacao");
        // Accepted rows as "file line, code, quantity, line number"; a line with no number shows
        // 0.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            accepted << QStringList{grid->model()->index(r, 0).data().toString(),
                                    grid->model()->index(r, 1).data().toString(),
                                    grid->model()->index(r, 2).data().toString(),
                                    grid->model()->index(r, 3).data().toString()}
                            .join(' ');
        auto* errors = child<QTableView>(dialog, "dbgErros");
        for (int r = 0; r < errors->model()->rowCount(); ++r)
            refused << errors->model()->index(r, 0).data().toString() + ' ' +
                           errors->model()->index(r, 1).data().toString();
        // Column 2 of the errors grid holds the file's path.
        EXPECT_EQ(errors->model()->index(0, 2).data().toString(), path);
        // Every title and every text is shown whole (the file's path may run on past the edge).
        for (QTableView* shown : {grid, errors})
            for (int c = 0; c + 1 < shown->model()->columnCount(); ++c) {
                EXPECT_GE(shown->columnWidth(c), shown->horizontalHeader()->sectionSizeHint(c)) << c;
                EXPECT_GE(shown->columnWidth(c), static_cast<QAbstractItemView*>(shown)->sizeHintForColumn(c))
                    << c;
            }
        // The path column must at least start inside the visible area.
        EXPECT_LE(errors->columnViewportPosition(2), errors->viewport()->width());
        EXPECT_TRUE(child<QPushButton>(dialog, "btImprimir")->isEnabled());
        const QStringList printed = dialog->ListaDeErros().allTexts();
        EXPECT_TRUE(printed.contains("Lista de Erros da Importação"));
        EXPECT_TRUE(printed.contains(path));
        EXPECT_TRUE(printed.contains("(XYZ999) Produto não Existe na Base de dados ou tem o preço zerado."));
        screenshot(dialog, "TfrmImportacaoProdutosPed");
        // Confirming saves the accepted lines into the order.
        dialog->btConfirmarClick();
    });
    QTest::mouseClick(child<QPushButton>(window.get(), "btImp"), Qt::LeftButton);

    // A300 is accepted here; it is refused only when the line is saved.
    EXPECT_EQ(accepted, (QStringList{"1 A100 24,00 5", "2 D100 2,00 0", "7 A300 1,00 0"}));
    EXPECT_EQ(refused, (QStringList{"3 (XYZ999) Produto não Existe na Base de dados ou tem o preço zerado.",
                                    "4 (A200) Tamanho do código, quantidade ou número do item inválido",
                                    "5 Linha em Branco", "6 (B100) Produto duplicado na Linha : 8",
                                    "8 (B100) Produto duplicado na Linha : 6",
                                    "9 (A500) Tamanho do código, quantidade ou número do item inválido"}));
    // One line could not be saved: named, and no success is claimed.
    EXPECT_TRUE(
        messages.texts().contains("Não foi possível gravar o item A300 no pedido. Produto não liberado."))
        << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts().contains("2 itens importados, 1 não gravados."));
    EXPECT_FALSE(messages.texts().contains("Importado com Sucesso."));
    ASSERT_GT(window->NumeroPedido(), 0);
    // D100 had no line number and took 6, the next after A100's 5; A300 is absent.
    EXPECT_EQ(storedLines(window->NumeroPedido()),
              (QMap<QString, QString>{{"A100", "5 x24"}, {"D100", "6 x2"}}));
    EXPECT_TRUE(window->PedidoEmDigitacao());
    auto* lines = child<QTableView>(window.get(), "dbgItensPedido");
    ASSERT_EQ(lines->model()->rowCount(), 2);
    // After the import the grid's current row is the first.
    EXPECT_EQ(lines->currentIndex().row(), 0); // back on the first line
    // A100: negotiated 80 less its own discounts 10 % and 5 %; D100: list 100.
    EXPECT_EQ(lines->model()->index(0, 5).data().toString(), "68,4000");
    EXPECT_EQ(lines->model()->index(1, 5).data().toString(), "100,0000");
}

TEST_F(OrderPickers, ImportOfEveryLineSavedSaysSoAndNumbersLinesWithoutOne)
{
    // B110 has no number and takes 1; A500 keeps 9, and "1,5" is stored as 1.5.
    const QString path = file("B110;3\nA500;1,5;9\n");
    auto window = orderWindow();
    testsupport::WhenShown<TfrmImportacaoProdutosPed>([&](TfrmImportacaoProdutosPed* dialog) {
        ASSERT_TRUE(dialog->CarregaArquivo(path));
        EXPECT_TRUE(dialog->Rejeitados().isEmpty());
        EXPECT_FALSE(child<QPushButton>(dialog, "btImprimir")->isEnabled());
        dialog->btConfirmarClick();
        // The window records that the import was done.
        EXPECT_TRUE(dialog->JaImportado());
    });
    QTest::mouseClick(child<QPushButton>(window.get(), "btImp"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Importado com Sucesso."});
    EXPECT_EQ(storedLines(window->NumeroPedido()),
              (QMap<QString, QString>{{"B110", "1 x3"}, {"A500", "9 x1.5"}}));
}

// The import window comes up 570 px right of the main window's left edge, its bottom on the
// bottom of the order window's action bar: for an order window of its own and for one embedded
// in the main window, whose left edge is not the order window's.
TEST_F(OrderPickers, ImportWindowOpensBesideTheOrderWindowsActionBar)
{
    // Release notes marked read so the first activation opens nothing over the main window.
    f.db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    TfrmPrincipal main(&f.db);
    QPointer<TfrmCadastroPedidos> embedded;
    main.RegisterWindow("TfrmCadastroPedidos", [&](QWidget* parent) {
        embedded = new TfrmCadastroPedidos(f.db, services, parent);
        return embedded.data();
    });
    // A known size and position, so the main window's frame edge is set before the anchor is
    // worked out.
    main.resize(1400, 900);
    main.move(30, 20);
    main.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.FirstActivationDone(); }));
    QTest::mouseClick(main.Button("btIncPed"), Qt::LeftButton);
    ASSERT_TRUE(embedded);
    auto* code = child<QLineEdit>(embedded, "edCodCliente");
    code->setFocus();
    QTest::keyClicks(code, "12");
    QTest::keyClick(code, Qt::Key_Enter);
    const QPoint orderCorner = embedded->mapToGlobal(QPoint(0, 0));
    // Without this difference the embedded case would not tell the two left edges apart.
    ASSERT_NE(orderCorner.x(), main.frameGeometry().left()); // the two left edges differ

    // For the order window of its own, that window is both order and main in the case below.
    auto own = orderWindow();
    own->move(60, 40);
    struct Case
    {
        TfrmCadastroPedidos* order;
        QWidget* main;
    };
    for (const Case& c : {Case{embedded, &main}, Case{own.get(), own.get()}}) {
        QRect shownAt;
        int barBottom = 0;
        testsupport::WhenShown<TfrmImportacaoProdutosPed>([&](TfrmImportacaoProdutosPed* dialog) {
            shownAt = dialog->frameGeometry();
            auto* fechar = child<QPushButton>(c.order, "btFechar");
            // Bottom of btFechar in global coordinates, taken as the action bar's bottom.
            barBottom = fechar->mapToGlobal(QPoint(0, fechar->height())).y();
            dialog->reject();
        });
        QTest::mouseClick(child<QPushButton>(c.order, "btImp"), Qt::LeftButton);
        ASSERT_FALSE(shownAt.isNull()) << c.order->parent();
        // Beside the action bar, moved only as far as the screen needs.
        const QPoint anchor(c.main->frameGeometry().left() + 570, barBottom - shownAt.height());
        // FitInside moves the anchored rectangle only as far as the screen's available area needs.
        EXPECT_EQ(shownAt.topLeft(),
                  FitInside(anchor, shownAt.size(), c.order->screen()->availableGeometry()).topLeft());
    }
    embedded->close();
}

// An imported line takes the discounts the order proposes and is checked as a typed line is:
// B100's own discount (12 %) passes its maximum (10 %), so it is refused with the reason; in
// maximum-discount mode the maxima are proposed and it goes in with them.
TEST_F(OrderPickers, ImportedLineWhoseDiscountsPassTheMaximaIsRefusedWithTheReason)
{
    // B100's first discount of 12 exceeds its maximum of 10.
    f.db.run("UPDATE TB_PRODUTO SET DESCONTO01 = 12, DESCONTOMX01 = 10 WHERE CODIGO = 'B100'");
    struct Case
    {
        bool maximumMode;
        QMap<QString, QString> stored; // DESCONTO01 and DESCONTO02 of each line
        QStringList messages;
    };
    // Normal mode refuses B100 and keeps the other two; maximum mode stores B100 at 10.
    const Case cases[] = {
        {false,
         {{"A100", "10 5"}, {"D100", "0 0"}},
         {"Não foi possível gravar o item B100 no pedido. Desconto máximo maior que o permitido.",
          "2 itens importados, 1 não gravados."}},
        {true, {{"A100", "10 5"}, {"B100", "10 0"}, {"D100", "0 0"}}, {"Importado com Sucesso."}},
    };
    for (const Case& c : cases) {
        // Rewritten for each case, with a fresh order window.
        const QString path = file("A100;12;1\nB100;1;2\nD100;1;3\n");
        auto window = orderWindow();
        // Switches the window into maximum-discount mode before the import.
        if (c.maximumMode)
            window->AtivaDesativaDescontoMaximo();
        // Drops messages left by opening the window, so only the import's are checked.
        messages.clear();
        testsupport::WhenShown<TfrmImportacaoProdutosPed>([&](TfrmImportacaoProdutosPed* dialog) {
            ASSERT_TRUE(dialog->CarregaArquivo(path));
            // All three lines pass the dialog; the discount check happens when the line is saved.
            EXPECT_EQ(dialog->Aceitos().size(), 3);
            dialog->btConfirmarClick();
        });
        QTest::mouseClick(child<QPushButton>(window.get(), "btImp"), Qt::LeftButton);
        QMap<QString, QString> stored;
        const store::Rows rows = f.db.select(
            "SELECT CODIGOPRODUTO, DESCONTO01, DESCONTO02 FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID",
            {{":ID", window->NumeroPedido()}});
        for (int i = 0; i < rows.size(); ++i)
            stored.insert(
                rows.text(i, "CODIGOPRODUTO"),
                QString("%1 %2").arg(rows.number(i, "DESCONTO01")).arg(rows.number(i, "DESCONTO02")));
        EXPECT_EQ(stored, c.stored) << c.maximumMode;
        for (const QString& text : c.messages)
            EXPECT_TRUE(messages.texts().contains(text))
                << c.maximumMode << ' ' << messages.texts().join(" | ").toStdString();
    }
}

// Part of a code that matches several products opens the list of them; the row chosen there is
// the product the order window loads, and Escape keeps the row that is current.
TEST_F(OrderPickers, CodeMatchingSeveralProductsOpensTheListAndLoadsTheRowChosen)
{
    auto window = orderWindow();
    auto* code = child<QLineEdit>(window.get(), "edCodigo");
    struct Case
    {
        Qt::Key key;
        const char* chosen;
    };
    // Enter takes the row made current, D100; Escape keeps the row made current, B100.
    for (const Case& c : {Case{Qt::Key_Enter, "D100"}, Case{Qt::Key_Escape, "B100"}}) {
        QStringList listed;
        QString title;
        testsupport::WhenShown<TfrmProdutosPedido>([&](TfrmProdutosPedido* list) {
            title = list->windowTitle();
            auto* grid = child<QTableView>(list, "dbgProdutos");
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                listed << grid->model()->index(r, 0).data().toString();
                if (listed.last() == c.chosen)
                    grid->setCurrentIndex(grid->model()->index(r, 1));
            }
            QTest::keyClick(grid, c.key);
        });
        // Cleared so the second case types the partial code afresh.
        code->clear();
        code->setFocus();
        // "100" matches A100, B100 and D100.
        QTest::keyClicks(code, "100");
        QTest::keyClick(code, Qt::Key_Enter);
        // Sorted: only which products are listed is checked, not their order.
        listed.sort();
        EXPECT_EQ(listed, (QStringList{"A100", "B100", "D100"}));
        EXPECT_EQ(title, "S E L E C I O N E    U M    P R O D U T O");
        EXPECT_EQ(code->text(), c.chosen);
        // D100's description starts "BOMBA DAGUA", B100's "SENSOR DE ROTACAO".
        EXPECT_TRUE(child<QLabel>(window.get(), "lbDescricao")
                        ->text()
                        .startsWith(c.key == Qt::Key_Enter ? "BOMBA DAGUA" : "SENSOR DE ROTACAO"))
            << child<QLabel>(window.get(), "lbDescricao")->text().toStdString();
    }
}

TEST_F(OrderPickers, SupplierTotalsEqualTheLinesSummedBySupplier)
{
    auto window = orderWindow();
    // The order is saved before the lines go in; the test then reads it by NumeroPedido.
    ASSERT_TRUE(window->GravaPedido());
    // Five lines, each with a line number, code and quantity; A500 takes a fractional 2.5.
    const auto result = window->IncluiItensAutomaticoConsulta(
        {{1, "A100", 36, 0}, {2, "A200", 3, 0}, {3, "D100", 2, 0}, {4, "A500", 2.5, 0}, {5, "B100", 4, 0}});
    EXPECT_EQ(result.saved, 5) << result.failures.join(" | ").toStdString();
    const qint64 id = window->NumeroPedido();

    // Summed here line by line, the supplier read from each line's product.
    QMap<QString, std::tuple<int, double, double>> expected;
    const store::Rows lines = f.db.select(
        "SELECT I.CODIGOPRODUTO, I.QUANTIDADE, I.QUANTIDADENF, I.VALORNF, I.QUANTIDADEOS, I.VALOROS, "
        "P.FORNECEDOR FROM TB_ITENS_PEDIDO I JOIN TB_PRODUTO P ON P.CODIGO = I.CODIGOPRODUTO WHERE "
        "I.IDPEDIDO = :ID",
        {{":ID", id}});
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < lines.size(); ++i) {
        // operator[] creates a zeroed tuple the first time a supplier is met, and the binding
        // refers into it.
        auto& [items, pieces, value] = expected[lines.text(i, "FORNECEDOR")];
        ++items;
        pieces += lines.number(i, "QUANTIDADE");
        // A line's value is QUANTIDADENF × VALORNF plus QUANTIDADEOS × VALOROS.
        value += lines.number(i, "QUANTIDADENF") * lines.number(i, "VALORNF") +
                 lines.number(i, "QUANTIDADEOS") * lines.number(i, "VALOROS");
    }
    // Every line falls under one of the two suppliers set in the fixture.
    ASSERT_EQ(expected.size(), 2);

    TfrmTotalizacaoPedidoFornecedor totals(f.db, id, window.get());
    totals.show();
    screenshot(&totals, "TfrmTotalizacaoPedidoFornecedor");
    ASSERT_EQ(totals.Totais().size(), 2u);
    for (const orders::SupplierTotal& t : totals.Totais()) {
        const auto [items, pieces, value] = expected.value(t.fornecedor);
        EXPECT_EQ(t.itens, items) << t.fornecedor.toStdString();
        EXPECT_DOUBLE_EQ(t.pecas, pieces);
        // A tolerance, since the window may add the same values in another order.
        EXPECT_NEAR(t.total, value, 1e-9);
    }
    auto* grid = child<QTableView>(&totals, "dbgFornecedores");
    // FILTROS NORTE's pieces, 36 + 2 + 4, show with no decimals; FREIOS SUL's 3 + 2,5 shows as
    // 5,50.
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), "FILTROS NORTE");
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "42");   // 36 + 2 + 4
    EXPECT_EQ(grid->model()->index(1, 2).data().toString(), "5,50"); // 3 + 2,5
    // Escape closes the totals window.
    QTest::keyClick(&totals, Qt::Key_Escape);
    EXPECT_FALSE(totals.isVisible());
}

} // namespace
