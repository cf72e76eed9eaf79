#include "CatalogueFixture.h"
#include "common/QtPrinters.h"
#include "store/ProductSearchIndex.h"

#include <functional>

using namespace catalogue;
using cataloguetest::CatalogueFixture;

namespace {

struct FilterCase
{
    const char* name;
    std::function<void(ProductFilter&)> set;
    QStringList expected;
    bool withCustomer = false;
};

const FilterCase kCases[] = {
    {"nothing typed lists every product",
     [](ProductFilter&) {},
     {"P200", "P300", "P400", "QXA1", "QX_1", "XAB12"}},
    // The code matches the own code, or the customer's code for the product when a customer is chosen.
    {"code", [](ProductFilter& f) { f.codigo = " ab12 "; }, {"XAB12"}},
    {"code or customer's code", [](ProductFilter& f) { f.codigo = "AB12"; }, {"P200", "XAB12"}, true},
    // '_' and '%' typed in a code are characters, not wildcards; a quote breaks nothing.
    {"code with underscore", [](ProductFilter& f) { f.codigo = "X_1"; }, {"QX_1"}},
    {"code with percent", [](ProductFilter& f) { f.codigo = "Q%1"; }, {}},
    {"code with quote", [](ProductFilter& f) { f.codigo = "O'R"; }, {}},
    // The reference ignores . , / - and blanks on both sides, in the product and in its original codes.
    {"reference with punctuation",
     [](ProductFilter& f) { f.original = "7.1-A3"; },
     {"P200", "P300", "XAB12"}},
    {"reference with blanks and slash", [](ProductFilter& f) { f.original = "7 1/a4"; }, {"P400"}},
    // Words in any order, accents folded, '%' makes the text one pattern as typed.
    {"words in any order", [](ProductFilter& f) { f.descricao = "filtro oleo"; }, {"P200", "XAB12"}},
    {"words with accents", [](ProductFilter& f) { f.descricao = "ÓLEO Filtro"; }, {"P200", "XAB12"}},
    {"words across description and application",
     [](ProductFilter& f) { f.descricao = "OLEO UNO"; },
     {"P200"}},
    {"words stripped of punctuation", [](ProductFilter& f) { f.descricao = "(GOL) 1.0"; }, {"XAB12"}},
    {"percent makes one pattern", [](ProductFilter& f) { f.descricao = "FIL%GOL%"; }, {"XAB12"}},
    {"word with a quote", [](ProductFilter& f) { f.descricao = "O'RING"; }, {"QX_1"}},
    {"group", [](ProductFilter& f) { f.grupo = "FREIOS"; }, {"P300"}},
    {"maker words", [](ProductFilter& f) { f.montadora = "volks"; }, {"XAB12"}},
    // The supplier through the supplier table or the product's own supplier.
    {"supplier name", [](ProductFilter& f) { f.fornecedor = "ACME"; }, {"P300", "XAB12"}},
    {"supplier name and code",
     [](ProductFilter& f) {
         f.fornecedor = "ACME";
         f.idFornecedor = "X9";
     },
     {"P300"}},
    {"supplier code", [](ProductFilter& f) { f.idFornecedor = "AC.10"; }, {"XAB12"}},
    {"competitor", [](ProductFilter& f) { f.conversao = "RIVAL"; }, {"P400"}},
    {"competitor code", [](ProductFilter& f) { f.codConversao = "RV400"; }, {"P200", "P400"}},
    // Name and code must be of the same competitor row.
    {"competitor name and code",
     [](ProductFilter& f) {
         f.conversao = "OUTRA";
         f.codConversao = "RV-400";
     },
     {"P200"}},
    {"offer", [](ProductFilter& f) { f.oferta = 7; }, {"P400"}},
    {"launch", [](ProductFilter& f) { f.lancamento = true; }, {"P300"}},
    {"promotion", [](ProductFilter& f) { f.promocao = true; }, {"P300"}},
    // A page "0000" is no catalogue page.
    {"catalogue", [](ProductFilter& f) { f.catalogo = true; }, {"XAB12"}},
    {"available", [](ProductFilter& f) { f.disponivel = true; }, {"P200", "P300", "QXA1", "QX_1", "XAB12"}},
    {"ignore out of line",
     [](ProductFilter& f) { f.ignorarForaDeLinha = true; },
     {"P200", "P300", "QXA1", "QX_1", "XAB12"}},
    {"negotiated", [](ProductFilter& f) { f.negociado = true; }, {"P400"}},
    // One date alone is a one-sided bound.
    {"from date only", [](ProductFilter& f) { f.dataInicio = "1/5/24"; }, {"P300"}},
    {"to date only", [](ProductFilter& f) { f.dataFim = "31/01/2024"; }, {"XAB12"}},
    {"date range",
     [](ProductFilter& f) {
         f.dataInicio = "01/01/2024";
         f.dataFim = "01/06/2024";
     },
     {"P300", "XAB12"}},
    {"empty date masks",
     [](ProductFilter& f) {
         f.dataInicio = "  /  /    ";
         f.dataFim = "  /  /    ";
         f.grupo = "DISCOS";
     },
     {"P400"}},
    // Criteria intersect.
    {"words and group",
     [](ProductFilter& f) {
         f.descricao = "FILTRO";
         f.grupo = "FILTROS";
     },
     {"XAB12"}},
    {"reference and promotion",
     [](ProductFilter& f) {
         f.original = "71A3";
         f.promocao = true;
     },
     {"P300"}},
    {"supplier and words",
     [](ProductFilter& f) {
         f.fornecedor = "ACME";
         f.descricao = "PASTILHA";
     },
     {"P300"}},
};

// Every case over the plain columns and through the word index: the same rows.
class ProductFilterTest : public CatalogueFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        useIndex = GetParam();
    }
};

} // namespace

TEST_P(ProductFilterTest, EachCriterionSelectsItsProducts)
{
    for (const FilterCase& c : kCases) {
        ProductFilter filter;
        c.set(filter);
        EXPECT_EQ(codes(filter, c.withCustomer), c.expected) << c.name;
    }
}

TEST_P(ProductFilterTest, InvalidDateStopsTheSearchAndNamesTheBox)
{
    ProductFilter filter;
    filter.dataInicio = "31/02/2024";
    EXPECT_EQ(search(filter).invalidDate, InvalidDate::Inicio);
    filter.dataInicio = "01/02/2024";
    filter.dataFim = "99/99/9999";
    EXPECT_EQ(search(filter).invalidDate, InvalidDate::Fim);
    filter.dataFim = "1/6/24";
    const SearchOutcome outcome = search(filter);
    ASSERT_TRUE(outcome.ok());
    // The boxes are rewritten in the full form.
    EXPECT_EQ(outcome.dataInicio, "01/02/2024");
    EXPECT_EQ(outcome.dataFim, "01/06/2024");
}

INSTANTIATE_TEST_SUITE_P(Sources, ProductFilterTest, ::testing::Values(false, true),
                         [](const auto& tested) { return tested.param ? "WordIndex" : "Columns"; });

TEST_F(CatalogueFixture, ConditionBindsTypedTextAsParameters)
{
    ProductFilter filter;
    filter.codigo = "A'1";
    filter.grupo = "X') OR 1=1 --";
    const ProductCondition condition = BuildProductCondition(filter);
    EXPECT_FALSE(condition.sql.contains("A'1"));
    EXPECT_FALSE(condition.sql.contains("OR 1=1"));
    EXPECT_EQ(condition.params.size(), 3); // the code twice (own and customer's), the group
    EXPECT_TRUE(codes(filter).isEmpty());
}

TEST_F(CatalogueFixture, WordIndexFollowsTheCatalogue)
{
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Missing);
    ASSERT_TRUE(store::ProductSearchIndex::Refresh(db));
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Current);

    // A new product and a removed one make the index stale; the search then reads the columns
    // and still finds the new product.
    cataloguetest::Insert(
        db, "TB_PRODUTO",
        {{"CODIGO", "N500"}, {"DESCRICAO", "FILTRO DE AR"}, {"PRECO", 5.0}, {"LIBERADO", "S"}});
    db.exec("DELETE FROM TB_PRODUTO WHERE CODIGO = 'P200'");
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Stale);
    ProductFilter filter;
    filter.descricao = "FILTRO";
    const SearchOutcome stale = RunProductSearch(db, request(filter, false), pricing(false));
    EXPECT_FALSE(stale.usedIndex);
    EXPECT_EQ(stale.rows.size(), 2);

    ASSERT_TRUE(store::ProductSearchIndex::EnsureCurrent(db));
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Current);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_BUSCA_PRODUTO").toInt(), 6);
    const SearchOutcome current = RunProductSearch(db, request(filter, false), pricing(false));
    EXPECT_TRUE(current.usedIndex);
    QStringList found;
    for (int i = 0; i < current.rows.size(); ++i)
        found << current.rows.value(i, "CODIGO").toString();
    EXPECT_EQ(found, (QStringList{"N500", "XAB12"}));

    // A reloaded catalogue whose ids start again (the sequence goes back) is indexed anew.
    db.exec("DELETE FROM TB_PRODUTO; UPDATE sqlite_sequence SET seq = 0 WHERE name = 'TB_PRODUTO'");
    cataloguetest::Insert(db, "TB_PRODUTO", {{"CODIGO", "R1"}, {"DESCRICAO", "ROLAMENTO"}, {"PRECO", 5.0}});
    ASSERT_TRUE(store::ProductSearchIndex::EnsureCurrent(db));
    EXPECT_EQ(db.scalar("SELECT group_concat(TEXTO) FROM TB_BUSCA_PRODUTO").toString(), "ROLAMENTO");
}

TEST_F(CatalogueFixture, WordIndexRefreshInsideATransactionIsUndoneWithIt)
{
    db.StartTransaction();
    ASSERT_TRUE(store::ProductSearchIndex::Refresh(db));
    EXPECT_TRUE(db.inTransaction());
    db.RollbackTransaction();
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Missing);
}

// The index gives exactly the rows of the plain columns for words of one, two, three and more
// characters, several words in any order (a short word before a long one once crashed the
// engine's lookup), punctuation and accents folded, a LIKE wildcard typed, and words that run
// across two of the searched texts.
TEST_F(CatalogueFixture, WordIndexFindsWhatTheColumnsFind)
{
    auto add = [this](const char* code, const QVariantHash& texts) {
        QVariantHash values = texts;
        values.insert("CODIGO", code);
        values.insert("PRECO", 5.0);
        cataloguetest::Insert(db, "TB_PRODUTO", values);
    };
    add("K1", {{"DESCRICAO", "ÓLEO DE CÂMBIO"},
               {"DESCRICAO_BUSCA", "OLEO DE CAMBIO"},
               {"APLICACAO", "KA 1.0 (94/96)"}});
    add("K2", {{"DESCRICAO", "SENSOR AR"}, {"APLICACAO", "UNO-MILLE KA"}});
    add("K3", {{"DESCRICAO", "A"}, {"APLICACAO", "PALIO 14"}});

    const struct
    {
        const char* typed;
        QStringList expected;
    } cases[] = {
        {"A", {"K1", "K2", "K3", "P300", "QXA1", "QX_1"}},
        {"o", {"K1", "K2", "K3", "P200", "P300", "P400", "QX_1", "XAB12"}},
        {"ka uno", {"K2"}},
        {"UNO KA", {"K2"}},
        {"14 palio", {"K3"}},
        {"DE FREIO", {"P300"}},
        {"sens_r uno", {"K2"}},
        {"óleo câmbio", {"K1"}},
        {"1.0 gol", {"XAB12"}},
        {"(94/96)", {"K1"}},
        {"uno-mille", {"K2"}},
        {"10FILTRO", {"XAB12"}},
        {"%OLEO%UNO", {"P200"}},
        {"ka ar uno", {"K2"}},
        {"ZZZ", {}},
        {"Z A", {}},
    };
    for (const auto& c : cases) {
        ProductFilter filter;
        filter.descricao = c.typed;
        useIndex = false;
        EXPECT_EQ(codes(filter), c.expected) << c.typed << " (columns)";
        useIndex = true;
        EXPECT_EQ(codes(filter), c.expected) << c.typed << " (index)";
    }
    // The index holds, for every product, exactly the text the columns are searched in: here also
    // one without any text and one with every ignored character between multi-byte ones.
    add("K4", {});
    add("K5", {{"DESCRICAO_RESUMIDA", "(Ç.,/-)ã(ê)"}, {"APLICACAO", "--"}});
    ASSERT_TRUE(store::ProductSearchIndex::EnsureCurrent(db));
    EXPECT_EQ(db.scalar("SELECT TEXTO FROM TB_BUSCA_PRODUTO F JOIN TB_PRODUTO P ON P.IDPRODUTO = F.rowid "
                        "WHERE P.CODIGO = 'K5'")
                  .toString(),
              "Çãê");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PRODUTO P LEFT JOIN TB_BUSCA_PRODUTO F ON F.rowid = "
                        "P.IDPRODUTO WHERE F.TEXTO IS NOT " +
                        DescriptionSearchExpression("P"))
                  .toInt(),
              0);
}

// A file whose index was built in an earlier form is indexed anew once, in the current form.
TEST_F(CatalogueFixture, WordIndexOfAnEarlierFormIsRebuilt)
{
    ASSERT_TRUE(store::ProductSearchIndex::Refresh(db));
    const QString formSql = "SELECT sql FROM sqlite_master WHERE name = 'TB_BUSCA_PRODUTO'";
    EXPECT_TRUE(db.scalar(formSql).toString().contains("detail = none"));

    db.exec("DROP TABLE TB_BUSCA_PRODUTO; "
            "CREATE VIRTUAL TABLE TB_BUSCA_PRODUTO USING fts5(TEXTO, tokenize = 'trigram')");
    db.exec("INSERT INTO TB_BUSCA_PRODUTO (rowid, TEXTO) SELECT P.IDPRODUTO, " +
            DescriptionSearchExpression("P") + " FROM TB_PRODUTO P");
    db.run("UPDATE TB_BUSCA_PRODUTO_ESTADO SET EXPRESSAO = :E", {{":E", DescriptionSearchExpression()}});
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Stale);

    ASSERT_TRUE(store::ProductSearchIndex::EnsureCurrent(db));
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Current);
    EXPECT_TRUE(db.scalar(formSql).toString().contains("detail = none"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_BUSCA_PRODUTO").toInt(), 6);
    ProductFilter filter;
    filter.descricao = "freio";
    useIndex = true;
    EXPECT_EQ(codes(filter), (QStringList{"P300", "P400"}));
}

// The index follows a catalogue where a few texts changed (the rows are replaced one by one) and
// one where every id moved (indexed anew): either way it holds one row per product, with its text.
TEST_F(CatalogueFixture, WordIndexFollowsChangedTextsAndMovedIds)
{
    useIndex = true;
    ProductFilter freio;
    freio.descricao = "freio";
    ProductFilter disco;
    disco.descricao = "disco";
    EXPECT_EQ(codes(freio), (QStringList{"P300", "P400"}));

    cataloguetest::Insert(db, "TB_PRODUTO",
                          {{"CODIGO", "N500"}, {"DESCRICAO", "DISCO DE FREIO"}, {"PRECO", 5.0}});
    db.exec("UPDATE TB_PRODUTO SET DESCRICAO = 'DISCO', DESCRICAO_BUSCA = 'DISCO' WHERE CODIGO = 'P400'");
    EXPECT_EQ(codes(freio), (QStringList{"N500", "P300"}));
    EXPECT_EQ(codes(disco), (QStringList{"N500", "P400"}));

    db.exec("UPDATE TB_PRODUTO SET IDPRODUTO = IDPRODUTO + 1000");
    EXPECT_EQ(store::ProductSearchIndex::State(db), store::SearchIndexState::Stale);
    EXPECT_EQ(codes(freio), (QStringList{"N500", "P300"}));
    EXPECT_EQ(codes(disco), (QStringList{"N500", "P400"}));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_BUSCA_PRODUTO").toInt(), 7);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_BUSCA_PRODUTO F LEFT JOIN TB_PRODUTO P "
                        "ON P.IDPRODUTO = F.rowid WHERE P.IDPRODUTO IS NULL OR F.TEXTO IS NOT " +
                        DescriptionSearchExpression("P"))
                  .toInt(),
              0);
}
