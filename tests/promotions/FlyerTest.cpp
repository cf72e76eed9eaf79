/*
 * Checks the promotion flyer from loading to PDF. LoadFlyerItems turns the promotion's products
 * into priced items that each carry a picture path. FlyerReport lays those items out on one page
 * over a background, and the repcli command writes the PDF. The fixture fills a fresh database
 * with eight products and one promotion holding all of them. picture() saves solid-colour JPEGs
 * into the images folder that the loader searches.
 */
#include "promotions/FlyerReport.h"
#include "promotions/PromotionStore.h"
#include "support/FreshDatabase.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace promotions;

namespace {

class Flyer : public ::testing::Test
{
protected:
    Flyer()
    {
        // The pictures folder must exist before picture() saves into it, as QImage::save does not
        // create missing folders.
        QDir().mkpath(images());
        // Products A-1 .. A-7 in stock, Z-9 without stock; A-1 costs 100 less 10 %.
        for (int n = 1; n <= 8; ++n) {
            // The eighth row becomes Z-9 with stock 0; prices run 101 to 108 (100 + n), and only
            // A-1 gets a discount, in DESCONTO01.
            const QString code = n == 8 ? QStringLiteral("Z-9") : QStringLiteral("A-%1").arg(n);
            db.run("INSERT INTO TB_PRODUTO (CODIGO, DESCRICAO, APLICACAO, DESCRICAO_BUSCA, LIBERADO, "
                   "ESTOQUE, PRECO, "
                   "PROMOCAO, DESCONTO01, IPI, MONTADORA, FORNECEDOR, IMAGEM, EMBALAGEM) VALUES (:C, :D, "
                   "'GOL 1.0', :D, "
                   "'S', :E, :P, 0, :D1, 5, 'VW', 'FILTROMAX', :I, 1)",
                   {{":C", code},
                    {":D", QStringLiteral("FILTRO DE OLEO %1").arg(n)},
                    {":E", n == 8 ? 0 : 10},
                    {":P", 100.0 + n},
                    {":D1", n == 1 ? 10 : 0},
                    {":I", code + ".jpg"}});
        }
        id = CreatePromotion(db, QStringLiteral("Oferta de Verão")).id;
        // Z-9 is added to the promotion too, so it is the loader, not the promotion, that leaves
        // it out.
        QStringList codes{"Z-9"};
        for (int n = 1; n <= 7; ++n)
            codes << QStringLiteral("A-%1").arg(n);
        AddProducts(db, id, codes);
    }

    QString images() const { return dir.filePath(QStringLiteral("Imagens")); }
    void picture(const QString& name, QColor colour)
    {
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QDir(images()).filePath(name), "JPG"));
    }

    // Declared before db, so the fresh database exists when the reference below binds to it.
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    qint64 id = 0;
};

} // namespace

TEST_F(Flyer, ProductsInStockInThreeColumnsOnTheBackground)
{
    picture(QStringLiteral("A-1.jpg"), Qt::red);
    // fundo_produto.jpg is the fallback for products with no picture of their own; only A-1 gets
    // one.
    picture(QStringLiteral("fundo_produto.jpg"), Qt::gray);
    const std::vector<FlyerItem> items = LoadFlyerItems(db, id, images());
    ASSERT_EQ(items.size(), 7u); // Z-9 has no stock
    EXPECT_EQ(items[0].code, QStringLiteral("A-1"));
    EXPECT_EQ(items[0].price, QStringLiteral("R$ 90,90")); // 101 - 10 %
    EXPECT_EQ(items[1].price, QStringLiteral("R$ 102,00"));
    EXPECT_TRUE(items[0].picture.endsWith(QStringLiteral("A-1.jpg")));
    EXPECT_TRUE(items[1].picture.endsWith(QStringLiteral("fundo_produto.jpg"))); // its own picture is missing
    EXPECT_EQ(items[0].maker, QStringLiteral("VW"));

    // fundo.jpg is never saved; the test checks only that its path is carried into the first
    // picture operation.
    const QString background = QDir(images()).filePath(QStringLiteral("fundo.jpg"));
    const reports::ReportDocument flyer = FlyerReport(items, background, true, QStringLiteral("OFERTA"));
    ASSERT_EQ(flyer.pageCount(), 1);
    // The background is drawn first, over the whole page.
    const auto pictures = flyer.ops(0, reports::DrawOp::Kind::Picture);
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures[0]->text, background);
    EXPECT_NEAR(pictures[0]->rect.width(), flyer.pageSize().width(), 0.5);
    EXPECT_EQ(flyer.pages[0].front().kind, reports::DrawOp::Kind::Picture);

    // Left edges truncated to int: seven items spread over three columns give three distinct
    // values.
    QSet<int> columns;
    for (const FlyerItem& item : items) {
        const reports::DrawOp* code = flyer.findText(0, item.code);
        ASSERT_NE(code, nullptr) << item.code.toStdString();
        columns.insert(int(code->rect.left()));
        EXPECT_GE(code->rect.top(), kFlyerHeaderHeight); // under the background's header art
        const reports::DrawOp* price = flyer.findText(0, item.price);
        ASSERT_NE(price, nullptr);
        EXPECT_EQ(price->style.color, QColor(Qt::white));
    }
    EXPECT_EQ(columns.size(), 3);
    EXPECT_TRUE(flyer.texts(0).contains(QStringLiteral("1 / 1")));

    // The third argument false leaves the price texts out while the codes still print.
    const reports::ReportDocument noPrices = FlyerReport(items, background, false, QStringLiteral("OFERTA"));
    EXPECT_EQ(noPrices.findText(0, QStringLiteral("R$ 90,90")), nullptr);
    EXPECT_NE(noPrices.findText(0, QStringLiteral("A-1")), nullptr);
}

TEST_F(Flyer, RepcliWritesThePdfOnThePromotionsOwnBackground)
{
    // Closes the test's own connection before repcli, a separate process, opens the same database.
    db.close();
    const QString out = dir.filePath(QStringLiteral("folder.pdf"));
    const QStringList args{"promotion", "pdf", QString::number(id), "--out", out, "--app-dir", dir.path()};

    testsupport::ProcessResult run = testsupport::RunRepcli(args);
    // No background picture has been saved yet, so repcli exits with 1 and writes no file.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.trimmed().endsWith(
        QStringLiteral("Não foi possível localizar a imagem de fundo para a promoção selecionada.")))
        << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(out));

    picture(QStringLiteral("OFERTA DE VERÃO.jpg"),
            QColor(0xff, 0xd7, 0x00)); // the name as typed, accents kept
    run = testsupport::RunRepcli(args);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), QStringLiteral("7 produtos no folder"));
    QFile pdf(out);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    // A PDF file starts with the %PDF marker, so the first bytes show a real PDF was written.
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
}
