#include "catalogue/ui/TfrmConsultaProdutos.h"

#include "CatalogueFixture.h"
#include "catalogue/ui/TfrmComponentesKits.h"
#include "catalogue/ui/TfrmFornecedoresProduto.h"
#include "common/AppContext.h"
#include "common/QtPrinters.h"
#include "common/ui/MessageBox.h"
#include "support/WindowHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace catalogue;

namespace {

class ProductWindow : public cataloguetest::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        App().ImagesDir = dir.path() + "/Imagens/";
    }

    template <typename T = QWidget> T* child(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QStringList gridCodes(QTableView* grid)
    {
        QStringList codes;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            codes << grid->model()->index(r, 0).data().toString();
        return codes;
    }

    void type(QWidget* window, const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(window, name);
        edit->setFocus();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    void pressEnter(QWidget* window, const char* name)
    {
        QTest::keyClick(child(window, name), Qt::Key_Return);
    }

    // Kept in REP_SCREENSHOT_DIR when it is set, to look at the window as it was drawn.
    static void screenshot(QWidget* window, const QString& name)
    {
        if (const QString folder = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !folder.isEmpty())
            window->grab().save(folder + "/" + name + ".png");
    }

    MessageRecorder messages;
};

} // namespace

TEST_F(ProductWindow, SearchShowsPricedRowsCountsAndClearsTheCodeBox)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1200, 700);
    window.show();
    type(&window, "edDescricao", "oleo filtro");
    pressEnter(&window, "edDescricao");
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    EXPECT_EQ(gridCodes(grid), (QStringList{"P200", "XAB12"}));
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "2 produtos encontrados.");
    // Every hand-off and list is available while the result has rows.
    for (const char* name : {"btAdicionarPedido", "btPrecos", "btFornecedores", "btEstruturaKit", "btListaPrecos",
                             "btListaDescricao", "btListaFotos", "btEnviarEmail"})
        EXPECT_TRUE(child<QPushButton>(&window, name)->isEnabled()) << name;
    EXPECT_EQ(child<QLabel>(&window, "lbCodigo")->text(), "P200");

    // A code finds its product at once; the box is empty again with the result kept.
    type(&window, "edCodigo", "xab");
    pressEnter(&window, "edCodigo");
    EXPECT_EQ(gridCodes(grid), (QStringList{"XAB12"}));
    EXPECT_TRUE(child<QLineEdit>(&window, "edCodigo")->text().isEmpty());
    EXPECT_EQ(grid->model()->rowCount(), 1);

    // Any filter change discards the result; nothing found is said.
    type(&window, "edCodigo", "NADA");
    EXPECT_EQ(grid->model()->rowCount(), 0);
    EXPECT_FALSE(child<QPushButton>(&window, "btPrecos")->isEnabled());
    pressEnter(&window, "edCodigo");
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum produto encontrado."});
}

TEST_F(ProductWindow, CustomerPricesSortingAndSemSt)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.resize(1280, 760);
    window.show();
    type(&window, "edCodCliente", "12");
    pressEnter(&window, "edCodCliente");
    EXPECT_EQ(child<QLineEdit>(&window, "edNomeCliente")->text(), "AUTO PECAS DOZE LTDA");
    EXPECT_EQ(child<QComboBox>(&window, "cbUF")->currentText(), "PR");
    ASSERT_TRUE(window.btPesquisarClick());
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    const int row = window.Resultado().findCode("XAB12");
    ASSERT_GE(row, 0);
    EXPECT_EQ(grid->model()->index(row, 4).data().toString(), "67,0300");
    EXPECT_EQ(grid->model()->index(row, 6).data().toString(), "84,2701");
    screenshot(&window, "TfrmConsultaProdutos");

    // A click on "Estoque" sorts by the stock.
    grid->horizontalHeader()->sectionClicked(8);
    EXPECT_EQ(gridCodes(grid).first(), "P400");

    // "Sem ST" discards the result; the next search counts only the rows without ST.
    child<QCheckBox>(&window, "ckSemST")->setChecked(true);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_TRUE(window.btPesquisarClick());
    EXPECT_EQ(grid->model()->rowCount(), 5);
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "5 produtos encontrados.");

    // Clearing empties every box, list and check box.
    QTest::mouseClick(child<QPushButton>(&window, "btLimpar"), Qt::LeftButton);
    EXPECT_TRUE(child<QLineEdit>(&window, "edCodCliente")->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(&window, "edNomeCliente")->text().isEmpty());
    EXPECT_FALSE(child<QCheckBox>(&window, "ckSemST")->isChecked());
    EXPECT_EQ(child<QComboBox>(&window, "cbUF")->currentIndex(), 0);
}

TEST_F(ProductWindow, RefusalsAreSaidInPortuguese)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.show();
    type(&window, "meDataInicio", "31022024");
    ASSERT_FALSE(window.btPesquisarClick());
    EXPECT_EQ(messages.texts(), QStringList{"Data inválida."});
    EXPECT_TRUE(child<QPushButton>(&window, "btPesquisar")->isEnabled());
    EXPECT_EQ(window.focusWidget(), child<QLineEdit>(&window, "meDataInicio"));

    messages.clear();
    type(&window, "edCodCliente", "77");
    window.edCodClienteExit();
    EXPECT_EQ(messages.texts(), QStringList{"Cliente não localizado."});

    messages.clear();
    child<QLineEdit>(&window, "edCodCliente")->clear();
    window.btConversoesClick();
    EXPECT_EQ(messages.texts(), QStringList{"Necessário informar o cliente corretamente"});
}

TEST_F(ProductWindow, KitSuppliersAndSimilarProducts)
{
    db.exec("UPDATE TB_PRODUTO SET SIMILAR = 'G1' WHERE CODIGO IN ('P300', 'P200')");
    TfrmConsultaProdutos window(db, nullptr);
    window.show();
    type(&window, "edDescricao", "PASTILHA");
    pressEnter(&window, "edDescricao");
    auto* similar = child<QTableView>(&window, "dbgSimilares");
    EXPECT_EQ(gridCodes(similar), QStringList{"P200"});
    EXPECT_EQ(similar->model()->headerData(0, Qt::Horizontal).toString(), "Código Similar");

    int components = -1;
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
    EXPECT_EQ(suppliers, 2);

    // Double-clicking a similar product searches it alone.
    similar->doubleClicked(similar->model()->index(0, 0));
    EXPECT_EQ(gridCodes(child<QTableView>(&window, "dbgProdutos")), QStringList{"P200"});

    // A product without components says so.
    QTest::mouseClick(child<QPushButton>(&window, "btEstruturaKit"), Qt::LeftButton);
    EXPECT_EQ(messages.texts(), QStringList{"Nenhum componente encontrato"});
}

TEST_F(ProductWindow, PromotionVariantSearchesWhenFirstShown)
{
    TfrmConsultaPromocao window(db, nullptr);
    window.show();
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    QTRY_COMPARE(grid->model()->rowCount(), 1);
    EXPECT_EQ(gridCodes(grid), QStringList{"P300"});
    EXPECT_FALSE(child<QCheckBox>(&window, "ckPromocao")->isEnabled());
    EXPECT_EQ(window.NomeRelatorio(), "Lista de Preços - Promoções");
}
