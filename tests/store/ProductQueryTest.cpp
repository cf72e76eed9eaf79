/*
 * Checks the product, promotion item and open title loaders against a fresh database that the
 * fixture seeds before each test with products A100, A200 and A300 plus duplicated side rows
 * (negotiated prices, customer codes, state rows, branch stock, protocols, original codes). The
 * tests require one row per product with the first matching side row picked, and check each
 * derived column: Liquido through the discounts and rounding, the stock text, PercPreco, ST and
 * the promotion folder text. `load` runs LoadProducts with ProdutosQuery unless told otherwise,
 * and `rowOf` finds a row by its code. The last test checks that the compact rows give back
 * exactly what a plain select returns.
 */
#include "common/PriceHelpers.h"
#include "common/Rounding.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace store;

namespace {

// Builds one INSERT with a named parameter per key. Names, marks and params are filled in the same
// pass over the hash, so they stay aligned whatever order the hash yields. Table and column names
// go into the SQL text as they are.
void insert(Database& db, const QString& table, const QVariantHash& values)
{
    QStringList names;
    QStringList marks;
    Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << ':' + it.key();
        params.append({':' + it.key(), it.value()});
    }
    db.run(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
}

// A list price of 100 with discounts 10 and 5, like most fixture products.
QVariantHash product(const QString& code, const QVariantHash& changes = {})
{
    // With discounts taken in turn, the defaults give Liquido 100 -> 90 -> 85.5, the value most
    // tests expect for A100.
    QVariantHash p{{"CODIGO", code},         {"DESCRICAO", "FILTRO-" + code},
                   {"APLICACAO", "GOL 1.0"}, {"DESCRICAO_BUSCA", "FILTRO " + code + " GOL 1.0"},
                   {"PRECO", 100.0},         {"PROMOCAO", 0.0},
                   {"DESCONTO01", 10.0},     {"DESCONTO02", 5.0},
                   {"ESTOQUE", 30.0},        {"EMBALAGEM", 2.0},
                   {"UNIDADE", "PC"},        {"LIBERADO", "S"},
                   {"TIPO", "T1"},           {"CLASFISCAL", "8421"},
                   {"ORIGEM", "0"},          {"CALCULA_ST", "S"},
                   {"BASEICMS", 100.0},      {"IPI", 10.0}};
    // A change replaces the default under the same key; a null QVariant stores NULL, which the
    // A100 row uses for APLICACAO.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

class ProductQueryFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        insert(db, "TB_PRODUTO", product("A100", {{"APLICACAO", QVariant()}}));
        // A200 has a promotion price of 90, and A300 a list price of 50 with no discounts, so
        // A300's Liquido equals its price.
        insert(db, "TB_PRODUTO", product("A200", {{"PROMOCAO", 90.0}}));
        insert(db, "TB_PRODUTO",
               product("A300", {{"PRECO", 50.0}, {"DESCONTO01", 0.0}, {"DESCONTO02", 0.0}}));
        // Two prices negotiated for customer 12 and A100: the first one received counts.
        insert(db, "TB_NEGOCIADO", {{"CLIENTE", "12"}, {"PRODUTO", "A100"}, {"VALOR", 80.0}});
        // Customer 13 gets a negotiated price only for A300, so its A100 stays at the list price.
        insert(db, "TB_NEGOCIADO", {{"CLIENTE", "12"}, {"PRODUTO", "A100"}, {"VALOR", 70.0}});
        insert(db, "TB_NEGOCIADO", {{"CLIENTE", "13"}, {"PRODUTO", "A300"}, {"VALOR", 40.0}});
        // A row without customer must not price an order without customer.
        insert(db, "TB_NEGOCIADO", {{"CLIENTE", QVariant()}, {"PRODUTO", "A300"}, {"VALOR", 1.0}});
        // Two customer codes for customer 12 and A100, of which X-1 is expected. The row with
        // IDCLIENTE 0 is not picked for an empty customer, although that customer is loaded with
        // idCliente 0.
        insert(db, "TB_CONVCLIENTEPROD", {{"IDCLIENTE", 12.0}, {"CODPROD", "A100"}, {"CODPRODCLIN", "X-1"}});
        insert(db, "TB_CONVCLIENTEPROD", {{"IDCLIENTE", 12.0}, {"CODPROD", "A100"}, {"CODPRODCLIN", "X-2"}});
        insert(db, "TB_CONVCLIENTEPROD", {{"IDCLIENTE", 0.0}, {"CODPROD", "A100"}, {"CODPRODCLIN", "ZERO"}});
        // The state has rows for two branches.
        insert(db, "TB_ESTADO",
               {{"SIGLA", "PR"},
                {"FILIAL", 1},
                {"ST_ATACADO", "S"},
                {"ICMS_ATACADO", 12.0},
                {"ICMS_INTERNO_ATACADO", 18.0},
                {"IVA_ATACADO", 40.0}});
        // Branch 2 has ICMS 7 and branch 1 has 12. A branch with no row of its own, such as 7,
        // falls back to the first row.
        insert(db, "TB_ESTADO",
               {{"SIGLA", "PR"},
                {"FILIAL", 2},
                {"ST_ATACADO", "S"},
                {"ICMS_ATACADO", 7.0},
                {"ICMS_INTERNO_ATACADO", 18.0},
                {"IVA_ATACADO", 40.0}});
        // Two stock rows of A100 at the same branch must not duplicate the product row.
        insert(db, "TB_ESTOQUES_FILIAIS", {{"CODIGO", "A100"}, {"FILIAL", 1}, {"ESTOQUE", 3.0}});
        insert(db, "TB_ESTOQUES_FILIAIS", {{"CODIGO", "A100"}, {"FILIAL", 1}, {"ESTOQUE", 4.0}});
        // A protocol for A200's tax key (EXTIPI empty on both sides) in SC, twice.
        for (const double icms : {4.0, 5.0})
            insert(db, "TB_PROTOCOLOS",
                   {{"TIPO", "T1"},
                    {"CLASFISCAL", "8421"},
                    {"ORIGEM", "0"},
                    {"UF", "SC"},
                    {"ST_ATACADO_SIMPLES", "N"},
                    {"ST_ATACADO", "S"},
                    {"ICMS_ATACADO", icms},
                    {"ICMS_INTERNO_ATACADO", 17.0},
                    {"IVA_ATACADO", 50.0}});
        // Three original codes for A200; they come back joined with carriage returns in insertion
        // order.
        for (const char* original : {"OR-1", "OR-2", "OR-3"})
            insert(db, "TB_CODIGO_ORIGINAL", {{"CODIGO", "A200"}, {"ORIGINAL", original}});
    }

    // Each call reloads from the database, so updates a test makes after SetUp show up.
    ProductRows load(const ProductQueryParams& params, const ProductFieldSettings& settings = {},
                     QueryParts query = ProdutosQuery())
    {
        return LoadProducts(db, query, params, settings);
    }

    // Returns -1 when the code is absent; some callers index with it without an ASSERT first.
    static int rowOf(const ProductRows& rows, const QString& code)
    {
        for (int i = 0; i < rows.size(); ++i)
            if (rows.value(i, "CODIGO").toString() == code)
                return i;
        return -1;
    }

    // `dir` is declared before `db`, so the database it owns exists when the reference is bound.
    testsupport::FreshDatabase dir;
    Database& db = dir.db;
};

} // namespace

TEST_F(ProductQueryFixture, NegotiatedPriceAndListPrice)
{
    struct Case
    {
        const char* customer;
        double idCliente;
        const char* code;
        double preco;
        double negociado;
        double liquido;
    };
    // Customer 12's first negotiated price 80 replaces PRECO, and the discounts take it to 68.4.
    // Customer 13's 40 for A300 has no discounts. The NULL-customer row with VALOR 1 never prices
    // the empty customer's A300.
    const Case cases[] = {
        {"12", 12, "A100", 80, 80, 68.4}, // 80 -> 72 -> 68.40
        {"12", 12, "A300", 50, 0, 50},    {"13", 13, "A100", 100, 0, 85.5}, {"13", 13, "A300", 40, 40, 40},
        {"", 0, "A100", 100, 0, 85.5},    {"", 0, "A300", 50, 0, 50},
    };
    for (const Case& c : cases) {
        // Parameters are state, customer code, numeric customer id and branch.
        const ProductRows rows = load({"PR", c.customer, c.idCliente, 1});
        const int i = rowOf(rows, c.code);
        ASSERT_GE(i, 0) << c.code;
        const QString label = QString("%1/%2").arg(c.customer, c.code);
        EXPECT_EQ(rows.value(i, "PRECO").toDouble(), c.preco) << label.toStdString();
        EXPECT_EQ(rows.value(i, "PRECO_NEGOCIADO").toDouble(), c.negociado) << label.toStdString();
        EXPECT_EQ(rows.value(i, "Liquido").toDouble(), c.liquido) << label.toStdString();
    }
}

// Seeded duplicates must not multiply rows. The result stays ordered by code, and each pick is the
// first matching row.
TEST_F(ProductQueryFixture, OneRowPerProductWithDeterministicPicks)
{
    // Customer 12 has two prices and two codes for A100, PR has two rows, A100 two stock rows at branch 1.
    for (const int branch : {1, 2, 7}) {
        const ProductRows rows = load({"PR", "12", 12, branch});
        ASSERT_EQ(rows.size(), 3) << "branch " << branch;
        EXPECT_EQ(rows.value(0, "CODIGO").toString(), "A100");
        EXPECT_EQ(rows.value(1, "CODIGO").toString(), "A200");
        EXPECT_EQ(rows.value(2, "CODIGO").toString(), "A300");
        EXPECT_EQ(rows.value(0, "PRECO_NEGOCIADO").toDouble(), 80);
        EXPECT_EQ(rows.value(0, "CODPRODCLIN").toString(), "X-1");
        // The state row of the chosen branch, else the first one.
        EXPECT_EQ(rows.value(0, "EST_ICMS_ATACADO").toDouble(), branch == 2 ? 7.0 : 12.0)
            << "branch " << branch;
    }
    // Duplicate protocol rows: the first one.
    const ProductRows sc = load({"SC", "12", 12, 1});
    ASSERT_EQ(sc.size(), 3);
    EXPECT_EQ(sc.value(1, "ICMS_ATACADO").toDouble(), 4.0);
}

TEST_F(ProductQueryFixture, EmptyCustomerHasNoCustomerCodes)
{
    const ProductRows rows = load({"PR", "", 0, 1});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.value(0, "CODPRODCLIN").isNull());
    EXPECT_EQ(rows.value(0, "PRECO_NEGOCIADO").toDouble(), 0);
}

TEST_F(ProductQueryFixture, TextColumnsAndTaxColumns)
{
    const ProductRows rows = load({"SC", "", 0, 1});
    ASSERT_EQ(rows.size(), 3);
    // A NULL application does not blank the description.
    EXPECT_EQ(rows.value(0, "DESCRICAO_PRO").toString(), "FILTRO-A100 ");
    EXPECT_EQ(rows.value(1, "DESCRICAO_PRO").toString(), "FILTRO-A200 GOL 1.0");
    EXPECT_EQ(rows.value(1, "ORIGINAL_TOTAL").toString(), "OR-1\rOR-2\rOR-3");
    EXPECT_TRUE(rows.value(0, "ORIGINAL_TOTAL").isNull());
    // The protocol matched although EXTIPI is NULL on both sides; there is no SC state row.
    EXPECT_EQ(rows.value(1, "ST_ATACADO_SIMPLES").toString(), "N");
    EXPECT_TRUE(rows.value(1, "EST_ICMS_ATACADO").isNull());

    // The typed row feeds CalculateST: protocol rule on Liquido 90 (A200's promotion):
    // own = 3.6, S = 135, R = 22.95 - 3.6.
    StArguments args;
    args.customerClass = "ATACADO";
    args.personKind = "J";
    args.computeST = true;
    args.companyState = "PR";
    args.customerState = "SC";
    // Traced: own = 90 * 4% = 3.6, S = 90 * 1.5 = 135, R = 135 * 17% = 22.95, so ST = 22.95 - 3.6
    // = 19.35.
    EXPECT_NEAR(CalculateST(TypedRowView<ProductDerived>(rows, 1), args), 19.35, 1e-9);
    // A100 in PR: state rule, Liquido 85.5: own = 10.26, S = 119.7, R = 21.546 - 10.26.
    const ProductRows pr = load({"PR", "", 0, 1});
    args.customerState = "PR";
    args.companyState = "SP";
    // Traced with the PR state row: own = 85.5 * 12% = 10.26, S = 85.5 * 1.4 = 119.7, R = 119.7 *
    // 18% = 21.546, so ST = 11.286.
    EXPECT_NEAR(CalculateST(TypedRowView<ProductDerived>(pr, 0), args), 11.286, 1e-9);
}

TEST_F(ProductQueryFixture, PromotionWithFlagOffAndOn)
{
    struct Case
    {
        bool flag;
        const char* code;
        double liquido;
        double liquidoPromocao;
    };
    // With the flag off, A200's promotion price of 90 is Liquido as it stands. With the flag on,
    // the discounts apply to it: 90 -> 81 -> 76.95. A100 has no promotion, so its LiquidoPromocao
    // is 0 either way.
    const Case cases[] = {
        {false, "A100", 85.5, 0},
        {false, "A200", 90, 90},
        {true, "A100", 85.5, 0},
        {true, "A200", 76.95, 76.95},
    };
    for (const Case& c : cases) {
        ProductFieldSettings settings;
        settings.descontoPromocao = c.flag;
        const ProductRows rows = load({"PR", "", 0, 1}, settings);
        const int i = rowOf(rows, c.code);
        EXPECT_EQ(rows.value(i, "Liquido").toDouble(), c.liquido) << c.code << " flag " << c.flag;
        EXPECT_EQ(rows.value(i, "LiquidoPromocao").toDouble(), c.liquidoPromocao)
            << c.code << " flag " << c.flag;
    }
}

TEST_F(ProductQueryFixture, DiscountsRoundToTheCompanyDecimals)
{
    // A300 becomes 15.05 with a single 10% discount, and A100 becomes 10 with two 3.33% discounts,
    // so rounding happens after each step.
    db.run("UPDATE TB_PRODUTO SET PRECO = 15.05, DESCONTO01 = 10, DESCONTO02 = 0 WHERE CODIGO = 'A300'");
    db.run("UPDATE TB_PRODUTO SET PRECO = 10, DESCONTO01 = 3.33, DESCONTO02 = 3.33 WHERE CODIGO = 'A100'");
    struct Case
    {
        int decimals;
        const char* code;
        double liquido;
    };
    // With 0 decimals, 10 * 0.9667 = 9.667 rounds back to 10, and so does the second step, so the
    // discounts vanish entirely.
    const Case cases[] = {
        // 15.05 * 90 / 100 lands just below 13.545 in binary: no decimal correction rounds it up.
        {2, "A300", 13.54},
        {2, "A100", 9.35},  // 10 -> 9.67 -> 9.347989 -> 9.35
        {3, "A100", 9.345}, // 10 -> 9.667 -> 9.3450889 -> 9.345
        {0, "A100", 10},    // 9.667 rounds back to 10 at each step
    };
    for (const Case& c : cases) {
        ProductFieldSettings settings;
        settings.roundingDecimals = c.decimals;
        const ProductRows rows = load({"PR", "", 0, 1}, settings);
        EXPECT_EQ(rows.value(rowOf(rows, c.code), "Liquido").toDouble(), c.liquido)
            << c.code << " with " << c.decimals << " decimals";
    }
}

TEST_F(ProductQueryFixture, StockTextEveryBand)
{
    db.run("DELETE FROM TB_PRODUTO");
    struct Stock
    {
        const char* code;
        double estoque;
        double embalagem;
        const char* liberado;
    };
    // Each case varies stock, package size and the released flag. LIBERADO " N " with spaces
    // counts as not released.
    const Stock stocks[] = {
        {"S01", 1234, 1, "S"}, {"S02", 9, 1, "S"},    {"S03", 9.5, 1, "S"}, {"S04", 10, 1, "S"},
        {"S05", 25, 1, "S"},   {"S06", 25.5, 1, "S"}, {"S07", 26, 1, "S"},  {"S08", 50, 1, "S"},
        {"S09", 50.5, 1, "S"}, {"S10", 51, 1, "S"},   {"S11", 0, 1, "S"},   {"S12", -3, 1, "S"},
        {"S13", 0, 1, "N"},    {"S14", 30, 2, "S"},   {"S15", 20, 2, "S"},  {"S16", 21, 2, "S"},
        {"S17", 0.4, 0, "S"},  {"S18", 7.5, 0, "S"},  {"S19", 5, 1, " N "},
    };
    for (const Stock& s : stocks)
        insert(
            db, "TB_PRODUTO",
            product(s.code, {{"ESTOQUE", s.estoque}, {"EMBALAGEM", s.embalagem}, {"LIBERADO", s.liberado}}));

    // Expected text per product for the modes "S", "N", "M" and another value.
    const std::map<QString, std::array<const char*, 4>> expected = {
        {"S01", {"1.234,00", "Acima de 50", "Mais de 10,00 PC", "Disponível"}},
        {"S02", {"9,00", "Abaixo de 10", "9,00 PC", "Disponível"}},
        {"S03", {"9,50", "", "9,50 PC", "Disponível"}},
        {"S04", {"10,00", "Acima de 10", "10,00 PC", "Disponível"}},
        {"S05", {"25,00", "Acima de 10", "Mais de 10,00 PC", "Disponível"}},
        {"S06", {"25,50", "", "Mais de 10,00 PC", "Disponível"}},
        {"S07", {"26,00", "Abaixo de 50", "Mais de 10,00 PC", "Disponível"}},
        {"S08", {"50,00", "Abaixo de 50", "Mais de 10,00 PC", "Disponível"}},
        {"S09", {"50,50", "", "Mais de 10,00 PC", "Disponível"}},
        {"S10", {"51,00", "Acima de 50", "Mais de 10,00 PC", "Disponível"}},
        {"S11", {"Não disponível", "Não disponível", "Não disponível", "Não disponível"}},
        {"S12", {"Não disponível", "Não disponível", "Não disponível", "Não disponível"}},
        {"S13", {"Não liberado", "Não liberado", "Não liberado", "Não liberado"}},
        {"S14", {"30,00", "Abaixo de 50", "Mais de 20,00 PC", "Disponível"}},
        {"S15", {"20,00", "Acima de 10", "20,00 PC", "Disponível"}},         // 10 packages
        {"S16", {"21,00", "Acima de 10", "Mais de 20,00 PC", "Disponível"}}, // 10.5 rounds to 11
        {"S17", {"0,40", "Abaixo de 10", "Não disponível", "Disponível"}},   // no package: p = 1, n = 0
        {"S18", {"7,50", "Abaixo de 10", "7,50 PC", "Disponível"}},
        {"S19", {"Não liberado", "Não liberado", "Não liberado", "Não liberado"}},
    };
    // The index into `modes` matches the column of each expected array.
    const char* modes[] = {"S", "N", "M", "X"};
    for (int m = 0; m < 4; ++m) {
        ProductFieldSettings settings;
        settings.mostraEstoqueReal = modes[m];
        const ProductRows rows = load({"PR", "", 0, 1}, settings);
        ASSERT_EQ(rows.size(), int(expected.size()));
        for (int i = 0; i < rows.size(); ++i) {
            const QString code = rows.value(i, "CODIGO").toString();
            EXPECT_EQ(rows.value(i, "InfEstoque").toString().toStdString(), expected.at(code)[m])
                << code.toStdString() << " mode " << modes[m];
        }
    }
}

TEST_F(ProductQueryFixture, PercPrecoEmptyWhenNoPercentage)
{
    // PercPreco is Liquido * (1 + p / 100), here 85.5 * 1.1, only when p is above zero. Otherwise
    // the row value is NULL and the typed derived optional is empty.
    for (const double percentage : {0.0, -5.0, 10.0}) {
        ProductFieldSettings settings;
        settings.pricePercentage = percentage;
        const ProductRows rows = load({"PR", "", 0, 1}, settings);
        const QVariant perc = rows.value(0, "PercPreco");
        if (percentage > 0)
            EXPECT_DOUBLE_EQ(perc.toDouble(), 85.5 * 1.1);
        else
            EXPECT_TRUE(perc.isNull()) << percentage;
        EXPECT_EQ(rows.derived[0].PercPreco.has_value(), percentage > 0);
    }
}

TEST_F(ProductQueryFixture, SettingsFromTheFile)
{
    // With no TB_EMPRESA row yet, the rounding falls back to 2 decimals.
    EXPECT_EQ(ReadProductFieldSettings(db).roundingDecimals, 2);
    // These insert the settings rows, so the second read sees the company's decimals, its
    // promotion flag, its stock mode and the user's price percentage.
    insert(db, "TB_EMPRESA", {{"DECIMAISARRED", 3}, {"DESCONTOPROMOCAO", "S"}, {"MOSTRAESTOQUEREAL", "M"}});
    insert(db, "TB_USUARIO", {{"PERCPRECO", 12.5}});
    const ProductFieldSettings s = ReadProductFieldSettings(db);
    EXPECT_EQ(s.roundingDecimals, 3);
    EXPECT_TRUE(s.descontoPromocao);
    EXPECT_EQ(s.mostraEstoqueReal, "M");
    EXPECT_EQ(s.pricePercentage, 12.5);
}

TEST_F(ProductQueryFixture, SimilarProductsAndWindowConditions)
{
    // Every seeded product joins group G1, and A200 is made unreleased so it sorts last.
    db.run("UPDATE TB_PRODUTO SET SIMILAR = 'G1'");
    db.run("UPDATE TB_PRODUTO SET LIBERADO = 'N' WHERE CODIGO = 'A200'");
    insert(db, "TB_PRODUTO", product("A050", {{"SIMILAR", "G1"}, {"ESTOQUE", 99.0}}));
    insert(db, "TB_PRODUTO", product("A060", {{"SIMILAR", "G1"}, {"ESTOQUE", 30.0}}));
    insert(db, "TB_PRODUTO", product("B000", {{"SIMILAR", ""}}));
    // B000 has an empty SIMILAR and A100 is the product being viewed, so neither appears. A060 and
    // A300 both hold 30 in stock, so their code order decides between them.
    const ProductRows rows =
        LoadProducts(db, SimilarQuery(), {"PR", "", 0, 1}, {}, {{":SIMILAR", "G1"}, {":CODIGO", "A100"}});
    QStringList codes;
    for (int i = 0; i < rows.size(); ++i)
        codes << rows.value(i, "CODIGO").toString();
    // Released first, then stock descending, then code; A100 itself is left out.
    EXPECT_EQ(codes, QStringList({"A050", "A060", "A300", "A200"}));

    // A window extends the condition by name.
    QueryParts query = ProdutosQuery();
    // The LIKE matches only A060's search text "FILTRO A060 GOL 1.0". Adding an empty condition
    // leaves the filter unchanged.
    query.addCondition("TB_PRODUTO.DESCRICAO_BUSCA LIKE '%A06%'");
    query.addCondition("");
    const ProductRows filtered = LoadProducts(db, query, {"PR", "", 0, 1}, {});
    ASSERT_EQ(filtered.size(), 1);
    EXPECT_EQ(filtered.value(0, "CODIGO").toString(), "A060");
}

// The search reads the similar products at every row change: through their index, not by a pass
// over the whole catalogue.
TEST_F(ProductQueryFixture, SimilarProductsAreFoundThroughTheirIndex)
{
    // EXPLAIN QUERY PLAN yields one row per step, and its "detail" text names the table and index
    // used.
    auto plan = db.prepare("EXPLAIN QUERY PLAN " + SimilarQuery().text());
    QStringList steps;
    while (plan.step())
        steps << plan.text("detail");
    EXPECT_TRUE(steps.filter("TB_PRODUTO USING INDEX IDX_TB_PRODUTO_SIMILAR").size() == 1)
        << steps.join('\n').toStdString();
}

TEST_F(ProductQueryFixture, PromotionItems)
{
    // Promotion 5 lists A200, A100 and the unreleased A300, while the A100 item under promotion 6
    // must stay out. A100's make is padded with spaces.
    insert(db, "TB_PROMOCAO", {{"IDPROMOCAO", 5}, {"DESCRICAO", "Filtros"}});
    db.run("UPDATE TB_PRODUTO SET MONTADORA = ' VW ' WHERE CODIGO = 'A100'");
    db.run("UPDATE TB_PRODUTO SET LIBERADO = 'N' WHERE CODIGO = 'A300'");
    for (const char* code : {"A200", "A100", "A300"})
        insert(db, "TB_ITENS_PROMOCAO", {{"IDPROMOCAO", 5}, {"CODIGO_PRODUTO", code}});
    insert(db, "TB_ITENS_PROMOCAO", {{"IDPROMOCAO", 6}, {"CODIGO_PRODUTO", "A100"}});

    for (const bool flag : {false, true}) {
        ProductFieldSettings settings;
        settings.descontoPromocao = flag;
        const PromotionItemRows rows = LoadPromotionItems(db, {"PR", "12", 12, 1}, 5, settings);
        // A300 is not released; ordered by product code.
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows.value(0, "CODIGO_PRODUTO").toString(), "A100");
        // Negotiated 80 -> 72 -> 68.40, whatever the flag.
        EXPECT_EQ(rows.value(0, "Liquido").toDouble(), 68.4);
        EXPECT_EQ(rows.value(0, "LiquidoTela").toString(), "R$ 68,40");
        // IndiceFolder is the code, the trimmed make and DESCRICAO_BUSCA, joined by spaces.
        EXPECT_EQ(rows.value(0, "IndiceFolder").toString(), "A100 VW FILTRO A100 GOL 1.0");
        EXPECT_EQ(rows.value(0, "CODPRODCLIN").toString(), "X-1");
        EXPECT_EQ(rows.value(1, "Liquido").toDouble(), flag ? 76.95 : 90.0);
    }
}

TEST(PromotionItemFields, IndiceFolderWithoutDash)
{
    // A row without discounts: Liquido is PRECO, and LiquidoTela shows it in reais with a decimal
    // comma.
    HashColumnValues row({{"PRECO", 10.0},
                          {"DESCRICAO", "  JUNTA CABECOTE  "},
                          {"MONTADORA", QVariant()},
                          {"DESCRICAO_BUSCA", "JUNTA"}});
    const PromotionItemDerived d = DerivePromotionItemFields(row, {});
    // With no dash the whole untrimmed description is kept. A NULL make still adds its separating
    // space, giving description + " " + "" + " " + search text.
    EXPECT_EQ(d.IndiceFolder, "  JUNTA CABECOTE    JUNTA");
    EXPECT_EQ(d.LiquidoTela, "R$ 10,00");
    HashColumnValues longRow({{"DESCRICAO", "X-" + QString(100, 'a')}});
    // Only the text after the dash is taken, cut to 80 characters. The missing make and search
    // text leave two trailing spaces.
    EXPECT_EQ(DerivePromotionItemFields(longRow, {}).IndiceFolder, QString(80, 'a') + "  ");
}

TEST_F(ProductQueryFixture, OpenTitles)
{
    insert(db, "TB_CLIENTE", {{"CODIGO", "12"}, {"RAZAO", "AUTO PECAS SUL"}});
    const struct
    {
        const char* numero;
        const char* vencimento;
        const char* cliente;
    } titles[] = {
        {"N1", "10/03/2024", "12"}, {"N2", "15/03/2024", "12"}, {"N3", "20/03/2024", "12"},
        {"N4", "31/02/2024", "12"}, {"N5", "01/01/2024", "99"},
    };
    // VENCIMENTOBUSCA holds the year, the last four characters of the dd/MM/yyyy due date.
    for (const auto& t : titles)
        insert(db, "TB_DOCUMENTOS_ABERTOS",
               {{"NUMERO", t.numero},
                {"VENCIMENTO", t.vencimento},
                {"VENCIMENTOBUSCA", QString(t.vencimento).right(4)},
                {"CODIGOCLIENTE", t.cliente},
                {"VALOR", 10.0}});
    // A sixth row with NULL NUMERO; five rows are expected back.
    insert(db, "TB_DOCUMENTOS_ABERTOS", {{"NUMERO", QVariant()}, {"CODIGOCLIENTE", "12"}});

    // Atraso counts the days from the due date to 15/03/2024, and is 0 when the title falls due
    // that day or later. N5 traced: 31 + 29 (2024 is a leap year) + 14 = 74.
    const OpenTitleRows rows = LoadOpenTitles(db, DocumentosAbertoQuery(), QDate(2024, 3, 15));
    ASSERT_EQ(rows.size(), 5);
    // Ordered by name: the unknown customer (no name) comes first.
    EXPECT_EQ(rows.value(0, "Cliente").toString(), "99-");
    EXPECT_EQ(rows.value(0, "Atraso").toInt(), 74);
    std::map<QString, QVariant> atraso;
    for (int i = 0; i < rows.size(); ++i)
        atraso[rows.value(i, "NUMERO").toString()] = rows.value(i, "Atraso");
    EXPECT_EQ(atraso["N1"].toInt(), 5);
    EXPECT_EQ(atraso["N2"].toInt(), 0);
    EXPECT_EQ(atraso["N3"].toInt(), 0);
    // 31/02/2024 does not parse as a date, so the delay is NULL rather than a number.
    EXPECT_TRUE(atraso["N4"].isNull()); // not a date
    // The customer column is "code-name", and a code with no TB_CLIENTE row gives "99-".
    EXPECT_EQ(rows.value(1, "Cliente").toString(), "12-AUTO PECAS SUL");
}

// The compact row store must keep each value's exact type and bits. That covers repeated texts,
// distinct codes, small integers, doubles that differ only in the last bit, signed zero, empty
// text against NULL, text '1' against integer 1 and real 1.0, and blobs.
TEST(CompactRows, HoldsExactlyWhatTheEngineReturns)
{
    QTemporaryDir dir;
    Database db = Database::open(dir.filePath("t.db"), Database::OpenMode::Create);
    db.exec("CREATE TABLE T (FLAG, CODE, N, R, MIXED, B)");
    // 3000 rows: repeated flags, unique codes, few integers, reals that differ only in the last bit,
    // 0.0 and -0.0, '' and NULL, text '1' beside integer 1, blobs.
    Transaction tx(db);
    Statement insert = db.prepare("INSERT INTO T VALUES (:FLAG, :CODE, :N, :R, :MIXED, :B)");
    const double reals[] = {0.1 + 0.2, 0.3, 0.0, -0.0, 85.5, 1e300};
    for (int i = 0; i < 3000; ++i) {
        insert.bind(":FLAG", i % 7 == 0 ? QVariant() : QVariant(i % 2 ? "S" : "N"));
        insert.bind(":CODE", QString("Peça %1").arg(i));
        insert.bind(":N", qint64(i % 5));
        // Every eleventh row, row 0 among them, gets a unique real 1000 + i. The others cycle
        // through the six reals, so row 1 holds 0.3 and row 6 holds 0.1 + 0.2.
        insert.bind(":R", i % 11 == 0 ? 1000.0 + i : reals[i % 6]);
        insert.bind(":MIXED", i % 3 == 0 ? QVariant(qint64(1)) : i % 3 == 1 ? QVariant("1") : QVariant(1.0));
        insert.bind(":B", i % 4 == 0 ? QVariant(QByteArray("\0x", 2)) : QVariant());
        insert.execute();
    }
    tx.commit();
    // Row ids start at 1, so rows 13, 26 and so on (indices 12, 25, ...) hold an empty text rather
    // than a flag or NULL.
    db.exec("UPDATE T SET FLAG = '' WHERE rowid % 13 = 0"); // an empty text stored as such

    QueryParts query;
    query.columns = QStringList{"FLAG", "CODE", "N", "R", "MIXED", "B"};
    query.from = "T";
    query.ordering = "rowid";
    // Empty params and settings: the query names none of the product columns, so only the raw
    // values are compared.
    const ProductRows rows = LoadProducts(db, query, {}, {});
    const Rows plain = db.select(query.text());
    ASSERT_EQ(rows.size(), 3000);
    ASSERT_EQ(plain.size(), 3000);
    int mismatches = 0;
    for (int r = 0; r < plain.size(); ++r)
        for (int c = 0; c < plain.columns.size(); ++c) {
            const QVariant want = plain.rows[r][c];
            const QVariant got = rows.value(r, plain.columns[c]);
            // NULLs must stay NULL. Other values must keep their type id, and doubles are also
            // compared by sign bit because -0.0 == 0.0 holds.
            const bool same =
                want.isNull() ? got.isNull()
                              : got.typeId() == want.typeId() &&
                                    (want.typeId() == QMetaType::Double
                                         ? std::signbit(got.toDouble()) == std::signbit(want.toDouble()) &&
                                               got.toDouble() == want.toDouble()
                                         : got == want);
            // Only the first four mismatches are reported, while the count still covers every
            // cell.
            if (!same && ++mismatches < 5)
                ADD_FAILURE() << "row " << r << " column " << plain.columns[c].toStdString() << ": "
                              << got.toString().toStdString() << " instead of "
                              << want.toString().toStdString();
        }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(rows.value(1, "R").toDouble(), 0.3);
    EXPECT_EQ(rows.value(0, "R").toDouble(), 1000.0);
    // 0.1 + 0.2 differs from 0.3 in its last bit, and that difference must survive the storage.
    EXPECT_NE(rows.value(6, "R").toDouble(), 0.3); // 0.1 + 0.2
}
