#include "CatalogueFixture.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "support/WindowHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace catalogue;
using testsupport::child;
using testsupport::pressEnter;
using testsupport::type;

namespace {

// The window over a catalogue far longer than a screen: 3 000 products found by "MUITOS".
class StreamedProductWindow : public cataloguetest::CatalogueFixture
{
protected:
    static constexpr int kMany = 3000;

    void SetUp() override
    {
        CatalogueFixture::SetUp();
        App().ImagesDir = dir.path() + "/Imagens/";
        store::Transaction tx(db);
        for (int i = 0; i < kMany; ++i)
            cataloguetest::Insert(db, "TB_PRODUTO",
                                  {{"CODIGO", QString("M%1").arg(i, 5, 10, QChar('0'))},
                                   {"DESCRICAO", "MUITOS"},
                                   {"DESCRICAO_BUSCA", "MUITOS"},
                                   {"PRECO", 10.0 + i},
                                   {"ESTOQUE", 5.0},
                                   {"LIBERADO", i == kMany - 2 ? "N" : "S"}});
        tx.commit();
    }

    MessageRecorder messages;
};

// The count is the whole result's as soon as the first rows show; the last rows are reached with
// the keyboard and handed on like the first ("&Adicionar Pedido", the unreleased refusal); a
// second search without "&Limpar" counts and shows its own rows only.
TEST_F(StreamedProductWindow, CountAndHandOffsOnRowsReadLater)
{
    TfrmConsultaProdutos window(db, nullptr);
    QStringList handed;
    window.onAdicionarPedido = [&](const QString& codigo, const QString&) { handed << codigo; };
    window.resize(1200, 700);
    window.show();
    type(&window, "edDescricao", "MUITOS");
    pressEnter(&window, "edDescricao");
    auto* grid = child<QTableView>(&window, "dbgProdutos");
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "3000 produtos encontrados.");
    EXPECT_LT(grid->model()->rowCount(), kMany) << "only the first rows are read at once";
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(child<QLabel>(&window, "lbCodigo")->text(), "M00000");

    // Ctrl+End (last row, last column) goes on reading until the last product is there.
    grid->setFocus();
    for (int i = 0; i < 50 && grid->currentIndex().siblingAtColumn(0).data().toString() != "M02999"; ++i)
        QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(grid->currentIndex().siblingAtColumn(0).data().toString(), "M02999");
    EXPECT_EQ(child<QLabel>(&window, "lbCodigo")->text(), "M02999");
    QTest::mouseClick(child<QPushButton>(&window, "btAdicionarPedido"), Qt::LeftButton);
    EXPECT_EQ(handed, QStringList{"M02999"});
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::mouseClick(child<QPushButton>(&window, "btAdicionarPedido"), Qt::LeftButton);
    EXPECT_EQ(handed, QStringList{"M02999"});
    EXPECT_EQ(messages.texts(), QStringList{"Produto não liberado para venda."});
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "3000 produtos encontrados.");

    type(&window, "edDescricao", "FREIO");
    pressEnter(&window, "edDescricao");
    EXPECT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(child<QLabel>(&window, "lbQuantidade")->text(), "2 produtos encontrados.");
}

} // namespace
