#include "promotions/PromotionItems.h"

#include "PromotionFixture.h"
#include "promotions/PromotionStore.h"
#include "support/FreshDatabase.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

using namespace promotions;

namespace {

class PromotionItems : public ::testing::Test
{
protected:
    PromotionItems()
    {
        promotionstest::InsertCatalogue(db);
        id = CreatePromotion(db, "Verão").id;
        AddProducts(db, id, {"F-1", "F-2", "OCULTO"});
    }

    const AssemblyItem& item(const std::vector<AssemblyItem>& items, const QString& code)
    {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const AssemblyItem& i) { return i.CODIGO_PRODUTO == code; });
        EXPECT_NE(found, items.end()) << code.toStdString();
        return *found;
    }

    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    qint64 id = 0;
};

} // namespace

// Worked by hand. F-1 for customer 12 (table 3): 200 - 10 % = 180.00, - 5 % (SP) = 171.00; never
// the negotiated 1.00. ST on 171 with IPI 10 % (17.10): base (171 + 17.10) x 1.5 = 282.15, x 18 % =
// 50.787, less the own ICMS 171 x 12 % = 20.52: 30.267. LiquidoST = 171 + 30.267 + 17.10 = 218.367.
// F-2 has a promotional price of 90 (table 1) and none in table 3 (130 - 10 % = 117, no state
// discount for it).
TEST_F(PromotionItems, PricesFollowTheCustomerAndTheTaxChoices)
{
    const PricingCustomer none = DefaultPricingCustomer(db);
    EXPECT_EQ(none.state, QStringLiteral("MG"));
    const std::optional<PricingCustomer> silva = FindPricingCustomer(db, "12");
    ASSERT_TRUE(silva.has_value());
    EXPECT_EQ(silva->name, QStringLiteral("AUTO PECAS SILVA"));
    EXPECT_EQ(silva->priceTable, 3);
    EXPECT_DOUBLE_EQ(silva->stateDiscount, 5);
    const std::optional<PricingCustomer> souza = FindPricingCustomer(db, "13");
    ASSERT_TRUE(souza.has_value());
    EXPECT_FALSE(FindPricingCustomer(db, "99").has_value());
    EXPECT_FALSE(FindPricingCustomer(db, "0").has_value());

    PricingCustomer cleared = *silva; // code and name cleared, the settings kept
    cleared.code.clear();
    cleared.name.clear();

    struct Case
    {
        const char* what;
        PricingCustomer customer;
        TaxChoices choices;
        double liquido;
        double valorST;
        double liquidoST;
        const char* f1;
        const char* f2;
    } cases[] = {
        // No customer, table 1: 100 - 10 % = 90; F-2 at its promotional 90 without discounts.
        {"sem cliente", none, {}, 90, 0, 99, "R$ 90,00", "R$ 90,00"},
        {"sem cliente, com IPI", none, {.withIPI = true}, 99, 0, 99, "R$ 99,00", "R$ 99,00"},
        // "Com ST" without a customer: no tax, LiquidoST (IPI included) is shown.
        {"sem cliente, com ST", none, {.withST = true}, 90, 0, 99, "R$ 99,00", "R$ 99,00"},
        // F-2 in table 3: 130 - 10 % = 117, IPI 11.70; its ST: (117 + 11.70) x 1.5 x 18 % - 117 x 12 %
        // = 34.749 - 14.04 = 20.709, so 117 + 20.709 + 11.70 = 149.409.
        {"cliente 12", *silva, {}, 171, 0, 188.1, "R$ 171,00", "R$ 117,00"},
        {"cliente 12, com IPI", *silva, {.withIPI = true}, 188.1, 0, 188.1, "R$ 188,10", "R$ 128,70"},
        {"cliente 12, com ST", *silva, {.withST = true}, 171, 30.267, 218.367, "R$ 218,37", "R$ 149,41"},
        // The customer cleared: its table and state discount stay, no ST without a name.
        {"cliente limpo, com ST", cleared, {.withST = true}, 171, 0, 188.1, "R$ 188,10", "R$ 128,70"},
        // Customer 13 (SP, table 1) pays neither: 90 - 5 % = 85.50, no ST, LiquidoST without IPI.
        {"cliente 13, com ST", *souza, {.withST = true}, 85.5, 0, 85.5, "R$ 85,50", "R$ 90,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<AssemblyItem> items = LoadAssemblyItems(db, id, c.customer, c.choices);
        ASSERT_EQ(items.size(), 2u); // OCULTO is not released
        const AssemblyItem& f1 = item(items, "F-1");
        EXPECT_NEAR(f1.Liquido, c.liquido, 1e-9);
        EXPECT_NEAR(f1.ValorST, c.valorST, 1e-9);
        EXPECT_NEAR(f1.LiquidoST, c.liquidoST, 1e-9);
        EXPECT_EQ(f1.LiquidoTela, QString::fromUtf8(c.f1));
        EXPECT_EQ(item(items, "F-2").LiquidoTela, QString::fromUtf8(c.f2));
    }

    // The grid's texts of a row.
    const std::vector<AssemblyItem> items = LoadAssemblyItems(db, id, none, {});
    const AssemblyItem& f1 = item(items, "F-1");
    EXPECT_EQ(f1.ORIGINAL, QStringLiteral("REF-F-1"));
    EXPECT_EQ(f1.DESCRICAO_PRO, QStringLiteral("FILTRO - OLEO MOTOR GOL"));
    EXPECT_EQ(f1.IndiceFolder, QStringLiteral("OLEO MOTOR VW GOL"));
    EXPECT_EQ(f1.IndiceGrupoMontadoraAplicacao, QStringLiteral("FILTROS VW GOL"));
    EXPECT_FALSE(f1.InfEstoque.isEmpty());
}

// With "Com ST" the tax is computed on the net price of the customer's table, before the IPI
// choice: ValorST is the same with and without "Com IPI".
TEST_F(PromotionItems, SubstitutionTaxIgnoresTheIpiChoice)
{
    const PricingCustomer silva = *FindPricingCustomer(db, "12");
    const auto without = LoadAssemblyItems(db, id, silva, {.withST = true});
    const auto with = LoadAssemblyItems(db, id, silva, {.withST = true, .withIPI = true});
    EXPECT_NEAR(item(without, "F-1").ValorST, 30.267, 1e-9);
    EXPECT_NEAR(item(with, "F-1").ValorST, 30.267, 1e-9);
    EXPECT_EQ(item(with, "F-1").LiquidoTela, QStringLiteral("R$ 218,37"));
}

TEST_F(PromotionItems, CandidatesByCriteriaAndOffer)
{
    db.run("INSERT INTO TB_OFERTAS (ID, TITULO) VALUES (7, 'QUEIMA')");
    db.run(
        "INSERT INTO TB_ITENS_OFERTAS (IDOFERTA, CODPRO) VALUES (7, 'F-2'), (7, 'NAO-EXISTE'), (7, 'F-2'), "
        "(8, 'F-1')");
    struct Case
    {
        const char* what;
        Criteria criteria;
        QStringList codes;
    } cases[] = {
        {"tudo", {}, {"F-1", "F-2", "OCULTO"}},
        {"grupo", {.group = "FILTROS"}, {"F-1", "OCULTO"}},
        {"fornecedor", {.supplier = "FREIOBOM"}, {"F-2"}},
        {"grupo e fornecedor", {.group = "FILTROS", .supplier = "FREIOBOM"}, {}},
        {"montadora em palavras", {.maker = " v "}, {"F-1", "OCULTO"}},
        {"montadora com aspas", {.maker = "O'BRIEN"}, {}},
        // An offer lists only catalogue products, as often as the offer does.
        {"oferta", {.offerId = 7}, {"F-2", "F-2"}},
        {"oferta e grupo", {.group = "FILTROS", .offerId = 7}, {}},
    };
    for (const Case& c : cases) {
        QStringList codes = CandidateCodes(db, c.criteria);
        codes.sort();
        EXPECT_EQ(codes, c.codes) << c.what;
    }
    EXPECT_EQ(SupplierList(db), (QStringList{"FILTROMAX", "FREIOBOM"}));

    // An offer listing a product twice, and one already held, add it once.
    const qint64 other = CreatePromotion(db, "outra").id;
    ASSERT_TRUE(AddProducts(db, other, {"F-1"}).ok());
    const Added added = AddProducts(db, other, CandidateCodes(db, {.offerId = 7}) << "F-1");
    EXPECT_EQ(added.inserted, 1);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = :I", {{":I", other}}).toInt(),
        2);
}

TEST_F(PromotionItems, ProductByCodeOrderCountAndLists)
{
    const auto found = FindProduct(db, " F-1 ");
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->code, QStringLiteral("F-1"));
    EXPECT_EQ(found->text, QStringLiteral("FILTRO - OLEO MOTOR GOL"));
    EXPECT_FALSE(FindProduct(db, "F-").has_value());
    EXPECT_FALSE(FindProduct(db, "  ").has_value());

    // "Ordem:" by a text column, by a number and by a price text; out of range keeps the order.
    std::vector<AssemblyItem> items = LoadAssemblyItems(db, id, DefaultPricingCustomer(db), {});
    ASSERT_EQ(ItemColumns().size(), 9u);
    EXPECT_STREQ(ItemColumns()[7].caption, "Id Inclusão");
    SortItems(items, 6); // "Descrição/Montadora/Aplicação": "FREIO FIAT UNO" before "OLEO MOTOR VW GOL"
    ASSERT_EQ(items[0].CODIGO_PRODUTO, QStringLiteral("F-2"));
    items[0].IDITENS = 10;
    items[1].IDITENS = 9;
    SortItems(items, 7); // "Id Inclusão" by number: 9 before 10 (as texts "10" would come first)
    EXPECT_EQ(items[0].IDITENS, 9);
    EXPECT_EQ(items[0].CODIGO_PRODUTO, QStringLiteral("F-1"));
    SortItems(items, 99);
    EXPECT_EQ(items[0].IDITENS, 9);

    EXPECT_EQ(ItemCountText(0), QString());
    EXPECT_EQ(ItemCountText(2), QStringLiteral("2 produtos lançados."));

    // The printed list leaves out F-2 (no stock); the e-mailed one lists it.
    EXPECT_EQ(PhotoListRows(items, true).size(), 1);
    EXPECT_EQ(PhotoListRows(items, false).size(), 2);
    EXPECT_EQ(FlyerItemsOf(items, dir.path()).size(), 1u);
}

// The header picture named after the promotion replaces the logo and the title; without one the
// title is printed.
TEST_F(PromotionItems, PhotoListHeader)
{
    const std::vector<AssemblyItem> items = LoadAssemblyItems(db, id, DefaultPricingCustomer(db), {});
    const QString header = dir.filePath("Verão.jpg");
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(header, "JPG"));

    PhotoListOptions options;
    options.title = "VERÃO";
    options.contact = "Fale com João";
    options.imagesDir = dir.path();
    const reports::ReportDocument plain = PhotoListDocument(db, PhotoListRows(items, false), options);
    EXPECT_NE(plain.findText(0, "VERÃO"), nullptr);
    EXPECT_NE(plain.findText(0, "R$ 90,00"), nullptr);
    EXPECT_NE(plain.findText(0, "Fale com João"), nullptr);

    options.headerPicture = header;
    options.showPrice = false;
    options.layout = TModeloLista::tml5C7L;
    const reports::ReportDocument pictured = PhotoListDocument(db, PhotoListRows(items, false), options);
    EXPECT_EQ(pictured.findText(0, "VERÃO"), nullptr);
    EXPECT_EQ(pictured.findText(0, "R$ 90,00"), nullptr);
    bool headerDrawn = false;
    for (const reports::DrawOp* op : pictured.ops(0, reports::DrawOp::Kind::Picture))
        headerDrawn = headerDrawn || op->text == header;
    EXPECT_TRUE(headerDrawn);
}
