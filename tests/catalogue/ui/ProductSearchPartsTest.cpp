// The product search's grids and its similar products.
#include "CatalogueFixture.h"
#include "catalogue/ProductResultModel.h"
#include "catalogue/ui/ProductGrid.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace catalogue;

namespace {

class ProductSearchParts : public cataloguetest::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        App().ImagesDir = dir.path() + "/Imagens/";
    }

    MessageRecorder messages;
};

// Each column of the grids is at least as wide as its column asks, before and after a search; the
// unnamed column of the negotiated marker stays narrow.
TEST_F(ProductSearchParts, GridColumnsTakeTheWidthsOfTheirColumns)
{
    ProductResultModel model;
    QWidget parent;
    QTableView* grid = MakeProductGrid("dbgTeste", &model, &parent);
    parent.resize(1200, 400);
    parent.show();
    const QList<ProductColumn>& columns = ProductGridColumns();
    ASSERT_EQ(grid->horizontalHeader()->count(), columns.size());
    const auto check = [&](const char* when) {
        for (int c = 0; c < columns.size(); ++c) {
            EXPECT_GE(grid->columnWidth(c), columns[c].width)
                << when << " " << columns[c].field.toStdString();
            // The marker column has no caption to widen it: it stays about its own width.
            if (columns[c].caption.isEmpty()) {
                EXPECT_LT(grid->columnWidth(c), columns[c].width + 16) << when;
            }
        }
    };
    check("empty");
    EXPECT_GE(grid->columnWidth(11), 260); // Descrição
    model.setRows(search({}, true).rows);
    check("with rows");
}

// A failure reading the similar products of the current product is said, not shown as a product
// without similar ones.
TEST_F(ProductSearchParts, AFailureLoadingSimilarProductsIsShown)
{
    TfrmConsultaProdutos window(db, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.resize(1200, 700);
    window.show();
    window.findChild<QLineEdit*>("edDescricao")->setText("OLEO FILTRO");
    ASSERT_TRUE(window.btPesquisarClick());
    ASSERT_GE(window.Resultado().count(), 2);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();

    db.exec("DROP TABLE TB_NEGOCIADO");
    QTableView* grid = window.ResultGrid();
    grid->setCurrentIndex(grid->model()->index(1, 0));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts().first().startsWith("Erro ao carregar os produtos similares: "))
        << messages.texts().first().toStdString();
    EXPECT_TRUE(messages.texts().first().contains("TB_NEGOCIADO")) << messages.texts().first().toStdString();
    EXPECT_EQ(window.Similares().count(), 0);
}

} // namespace
