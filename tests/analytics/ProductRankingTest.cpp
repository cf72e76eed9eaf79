/*
 * Tests the product ranking helpers: the request parameters built from criteria, the reading of
 * the server's answer into ranked rows, the totals text, the title and the report. It also tests
 * promotions created from ranked rows. Answer builds a server answer in memory so that reading can
 * be checked without a server. The promotion tests write into a fresh database and inspect
 * TB_PROMOCAO and TB_ITENS_PROMOCAO directly. The last test queries a live sales server, then
 * stops and restarts it to check that a failure's text does not carry into the next query.
 */
#include "analytics/ProductRanking.h"

#include "server/DataSetContainer.h"
#include "server/ServerEndpoints.h"
#include "server/ServerError.h"
#include "server/TClientModule.h"
#include "store/Schema.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace analytics;

namespace {

struct AnswerRow
{
    const char* code;
    const char* description;
    double pieces;
};

// Builds a container with one "VendasProdutos" set of code (20 wide), description (80 wide) and a
// double total, with one row per entry, in the given order.
DataSetContainer Answer(std::initializer_list<AnswerRow> rows)
{
    DataSetContainer answer;
    DataSet& set = answer.add(QStringLiteral("VendasProdutos"));
    set.addColumn(QStringLiteral("IT_CODPRO"), FieldType::AnsiString, 20);
    set.addColumn(QStringLiteral("PR_DESCRI"), FieldType::AnsiString, 80);
    set.addColumn(QStringLiteral("TOTAL"), FieldType::Double);
    for (const AnswerRow& row : rows) {
        const qsizetype r = set.appendRow();
        set.set(r, 0, QString::fromUtf8(row.code));
        set.set(r, 1, QString::fromUtf8(row.description));
        set.set(r, 2, row.pieces);
    }
    return answer;
}

} // namespace

TEST(ProductRanking, ParametersSendTodosForBlankCriteria)
{
    struct Case
    {
        ProductCriteria criteria;
        const char* seller;
        const char* customer;
        const char* type;
        const char* state;
    } cases[] = {
        {{}, "TODOS", "TODOS", "Produtos", ""},
        // The code as typed (the local lookup pads it, the server gets it as it is).
        {{.customer = "7097", .seller = "00012-ANA PAULA", .type = "Grupos", .state = "SP"},
         "00012",
         "7097",
         "Grupos",
         "SP"},
        {{.customer = "  ", .seller = " ", .type = "Marcas"}, "TODOS", "TODOS", "Marcas", ""},
    };
    for (const Case& c : cases) {
        const QJsonObject p = ProductRankingParameters(c.criteria);
        // Exactly the four keys Vendedor, Cliente, Tipo and UF are sent.
        EXPECT_EQ(p.size(), 4);
        EXPECT_EQ(p.value("Vendedor").toString(), QString::fromUtf8(c.seller));
        EXPECT_EQ(p.value("Cliente").toString(), QString::fromUtf8(c.customer));
        EXPECT_EQ(p.value("Tipo").toString(), QString::fromUtf8(c.type));
        EXPECT_EQ(p.value("UF").toString(), QString::fromUtf8(c.state));
    }
}

TEST(ProductRanking, RowsKeepTheServersOrderAndWholeCodes)
{
    const auto rows = ReadProductRanking(Answer(
        {{"12345678901234567890", "FILTRO DE OLEO", 3000}, {"B-2", "PASTILHA", 400}, {"C-3", "VELA", 15}}));
    ASSERT_EQ(rows.size(), 3u);
    // Positions follow the answer's row order, as "1º", "2º" and so on.
    EXPECT_EQ(rows[0].Posicao, QStringLiteral("1º"));
    EXPECT_EQ(rows[0].IT_CODPRO, QStringLiteral("12345678901234567890")); // 20 characters, not cut
    EXPECT_EQ(rows[2].Posicao, QStringLiteral("3º"));
    // 3000 + 400 + 15 = 3415 pieces, written with a dot as thousands separator: "3.415".
    EXPECT_EQ(ProductTotalsText(rows, QStringLiteral("Produtos")),
              QStringLiteral("3 Produtos - 3.415 peças"));

    // Rows whose totals are all zero, or no rows at all, give no totals text.
    EXPECT_TRUE(ProductTotalsText(ReadProductRanking(Answer({{"A", "X", 0}, {"B", "Y", 0}})),
                                  QStringLiteral("Grupos"))
                    .isEmpty());
    EXPECT_TRUE(ProductTotalsText({}, QStringLiteral("Produtos")).isEmpty());

    DataSetContainer two = Answer({{"A", "X", 1}});
    two.add(QStringLiteral("Outro"));
    // An answer with a second set, or with none, is refused with ServerError.
    EXPECT_THROW(ReadProductRanking(two), ServerError);
    EXPECT_THROW(ReadProductRanking(DataSetContainer()), ServerError);
}

TEST(ProductRanking, TitleAndListingFollowTheType)
{
    // The customer code is trimmed and joined to its name with a dash, and the seller is added
    // after two spaces. When neither is given, only the type appears.
    EXPECT_EQ(ProductRankingTitle({.customer = " 7097 ", .seller = "00012-ANA", .type = "Produtos"},
                                  QStringLiteral("AUTO PECAS")),
              QStringLiteral("Ranking de Produtos Cliente: 7097-AUTO PECAS  Vendedor: 00012-ANA"));
    EXPECT_EQ(ProductRankingTitle({.type = "Marcas"}, {}), QStringLiteral("Ranking de Marcas"));

    const auto rows = ReadProductRanking(Answer({{"A-1", "FREIOS", 30}, {"B-2", "SUSPENSAO", 12}}));
    reports::FrameOptions frame;
    const reports::ReportDocument products =
        ProductRankingReport(rows, QStringLiteral("Produtos"), QStringLiteral("Ranking de Produtos"), frame);
    const QStringList productTexts = products.allTexts();
    for (const char* text :
         {"Código", "Posição", "Descrição", "Peças", "A-1", "1º", "Total de Produtos", "2", "42"})
        EXPECT_TRUE(productTexts.contains(QString::fromUtf8(text))) << text;

    const reports::ReportDocument groups =
        ProductRankingReport(rows, QStringLiteral("Grupos"), QStringLiteral("Ranking de Grupos"), frame);
    const QStringList groupTexts = groups.allTexts();
    // A ranking of groups drops the code column, so neither the heading nor any code is printed.
    EXPECT_FALSE(groupTexts.contains(QStringLiteral("Código")));
    EXPECT_FALSE(groupTexts.contains(QStringLiteral("A-1")));
    for (const char* text : {"Grupo", "FREIOS", "Total de Grupos", "42"})
        EXPECT_TRUE(groupTexts.contains(QString::fromUtf8(text))) << text;
}

TEST(ProductRanking, NewPromotionIsWrittenWholeUnderItsOwnId)
{
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    const auto rows =
        ReadProductRanking(Answer({{"12345678901234567890", "FILTRO", 30}, {"B-2", "PASTILHA", 12}}));

    // An older promotion of the same name: the new one is found by its own id.
    db.run("INSERT INTO TB_PROMOCAO (DESCRICAO) VALUES ('OFERTA DE MAIO')");
    db.run("INSERT INTO TB_PROMOCAO (DESCRICAO) VALUES ('OUTRA')");
    // The name is stored in upper case. Promotions 1 and 2 already exist, so the new one gets id 3
    // and not the older promotion with the same name.
    const NewPromotion made = CreatePromotionFromRanking(db, QStringLiteral("oferta de maio"), rows);
    ASSERT_TRUE(made.ok()) << made.error.toStdString();
    EXPECT_EQ(made.id, 3);
    EXPECT_EQ(db.scalar("SELECT DESCRICAO FROM TB_PROMOCAO WHERE IDPROMOCAO = 3").toString(),
              QStringLiteral("OFERTA DE MAIO"));
    const store::Rows items =
        db.select("SELECT CODIGO_PRODUTO FROM TB_ITENS_PROMOCAO WHERE IDPROMOCAO = 3 ORDER BY IDITENS");
    ASSERT_EQ(items.size(), 2);
    // The 20-character code is written in full.
    EXPECT_EQ(items.text(0, "CODIGO_PRODUTO"), QStringLiteral("12345678901234567890"));

    // Forty characters are accepted, forty-one, or none, are refused with nothing written.
    EXPECT_TRUE(CreatePromotionFromRanking(db, QString(40, u'A'), rows).ok());
    for (const QString& name : {QString(41, u'A'), QString()}) {
        const NewPromotion refused = CreatePromotionFromRanking(db, name, rows);
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(refused.error, QStringLiteral("Tamanho da descrição inválido."));
    }
    // Four promotions: the two inserted directly, id 3, and the 40-character one. Both refused
    // names added nothing.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO").toInt(), 4);

    // An item that cannot be written leaves no half promotion behind.
    db.exec("CREATE TRIGGER falha BEFORE INSERT ON TB_ITENS_PROMOCAO WHEN NEW.CODIGO_PRODUTO = 'B-2' "
            "BEGIN SELECT RAISE(ABORT, 'item recusado'); END");
    const NewPromotion failed = CreatePromotionFromRanking(db, QStringLiteral("QUEBRADA"), rows);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.contains(QStringLiteral("item recusado"))) << failed.error.toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PROMOCAO").toInt(), 4);
    // The counts are unchanged: no promotion and no item of the failed attempt remain.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ITENS_PROMOCAO").toInt(), 4);
}

TEST(ProductRanking, QueriesTheReferenceServer)
{
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DADOS.FRM");
    // A fresh database at the current schema version, with DEMO entered as a supervisor.
    store::CreateDatabase(path, store::kCurrentSchemaVersion);
    {
        store::Database db = store::Database::open(path);
        db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', 'S')");
    }
    AppContext app;
    app.Login = "DEMO";
    app.Password = "1234";
    app.SellerCode = 1;
    app.PreferredServer = 1;
    // The module reaches the demo server through the endpoints the server process reports.
    TClientModule module(server.endpoints(), ConnectionLimits{3000, 5});

    const ProductRankingAnswer products = QueryProductRanking(module, path, app, {});
    ASSERT_EQ(ClassifyServerQuery(products.query), ServerQueryEnd::Received)
        << products.query.MensagemErro.toStdString();
    ASSERT_FALSE(products.rows.empty());
    EXPECT_EQ(products.rows[0].Posicao, QStringLiteral("1º"));
    for (size_t i = 1; i < products.rows.size(); ++i)
        EXPECT_GE(products.rows[i - 1].TOTAL, products.rows[i].TOTAL);
    EXPECT_FALSE(ProductTotalsText(products.rows, QStringLiteral("Produtos")).isEmpty());

    const ProductRankingAnswer brands = QueryProductRanking(module, path, app, {.type = "Marcas"});
    ASSERT_EQ(ClassifyServerQuery(brands.query), ServerQueryEnd::Received);
    // Brands group products, so there are fewer rows than products.
    EXPECT_LT(brands.rows.size(), products.rows.size());

    // A query after a failed one carries no failure text of the earlier one.
    server.stop();
    // The server is stopped, so the query fails with an error text and no rows.
    const ProductRankingAnswer down = QueryProductRanking(module, path, app, {});
    EXPECT_EQ(ClassifyServerQuery(down.query), ServerQueryEnd::Failed);
    EXPECT_FALSE(down.query.MensagemErro.isEmpty());
    EXPECT_TRUE(down.rows.empty());
    ASSERT_TRUE(server.start({})) << server.output().toStdString();
    // The restarted server's endpoints are read again for a new module. Its successful query
    // carries an empty error text.
    TClientModule again(server.endpoints(), ConnectionLimits{3000, 5});
    const ProductRankingAnswer back = QueryProductRanking(again, path, app, {});
    ASSERT_EQ(ClassifyServerQuery(back.query), ServerQueryEnd::Received);
    EXPECT_TRUE(back.query.MensagemErro.isEmpty());
}
