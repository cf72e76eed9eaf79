/*
 * Drives the product lookup window and its promotion variant through typed text, keys, mouse
 * clicks and direct handler calls against the catalogue fixture's database. Each test checks grid
 * contents, labels, button states, focus, the cursor and the texts of the messages shown. Every
 * test builds its own window, so nothing carries over between tests except the fixture's database
 * and the application context; the mail test puts the context back and the layout test puts back
 * the style and palette. Dialogs the window opens are answered by WhenShown callbacks registered
 * before the click that opens them, so what a callback captured can be checked as soon as the
 * click returns.
 */
#include "catalogue/ui/TfrmConsultaProdutos.h"

#include "CatalogueFixture.h"
#include "app/AppStyle.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmComponentesKits.h"
#include "catalogue/ui/TfrmFornecedoresProduto.h"
#include "catalogue/ui/TfrmTipoLista.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/QtPrinters.h"
#include "common/ui/MessageBox.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "support/TestSupport.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace catalogue;
using testsupport::child;
using testsupport::pressEnter;
using testsupport::type;

namespace {

// Fixture shared by every test here: the catalogue fixture's database and directory, with an
// images folder inside that directory, plus a recorder of message texts that the tests compare
// with the expected Portuguese wording.
class ProductWindow : public cataloguetest::CatalogueFixture
{
protected:
    void SetUp() override
    {
        // The base setup must run first, since it provides the db and dir used below; ImagesDir
        // ends with a slash so file names can be appended to it directly.
        CatalogueFixture::SetUp();
        App().ImagesDir = dir.path() + "/Imagens/";
    }

    // Reads column 0 of every row in the order the grid's model lists them, so after a title click
    // it gives the sorted order.
    QStringList gridCodes(QTableView* grid)
    {
        QStringList codes;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            codes << grid->model()->index(r, 0).data().toString();
        return codes;
    }

    // Kept in REP_SCREENSHOT_DIR when it is set, to look at the window as it was drawn.
    static void screenshot(QWidget* window, const QString& name)
    {
        // Nothing is saved when the variable is unset or empty, so ordinary runs write no files.
        if (const QString folder = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !folder.isEmpty())
            window->grab().save(folder + "/" + name + ".png");
    }

    // A user's double click on a row of a grid.
    static void doubleClickRow(QTableView* grid, int row)
    {
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        // The single click before the double click selects the row first, as a user's first click
        // would.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    }

    // A user's click on the title of a grid column.
    static void clickTitle(QTableView* grid, int column)
    {
        QHeaderView* titles = grid->horizontalHeader();
        // The centre of the section in header viewport coordinates, so header scrolling is taken
        // into account: a section at 300 with a width of 120 is clicked at x = 360, halfway down
        // the header.
        const QPoint at(titles->sectionViewportPosition(column) + titles->sectionSize(column) / 2,
                        titles->height() / 2);
        QTest::mouseClick(titles->viewport(), Qt::LeftButton, {}, at);
    }

    // The tests read its texts() after a step and clear() it between steps, so each check sees
    // only the messages of its own step.
    MessageRecorder messages;
};

} // namespace

TEST_F(ProductWindow, SearchShowsPricedRowsCountsAndClearsTheCodeBox)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    // Lower case and no accents, yet the search finds P200 and XAB12 in that order.
    type(&window, "edDescricao", "oleo filtro");
    pressEnter(&window, "edDescricao");
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    EXPECT_EQ(gridCodes(grid), (QStringList{"P200", "XAB12"}));
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "2 produtos encontrados.");
    // Every hand-off and list is available while the result has rows.
    for (const char* name : {"btAdicionarPedido", "btPrecos", "btFornecedores", "btEstruturaKit",
                             "btListaPrecos", "btListaDescricao", "btListaFotos", "btEnviarEmail"})
        EXPECT_TRUE(child<QPushButton>(&window, name)->isEnabled()) << name;
    // The detail panel follows the current row, which is the first one after a search.
    EXPECT_EQ(child<QLabel>(&window, "lbCodigo")->text(), "P200");

    // A code finds its product at once; the box is empty again with the result kept.
    type(&window, "edCodigo", "xab");
    // Enter in the code box searches at once; the partial lower-case code is enough to find XAB12.
    pressEnter(&window, "edCodigo");
    EXPECT_EQ(gridCodes(grid), (QStringList{"XAB12"}));
    EXPECT_TRUE(child<QLineEdit>(&window, "edCodigo")->text().isEmpty());
    // Emptying the code box after the search must not count as a filter change, or the result
    // would be discarded the way typing discards it below.
    EXPECT_EQ(grid->model()->rowCount(), 1);

    // Any filter change discards the result; nothing found is said.
    type(&window, "edCodigo", "NADA");
    // Typing alone empties the grid before any Enter, and the hand-off buttons are disabled along
    // with it.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(&window, "btPrecos")->isEnabled());
    // Only the Enter shows the not-found message, and it is shown exactly once.
    pressEnter(&window, "edCodigo");
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum produto encontrado."});
    // Each search gave the arrow back, with or without a result.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ProductWindow, CustomerPricesSortingAndSemSt)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1280, 760);
    window.show();
    type(&window, "edCodCliente", "12");
    // Enter in the customer code looks the customer up: its name fills the name box and its state
    // is chosen in the UF list.
    pressEnter(&window, "edCodCliente");
    EXPECT_EQ(child<QLineEdit>(&window, "edNomeCliente")->text(), "AUTO PECAS DOZE LTDA");
    EXPECT_EQ(child<QComboBox>(&window, "cbUF")->currentText(), "PR");
    // btPesquisarClick is called directly and reports whether the search ran; a refusal stops the
    // test here.
    ASSERT_TRUE(window.btPesquisarClick());
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    // The row is looked up in the window's result instead of being assumed, because XAB12's
    // position depends on the result's order.
    const int row = window.Resultado().findCode("XAB12");
    ASSERT_GE(row, 0);
    // Compared as displayed text, with a decimal comma and four places, so the formatting is
    // checked along with the value.
    EXPECT_EQ(grid->model()->index(row, 4).data().toString(), "67,0300");
    EXPECT_EQ(grid->model()->index(row, 6).data().toString(), "84,2701");
    screenshot(&window, "TfrmConsultaProdutos");

    // A click on "Estoque" sorts by the stock.
    grid->horizontalHeader()->sectionClicked(8);
    // sectionClicked is emitted above instead of clicking the header, so the sort does not depend
    // on where the header's sections are drawn.
    EXPECT_EQ(gridCodes(grid).first(), "P400");

    // "Sem ST" discards the result; the next search counts only the rows without ST.
    child<QCheckBox>(&window, "ckSemST")->setChecked(true);
    // Ticking the check box empties the grid at once, just as typing in a filter does.
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_TRUE(window.btPesquisarClick());
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "5 produtos encontrados.");

    // Clearing empties every box, list and check box.
    QTest::mouseClick(child<QPushButton>(&window, "btLimpar"), Qt::LeftButton);
    EXPECT_TRUE(child<QLineEdit>(&window, "edCodCliente")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&window, "edNomeCliente")->text().isEmpty());
    EXPECT_FALSE(child<QCheckBox>(&window, "ckSemST")->isChecked());
    // Index 0 is the UF list's cleared position, whatever state the customer had set.
    EXPECT_EQ(child<QComboBox>(&window, "cbUF")->currentIndex(), 0);
}

TEST_F(ProductWindow, RefusalsAreSaidInPortuguese)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.show();
    // Eight digits that fill the date mask but give 31 February, which is not a date, so the
    // search must refuse.
    type(&window, "meDataInicio", "31022024");
    ASSERT_FALSE(window.btPesquisarClick());
    EXPECT_EQ(messages.texts(), QStringList{"Data inválida."});
    // After the refusal the search button stays usable, focus goes back to the bad date for
    // correction, and no busy cursor is left behind.
    EXPECT_TRUE(child<QPushButton>(&window, "btPesquisar")->isEnabled());
    EXPECT_EQ(window.focusWidget(), child<QLineEdit>(&window, "meDataInicio"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    messages.clear();
    type(&window, "edCodCliente", "77");
    // The handler for leaving the field is called directly, so no focus change is needed; the
    // fixture has no customer 77.
    window.edCodClienteExit();
    EXPECT_EQ(messages.texts(), QStringList{"Cliente não localizado."});

    messages.clear();
    child<QLineEdit>(&window, "edCodCliente")->clear();
    // With the customer code empty, the conversions button refuses with the customer message.
    window.btConversoesClick();
    EXPECT_EQ(messages.texts(), QStringList{"Necessário informar o cliente corretamente"});
}

TEST_F(ProductWindow, KitSuppliersAndSimilarProducts)
{
    // P300 and P200 are put in the same similar group, so the search below lists P200 as similar
    // to the current product.
    db.exec("UPDATE TB_PRODUTO SET SIMILAR = 'G1' WHERE CODIGO IN ('P300', 'P200')");
    TfrmConsultaProdutos window(db, nullptr);
    window.show();
    type(&window, "edDescricao", "PASTILHA");
    pressEnter(&window, "edDescricao");
    auto* similar = child<QTableView>(&window, "dbgSimilares");
    // The current product is left out of its own similar list, so only P200 remains.
    EXPECT_EQ(gridCodes(similar), QStringList{"P200"});
    EXPECT_EQ(similar->model()->headerData(0, Qt::Horizontal).toString(), "Código Similar");

    // -1 marks a callback that never ran, which tells a dialog that never appeared apart from one
    // with no rows.
    int components = -1;
    // The callback reads the kit dialog's row count once it is shown and accepts it to close it.
    testsupport::WhenShown<TfrmComponentesKits>([&](TfrmComponentesKits* kit) {
        components = kit->count();
        kit->accept();
    });
    QTest::mouseClick(child<QPushButton>(&window, "btEstruturaKit"), Qt::LeftButton);
    EXPECT_EQ(components, 1);

    int suppliers = -1;
    testsupport::WhenShown<TfrmFornecedoresProduto>([&](TfrmFornecedoresProduto* dialog) {
        suppliers = dialog->count();
        dialog->accept();
    });
    QTest::mouseClick(child<QPushButton>(&window, "btFornecedores"), Qt::LeftButton);
    // Counts come from the fixture's data for the current row; the suppliers dialog is answered
    // the same way as the kit dialog.
    EXPECT_EQ(suppliers, 2);

    // Double-clicking a similar product searches it alone.
    similar->doubleClicked(similar->model()->index(0, 0));
    EXPECT_EQ(gridCodes(child<QTableView>(&window, "dbgProdutos")), QStringList{"P200"});

    // A product without components says so.
    QTest::mouseClick(child<QPushButton>(&window, "btEstruturaKit"), Qt::LeftButton);
    // No dialog callback is registered for this click, so the message is the only outcome
    // expected.
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum componente encontrato"});
}

TEST_F(ProductWindow, PromotionVariantSearchesWhenFirstShown)
{
    TfrmConsultaPromocao window(db, nullptr);
    window.show();
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    // QTRY_COMPARE keeps processing events until the count matches, because the variant's search
    // runs after it is first shown and not inside show().
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    EXPECT_EQ(gridCodes(grid), QStringList{"P300"});
    // The promotion box is disabled in this variant, so the promotion filter cannot be switched
    // off by the user.
    EXPECT_FALSE(child<QCheckBox>(&window, "ckPromocao")->isEnabled());
    EXPECT_EQ(window.NomeRelatorio(), "Lista de Preços - Promoções");
}

// The photo catalogue mailed as "Lista.PDF" carries the prices even when the list-type dialog has
// "Imprimir Preço" cleared (that choice is the printed catalogue's).
TEST_F(ProductWindow, MailedPhotoCatalogueAlwaysShowsThePrices)
{
    // The whole context is copied so the directories changed below can be put back at the end.
    const AppContext saved = App();
    App().AppDir = dir.path() + "/";
    // AppDir and PdfDir point into the fixture's directory, so the PDF is written there and can be
    // read back.
    App().PdfDir = dir.path() + "/PDF/";
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    type(&window, "edDescricao", "oleo filtro");
    pressEnter(&window, "edDescricao");
    const int row = window.Resultado().findCode("XAB12");
    ASSERT_GE(row, 0);
    // The expected text comes from the result's LiquidoST value through FormatNumber, so the test
    // does not hard-code a price text.
    const QString price = FormatNumber(2, true, false, window.Resultado().value(row, "LiquidoST").toDouble());

    // Records that the price box started ticked, so clearing it is a real change and the check on
    // the mailed PDF means something.
    bool priceBoxWasTicked = false;
    testsupport::WhenShown<TfrmTipoLista>([&](TfrmTipoLista* choice) {
        auto* printPrice = choice->findChild<QCheckBox*>("ckImprimirPreco");
        priceBoxWasTicked = printPrice->isChecked();
        if (printPrice->isChecked())
            QTest::mouseClick(printPrice, Qt::LeftButton, {}, QPoint(8, printPrice->height() / 2));
        EXPECT_FALSE(printPrice->isChecked());
        // Processar is clicked from inside the callback, which lets the list be built and the mail
        // dialog come next.
        QTest::mouseClick(choice->findChild<QPushButton*>("btProcessar"), Qt::LeftButton);
    });
    bool mailShown = false;
    testsupport::WhenShown<TfrmEnvioEmail>([&](TfrmEnvioEmail* mail) {
        mailShown = true;
        // The mail dialog is only closed; the PDF is checked on disk afterwards and nothing is
        // sent.
        mail->close();
    });
    QTest::mouseClick(child<QPushButton>(&window, "btEnviarEmail"), Qt::LeftButton);
    EXPECT_TRUE(priceBoxWasTicked);
    EXPECT_TRUE(mailShown);
    const testsupport::ProcessResult pdf =
        testsupport::RunProcess("pdftotext", {"-layout", App().PdfDir + "Lista.PDF", "-"});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    EXPECT_TRUE(pdf.out.contains("XAB12")) << pdf.out.toStdString();
    EXPECT_TRUE(pdf.out.contains(price)) << price.toStdString() << " missing from\n" << pdf.out.toStdString();
    App() = saved;
}

// Double-clicking a similar product clears every filter, the check boxes included, so that a
// product without promotion is found from a promotion search; the customer and state stay.
TEST_F(ProductWindow, SimilarProductDoubleClickClearsEveryFilter)
{
    // P300 and P200 share a similar group, as in the kit test.
    db.exec("UPDATE TB_PRODUTO SET SIMILAR = 'G1' WHERE CODIGO IN ('P300', 'P200')");
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    type(&window, "edCodCliente", "12");
    // The customer is chosen before the searches, so the prices of both grids are in that
    // customer's terms and the state must survive the hand-off.
    pressEnter(&window, "edCodCliente");
    // Every check box is ticked with a click near its left edge, so the search below runs with all
    // four filters on.
    for (const char* name : {"ckPromocao", "ckLancamento", "ckSemST", "ckIgnorarForaLinha"})
        QTest::mouseClick(child<QCheckBox>(&window, name), Qt::LeftButton, {},
                          QPoint(8, child<QCheckBox>(&window, name)->height() / 2));
    type(&window, "edDescricao", "PASTILHA");
    pressEnter(&window, "edDescricao");
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    // With every filter on, only P300 is found, yet P200 is still listed as similar.
    ASSERT_EQ(gridCodes(grid), QStringList{"P300"});
    auto* similar = child<QTableView>(&window, "dbgSimilares");
    ASSERT_EQ(gridCodes(similar), QStringList{"P200"});
    // The similar grid's value is kept so the main grid can be compared with it once P200 has been
    // handed over.
    const QString similarPrice = similar->model()->index(0, 6).data().toString();

    // A real double click instead of a signal emission, so the selection and event path are
    // exercised.
    doubleClickRow(similar, 0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    EXPECT_EQ(gridCodes(grid), QStringList{"P200"});
    // Every check box in the window is found by type, so a box added later is covered without
    // editing a list.
    for (QCheckBox* box : window.findChildren<QCheckBox*>())
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    EXPECT_TRUE(child<QLineEdit>(&window, "edDescricao")->text().isEmpty());
    EXPECT_EQ(child<QLineEdit>(&window, "edCodCliente")->text(), "12");
    EXPECT_EQ(child<QComboBox>(&window, "cbUF")->currentText(), "PR");
    EXPECT_EQ(grid->model()->index(0, 6).data().toString(), similarPrice);

    // The promotion window: its locked box is cleared too.
    TfrmConsultaPromocao promotions(db, nullptr);
    promotions.resize(1200, 700);
    promotions.show();
    auto* promotionGrid = child<QTableView>(&promotions, "dbgProdutos");
    // The promotion window searches on first show and finds only P300, with P200 as its similar
    // product.
    QTRY_COMPARE(promotionGrid->model()->rowCount(), 1);
    auto* promotionSimilar = child<QTableView>(&promotions, "dbgSimilares");
    ASSERT_EQ(gridCodes(promotionSimilar), QStringList{"P200"});
    doubleClickRow(promotionSimilar, 0);
    EXPECT_EQ(gridCodes(promotionGrid), QStringList{"P200"});
    // Its disabled promotion box must be cleared as well, since P200 has no promotion and would
    // not be found otherwise.
    EXPECT_FALSE(child<QCheckBox>(&promotions, "ckPromocao")->isChecked());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

// Page Down on any button of the search searches, as in the fields; Enter in the result grid
// moves on to the next control and hands nothing on.
TEST_F(ProductWindow, PageDownOnAButtonSearchesAndEnterInTheGridMovesOn)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    // Each pass types the description again, which discards the previous result, so every button
    // starts from an empty grid.
    for (const char* name : {"btPesquisar", "btLimpar", "btBuscaCliente", "btConversoes", "btFechar"}) {
        type(&window, "edDescricao", "PASTILHA");
        ASSERT_EQ(grid->model()->rowCount(), 0);
        auto* button = child<QPushButton>(&window, name);
        button->setFocus();
        // Page Down on the focused button runs the search instead of the button's own action; for
        // btFechar the window must stay open.
        QTest::keyClick(button, Qt::Key_PageDown);
        EXPECT_EQ(gridCodes(grid), QStringList{"P300"}) << name;
        EXPECT_TRUE(window.isVisible()) << name;
    }
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    // The last search left focus in the grid, which Enter is then tested from.
    ASSERT_EQ(window.focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_NE(window.focusWidget(), grid);
    EXPECT_TRUE(window.isAncestorOf(window.focusWidget()));
    EXPECT_EQ(gridCodes(grid), QStringList{"P300"});
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Tab leaves the result grid for the next control without changing the product; the arrows move in
// it. F5 in the customer code opens the customer picker, which Tab also reaches.
TEST_F(ProductWindow, TabLeavesTheResultsAndF5OpensTheCustomerPicker)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    // The window must be active for QApplication::focusWidget to report its focus, which the
    // checks below rely on.
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    type(&window, "edDescricao", "FREIO"); // P300 and P400
    // Return goes straight to the field, and the search moves focus into the grid.
    QTest::keyClick(child<QLineEdit>(&window, "edDescricao"), Qt::Key_Return);
    ASSERT_GE(grid->model()->rowCount(), 2);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    // The current row is recorded so Tab can be shown not to change the product.
    const int row = grid->currentIndex().row();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), grid);
    EXPECT_EQ(grid->currentIndex().row(), row) << "the product stays the one chosen";
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
    // Back in the grid, Down moves the current row by one.
    EXPECT_EQ(grid->currentIndex().row(), row + 1);

    auto* customer = child<QLineEdit>(&window, "edCodCliente");
    customer->setFocus();
    QTest::keyClick(customer, Qt::Key_Tab);
    // In the tab order the customer search button comes right after the customer code.
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(&window, "btBuscaCliente"));
    bool pickerShown = false;
    testsupport::WhenShown<TfrmBuscaCadastro>([&](TfrmBuscaCadastro* picker) {
        pickerShown = true;
        picker->reject();
    });
    customer->setFocus();
    QTest::keyClick(customer, Qt::Key_F5);
    EXPECT_TRUE(pickerShown);
}

// A click on a column title sorts by the Portuguese collation, as the other grids do: ÓLEO comes
// between AMORTECEDOR and VELA, whatever the case.
TEST_F(ProductWindow, TitleClickSortsTextsByThePortugueseCollation)
{
    // Accents and case are mixed, so a sort by code points or by case would put the lower-case and
    // accented names in the wrong places.
    const std::pair<const char*, const char*> products[] = {
        {"S1", "VELA DE IGNIÇÃO"}, {"S2", "ÓLEO 15W40"}, {"S3", "amortecedor"}, {"S4", "ÉMBOLO"}};
    // All four share the same DESCRICAO and DESCRICAO_BUSCA, so one search finds them all; only
    // the short description differs.
    for (const auto& [code, name] : products)
        cataloguetest::Insert(db, "TB_PRODUTO",
                              {{"CODIGO", code},
                               {"DESCRICAO", "SORTIDO"},
                               {"DESCRICAO_BUSCA", "SORTIDO"},
                               {"DESCRICAO_RESUMIDA", QString::fromUtf8(name)},
                               {"PRECO", 10.0},
                               {"LIBERADO", "S"}});
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    type(&window, "edDescricao", "SORTIDO");
    pressEnter(&window, "edDescricao");
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    // The title of column 11 is checked first, so the click below sorts the intended column.
    ASSERT_EQ(grid->model()->headerData(11, Qt::Horizontal).toString(), "Descrição");
    clickTitle(grid, 11);
    // amortecedor, ÉMBOLO, ÓLEO, VELA: accented and lower-case letters sort with their base
    // letters.
    EXPECT_EQ(gridCodes(grid), (QStringList{"S3", "S4", "S2", "S1"}));
}

// The window as the main window shows it beside the side bar on a 1366×768 laptop screen (less a
// task bar of 40 pixels and a title bar of 30): every detail value and every grid column shows
// its whole value, a description and an application of a hundred characters included.
TEST_F(ProductWindow, ValuesShowWholeInTheMainWindowOfALaptopScreen)
{
    const QString style = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    // Style and palette are saved before the light theme is applied and restored at the end, so
    // later tests run with the ones they had.
    ApplyLightTheme(*qApp);
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
    // XAB12 gets its long texts cut to 100 and 80 characters, a long supplier name and a price
    // with five whole digits and four decimals.
    db.run(
        "UPDATE TB_PRODUTO SET DESCRICAO = :D, APLICACAO = :A, DESCRICAO_RESUMIDA = :R, FORNECEDOR = :F, "
        "PRECO = 12345.6789 WHERE CODIGO = 'XAB12'",
        {{":D", QString::fromUtf8("FILTRO DE ÓLEO LUBRIFICANTE DO MOTOR COM VÁLVULA ANTIRRETORNO E JUNTA DE "
                                  "VEDAÇÃO EM BORRACHA NITRÍLICA REFORÇADA")
                    .left(100)},
         {":A", QString::fromUtf8("GOL/PARATI/SAVEIRO 1.0 1.6 1.8 2.0 G2 G3 G4 94/2013, FOX/SPACEFOX 1.0 1.6 "
                                  "2003/2014, POLO 1.6 2002/2014")
                    .left(100)},
         {":R", QString::fromUtf8("FILTRO DE ÓLEO LUBRIFICANTE DO MOTOR COM VÁLVULA ANTIRRETORNO GOL PARATI "
                                  "SAVEIRO")
                    .left(80)},
         {":F", QString::fromUtf8("DISTRIBUIDORA DE AUTOPEÇAS ACME LTDA")}});

    // QPointer becomes null when the main window deletes the product window, so the test never
    // holds a dangling pointer.
    QPointer<TfrmConsultaProdutos> window;
    {
        TfrmPrincipal main(&db);
        // The factory registered under the window's name makes the main window create the product
        // window inside its own parent, and keeps a pointer to it for the test.
        main.RegisterWindow("TfrmConsultaProdutos", [this, &window](QWidget* parent) {
            window = new TfrmConsultaProdutos(db, nullptr, parent);
            return window.data();
        });
        // 768 - 70 = 698 pixels of height, the screen less the task bar and the title bar.
        main.resize(1366, 768 - 70);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
        ASSERT_TRUE(QTest::qWaitFor([&main] { return main.FirstActivationDone(); }));
        QTest::mouseClick(main.Button("btProdutos"), Qt::LeftButton);
        ASSERT_TRUE(window);
        type(window, "edDescricao", "oleo filtro");
        pressEnter(window, "edDescricao");
        auto* grid = child<QTableView>(window, "dbgProdutos");
        ASSERT_EQ(gridCodes(grid), (QStringList{"P200", "XAB12"}));
        // Row 1 (XAB12) is made current so the detail panel shows the long values; events and a
        // short wait let the layout settle before anything is measured.
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QApplication::processEvents();
        QTest::qWait(50);
        if (const QString folder = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !folder.isEmpty())
            main.grab().save(folder + "/TfrmConsultaProdutos-1366x768.png");

        // The window must fill the visible work area exactly.
        EXPECT_EQ(window->geometry(), main.VisibleWorkArea()); // no scrolling
        EXPECT_LE(window->minimumSizeHint().width(), main.VisibleWorkArea().width());
        EXPECT_LE(main.width(), 1366);
        ASSERT_TRUE(child<QLabel>(window, "lbAplicação")->text().startsWith("GOL/PARATI"));
        // For every lb label in the detail panel: a wrapping label must be tall enough for its
        // text at its current width, and any other label at least as wide as its size hint.
        for (QLabel* value :
             child<QWidget>(window, "pnDetalhes")->findChildren<QLabel*>(QRegularExpression("^lb"))) {
            const std::string name = value->objectName().toStdString();
            if (value->wordWrap()) {
                EXPECT_GE(value->contentsRect().height(),
                          value->heightForWidth(value->contentsRect().width()))
                    << name << " is cut";
            } else {
                EXPECT_GE(value->width(), value->sizeHint().width()) << name << " is cut";
            }
        }
        // In both grids each column must be at least as wide as its values need, and a titled
        // column as wide as its title; untitled columns skip the title check.
        for (QTableView* table : {grid, child<QTableView>(window, "dbgSimilares")}) {
            QHeaderView* titles = table->horizontalHeader();
            for (int c = 0; c < titles->count(); ++c) {
                EXPECT_GE(titles->sectionSize(c),
                          static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c))
                    << table->objectName().toStdString() << ": the values of column " << c << " are cut";
                if (!table->model()->headerData(c, Qt::Horizontal).toString().isEmpty()) {
                    EXPECT_GE(titles->sectionSize(c), titles->sectionSizeHint(c))
                        << table->objectName().toStdString() << ": the title of column " << c << " is cut";
                }
            }
        }
    }
    QApplication::setStyle(QString(style));
    QApplication::setPalette(palette);
}
