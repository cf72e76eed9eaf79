#include "orders/RepricingCatalogue.h"

#include "OrderFixture.h"
#include "orders/OpenOrderRepricer.h"
#include "orders/OrderRepricing.h"
#include "orders/OrderStore.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

const char* const kMark = "13/12/2026 06:00:00.000";

// Open orders of customers with other price tables, states, classes and negotiated prices, over
// products that are promotional, not released, without a price, gone from the catalogue, taxed
// by a protocol or by the state, and a code the catalogue holds twice.
class RepricingCatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store::Transaction tx(f.db);
        f.insert("TB_CLIENTE", {{"CODIGO", "000015"},
                                {"RAZAO", "DISTRIBUIDORA MINAS"},
                                {"ESTADO", "MG"},
                                {"FISICAJURIDICA", "J"},
                                {"CLASSE", "VAREJO"},
                                {"CALCULAST", "S"},
                                {"CALCULA_IMPOSTO", "S"},
                                {"NUMERO_TABELA", 2}});
        f.insert("TB_CLIENTE", {{"CODIGO", "000016"},
                                {"RAZAO", "MECANICA PARANA"},
                                {"ESTADO", "PR"},
                                {"FISICAJURIDICA", "J"},
                                {"CLASSE", "ATACADO"},
                                {"CALCULAST", "S"},
                                {"CALCULA_IMPOSTO", "S"},
                                {"NUMERO_TABELA", 3}});
        f.insert("TB_CLIENTE", {{"CODIGO", "000017"},
                                {"RAZAO", "AUTO PECAS CATARINENSE"},
                                {"ESTADO", "SC"},
                                {"FISICAJURIDICA", "J"},
                                {"CLASSE", "VAREJO"},
                                {"CALCULAST", "S"},
                                {"CALCULA_IMPOSTO", "S"},
                                {"NUMERO_TABELA", 2}});
        // A negotiated NF price of 0 is no price (the table's applies) but its OS price counts;
        // of two rows for one product the older one is the price.
        f.insert("TB_NEGOCIADO",
                 {{"CLIENTE", "000016"}, {"PRODUTO", "A100"}, {"VALOR", 0.0}, {"VALOR_OS", 33.0}});
        f.insert("TB_NEGOCIADO", {{"CLIENTE", "000016"}, {"PRODUTO", "B110"}, {"VALOR", 26.0}});
        f.insert("TB_NEGOCIADO", {{"CLIENTE", "000016"}, {"PRODUTO", "B110"}, {"VALOR", 27.0}});
        f.insert("TB_NEGOCIADO", {{"CLIENTE", "000015"}, {"PRODUTO", "D100"}, {"VALOR", 91.5}});
        f.insert("TB_ESTADO", {{"SIGLA", "MG"},
                               {"DESCONTO", 1.0},
                               {"ST_VAREJO", "S"},
                               {"ICMS_VAREJO", 12.0},
                               {"ICMS_IMP_VAREJO", 4.0},
                               {"ICMS_INTERNO_VAREJO", 18.0},
                               {"IVA_VAREJO", 30.0},
                               {"IVA_IMP_VAREJO", 45.0}});
        // The same columns filled as MG, other values: its taxes are not MG's.
        f.insert("TB_ESTADO", {{"SIGLA", "SC"},
                               {"DESCONTO", 1.5},
                               {"ST_VAREJO", "S"},
                               {"ICMS_VAREJO", 7.0},
                               {"ICMS_IMP_VAREJO", 4.0},
                               {"ICMS_INTERNO_VAREJO", 17.0},
                               {"IVA_VAREJO", 40.0},
                               {"IVA_IMP_VAREJO", 55.0}});
        // D100 and A500 share a fiscal class with a protocol in PR (the branch-0 row wins); B110
        // is imported.
        f.db.exec("UPDATE TB_PRODUTO SET TIPO = 'PECA', CLASFISCAL = '8708', ORIGEM = '0' "
                  "WHERE CODIGO IN ('D100', 'A500')");
        f.db.exec(
            "UPDATE TB_PRODUTO SET ORIGEM = '1', TIPO = 'PECA', CLASFISCAL = '8708' WHERE CODIGO = 'B110'");
        for (const auto& [branch, margin] : {std::pair{1, 30.0}, std::pair{0, 50.0}})
            f.insert("TB_PROTOCOLOS", {{"TIPO", "PECA"},
                                       {"CLASFISCAL", "8708"},
                                       {"ORIGEM", "0"},
                                       {"UF", "PR"},
                                       {"FILIAL", branch},
                                       {"ST_ATACADO_SIMPLES", "S"},
                                       {"ST_ATACADO", "S"},
                                       {"ICMS_ATACADO", 12.0},
                                       {"ICMS_INTERNO_ATACADO", 18.0},
                                       {"IVA_ATACADO", margin}});
        f.db.exec("UPDATE TB_PRODUTO SET PRECO2 = PRECO * 1.07, PROMOCAO2 = 0 WHERE CODIGO <> 'A400'");
        f.db.exec("UPDATE TB_PRODUTO SET DESCONTOMX01 = 10, DESCONTOMX02 = 5, DESCONTOAV = 'N', "
                  "IDTABELA = 4, IDPROMOCAO = 2, DESCONTOAVULSO = 0.5 WHERE CODIGO = 'D100'");
        f.db.exec("UPDATE TB_PRODUTO SET ADICIONAL_ESTADO = 'N' WHERE CODIGO = 'A500'");
        tx.commit();

        struct Header
        {
            const char* customer;
            bool applyPromotion;
            bool cash;
            double term;
            bool stateAddition;
        };
        const Header headers[] = {
            {"12", true, false, 7, false}, {"13", false, true, 0, false}, {"15", false, false, 7, true},
            {"16", true, false, 0, true},  {"17", false, false, 7, true}, {"99", false, false, 0, false},
        };
        for (const Header& h : headers) {
            Order order = OrderFixture::newOrder(h.customer);
            order.applyPromotion = h.applyPromotion;
            order.cash = h.cash;
            if (h.cash)
                order.cashDiscountCode = 1;
            order.paymentTermCode = h.term;
            order.stateAddition = h.stateAddition;
            // An order of a customer the catalogue does not know is stored as the window would not.
            if (QString(h.customer) == "99") {
                f.insert("TB_PEDIDO",
                         {{"CODIGOCLIENTE", "000099"}, {"STATUS_PEDIDO", "Aberto"}, {"VALOR", 0.0}});
                ids << f.db.lastInsertRowId();
                continue;
            }
            const auto refusal = SaveOrder(f.db, order, f.settings, OrderFixture::today());
            ASSERT_FALSE(refusal) << refusal->message.toStdString();
            ids << order.id;
        }
        struct Line
        {
            const char* code;
            double quantity;
            double d1, d2, d11;
        };
        const QList<Line> lines = {
            {"A100", 12, 10, 4, 3}, {"A200", 1, 5, 0, 5}, {"D100", 2, 20, 0, 0}, {"B100", 3, 0, 0, 0},
            {"A400", 1, 0, 0, 0},   {"A500", 0, 0, 0, 0}, {"A300", 4, 2, 0, 2},  {"A200 ", 1, 0, 0, 0},
            {"B110", 5, 0, -2, 0},  {"C%1", 7, 1, 1, 1},  {"D100", 1, 0, 5, 5},  {"A500", 3.5, 0, 0, 0},
        };
        int number = 0;
        for (int o = 0; o < ids.size(); ++o)
            for (int l = 0; l < lines.size(); ++l) {
                // Each order takes most of the lines, not all the same ones.
                if ((l + o) % 5 == 4)
                    continue;
                const Line& line = lines[l];
                f.insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", ids[o]},
                                             {"CODIGOPRODUTO", line.code},
                                             {"NUMEROITEM", ++number},
                                             {"QUANTIDADE", line.quantity},
                                             {"VALORUNITARIO", 1.0},
                                             {"DESCONTO01", line.d1},
                                             {"DESCONTO02", line.d2},
                                             {"DESCONTO11", line.d11}});
            }
        f.db.exec("INSERT INTO TB_ITENS_PEDIDO_FILIAIS (PEDIDO, CODIGOPRODUTO, FILIAL, QUANTIDADE) "
                  "SELECT IDPEDIDO, 'B100', 2, 1 FROM TB_PEDIDO");

        // The catalogue after the orders were taken: new prices, a product gone, a code twice.
        f.db.exec("UPDATE TB_PRODUTO SET PRECO = PRECO * 1.1, PRECO3 = PRECO3 * 1.2, PROMOCAO3 = 41");
        f.db.exec("DELETE FROM TB_PRODUTO WHERE CODIGO = 'B100'");
        f.insert("TB_PRODUTO",
                 {{"CODIGO", "B110"}, {"DESCRICAO", "SENSOR DE FASE (COPIA)"}, {"PRECO", 99.0}});
    }

    // Every column of the orders, their lines and branch quantities and the recorded failures,
    // with the type of each value.
    QString dump()
    {
        QStringList text;
        const std::pair<const char*, const char*> tables[] = {
            {"TB_PEDIDO", "SELECT * FROM TB_PEDIDO ORDER BY IDPEDIDO"},
            {"TB_ITENS_PEDIDO", "SELECT * FROM TB_ITENS_PEDIDO ORDER BY IDITENSPEDIDO"},
            {"TB_ITENS_PEDIDO_FILIAIS", "SELECT * FROM TB_ITENS_PEDIDO_FILIAIS ORDER BY rowid"},
            {"TB_FALHAS_RECALCULO", "SELECT IDPEDIDO, MENSAGEM FROM TB_FALHAS_RECALCULO ORDER BY IDPEDIDO"}};
        for (const auto& [table, sql] : tables) {
            if (!f.db.tableExists(table))
                continue;
            const store::Rows rows = f.db.select(sql);
            for (int r = 0; r < rows.size(); ++r)
                for (int c = 0; c < rows.columns.size(); ++c) {
                    const QVariant& v = rows.rows[r][c];
                    text << QString("%1 %2 %3=%4")
                                .arg(table)
                                .arg(r)
                                .arg(rows.columns[c],
                                     v.isValid() ? v.typeName() + (':' + v.toString()) : QString("NULL"));
                }
        }
        return text.join('\n');
    }

    // What repricing each order on its own with the order entry's product query stores (then
    // undone), and what the synchronisation's run over all of them stores.
    struct Runs
    {
        QString before, perOrder, run;
        QStringList notes, runNotes;
        QList<qint64> failed, runFailed;
    };
    Runs orderByOrderThenOneRun()
    {
        Runs r;
        r.before = dump();
        {
            store::Transaction undo(f.db);
            for (qint64 id : std::as_const(ids)) {
                RepricingOptions options;
                options.lastUpdate = kMark;
                const RepricingResult result = AtualizaItensPedido(f.db, id, options);
                if (result.ok)
                    r.notes << result.notes(id);
                else
                    r.failed << id;
            }
            r.perOrder = dump();
        }
        EXPECT_EQ(dump(), r.before) << "the first run was undone";

        OpenOrderRepricer repricer([&](const QString& line) { r.runNotes << line; });
        for (const auto& failure : repricer.repriceOrders(f.db, ids, kMark, {}))
            r.runFailed << failure.orderId;
        r.run = dump();
        return r;
    }
    static void expectSameValues(const Runs& r)
    {
        EXPECT_NE(r.run, r.before) << "the repricing changed nothing: the comparison would show nothing";
        const QStringList a = r.perOrder.split('\n');
        const QStringList b = r.run.split('\n');
        ASSERT_EQ(a.size(), b.size());
        for (int i = 0; i < a.size(); ++i)
            EXPECT_EQ(b[i].toStdString(), a[i].toStdString());
    }

    OrderFixture f;
    QList<qint64> ids;
};

// The synchronisation's run, with the products of all the orders read once, stores exactly what
// repricing each order on its own with the order entry's product query stores.
TEST_F(RepricingCatalogueTest, ARunStoresWhatEachOrderRepricedWithTheFullProductRowsStores)
{
    const Runs r = orderByOrderThenOneRun();
    expectSameValues(r);

    // The same lines left the orders for the same reasons; the unknown customer's order failed.
    EXPECT_EQ(r.runFailed, r.failed);
    EXPECT_EQ(r.failed, QList<qint64>{ids.last()});
    EXPECT_EQ(r.runNotes, r.notes);
    for (const char* code : {"B100", "A400", "A500"})
        EXPECT_TRUE(r.notes.join('\n').contains(QString(" %1 ").arg(code))) << code;
}

// Orders of more fiscal classes than the run reads taxes for at once, each class with taxes of
// its own (a protocol with its own margin, or the state's), and texts that differ on every
// product: every line takes its own product's taxes and values, in the order that first needs
// a state's classes and in a later one that finds them read, rounded as the company says.
TEST_F(RepricingCatalogueTest, OrdersOfManyFiscalClassesTakeEachProductsOwnTaxes)
{
    constexpr int kProducts = 150;
    {
        store::Transaction tx(f.db);
        // Prices rounded to three places, not two as the settings' defaults: the run rounds as
        // the company does.
        f.db.exec("UPDATE TB_EMPRESA SET DECIMAISARRED = 3");
        for (int i = 0; i < kProducts; ++i) {
            const QString code = QString("F%1").arg(i, 3, 10, QChar('0'));
            const QString fiscalClass = QString("87%1").arg(i, 4, 10, QChar('0'));
            f.insert("TB_PRODUTO", {{"CODIGO", code},
                                    {"DESCRICAO", "PECA " + code},
                                    {"PRECO", 10.0 + i},
                                    {"PRECO3", 12.0 + i},
                                    {"IPI", double(i % 3) * 5},
                                    {"UNIDADE", "U" + code},
                                    {"LIBERADO", "S"},
                                    {"CALCULA_ST", "S"},
                                    {"BASEICMS", 100.0},
                                    {"BASEICMSFIS", 100.0},
                                    {"TIPO", "PECA"},
                                    {"CLASFISCAL", fiscalClass},
                                    {"ORIGEM", "0"}});
            if (i % 4 == 3)
                continue; // the state's taxes
            f.insert("TB_PROTOCOLOS", {{"TIPO", "PECA"},
                                       {"CLASFISCAL", fiscalClass},
                                       {"ORIGEM", "0"},
                                       {"UF", "PR"},
                                       {"FILIAL", 0},
                                       {"ST_ATACADO_SIMPLES", "S"},
                                       {"ST_ATACADO", "S"},
                                       {"ICMS_ATACADO", 12.0},
                                       {"ICMS_INTERNO_ATACADO", 18.0},
                                       {"IVA_ATACADO", 20.0 + i}});
        }
        tx.commit();
    }
    // Customers 000012 and 000016 are both in PR: the second order finds the classes read.
    int number = 1000;
    for (const char* customer : {"12", "16"}) {
        Order order = OrderFixture::newOrder(customer);
        const auto refusal = SaveOrder(f.db, order, f.settings, OrderFixture::today());
        ASSERT_FALSE(refusal) << refusal->message.toStdString();
        for (int i = 0; i < kProducts; ++i) {
            const int product = QString(customer) == "12" ? i : kProducts - 1 - i;
            f.insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", order.id},
                                         {"CODIGOPRODUTO", QString("F%1").arg(product, 3, 10, QChar('0'))},
                                         {"NUMEROITEM", ++number},
                                         {"QUANTIDADE", 1.0 + i % 5},
                                         {"VALORUNITARIO", 1.0},
                                         {"DESCONTO01", 2.0}});
        }
        ids << order.id;
    }

    const Runs r = orderByOrderThenOneRun();
    expectSameValues(r);
    EXPECT_EQ(r.runFailed, r.failed);
    // Protocol margins differ per class: the lines' substitution taxes are not all one value.
    EXPECT_GT(f.count("SELECT COUNT(DISTINCT ROUND(ST / VALORNF, 6)) FROM TB_ITENS_PEDIDO "
                      "WHERE CODIGOPRODUTO LIKE 'F%' AND VALORNF > 0"),
              kProducts / 2);
}

// The totals of an order repriced within a run are those of the order repriced alone, the
// weight included: each product weighs its own, and of the code held twice the older row's
// weight counts.
TEST_F(RepricingCatalogueTest, ARunTotalsEachOrderAsTheOrderAloneDoes)
{
    f.db.exec("UPDATE TB_PRODUTO SET PESO = 0.1 * rowid + 0.013");
    ASSERT_EQ(f.db.scalar("SELECT COUNT(DISTINCT PESO) FROM TB_PRODUTO WHERE CODIGO = 'B110'").toInt(), 2);
    auto repriceAll = [&](RepricingCatalogue* catalogue) {
        QList<RepricingResult> results;
        for (qint64 id : std::as_const(ids)) {
            RepricingOptions options;
            options.lastUpdate = kMark;
            options.catalogue = catalogue;
            results << AtualizaItensPedido(f.db, id, options);
        }
        return results;
    };
    QList<RepricingResult> alone;
    {
        store::Transaction undo(f.db);
        alone = repriceAll(nullptr);
    }
    store::Transaction run(f.db);
    RepricingCatalogue catalogue(f.db, ids);
    const QList<RepricingResult> inRun = repriceAll(&catalogue);
    ASSERT_EQ(inRun.size(), alone.size());
    int weighed = 0;
    for (int i = 0; i < alone.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(inRun[i].ok, alone[i].ok);
        const OrderTotals& a = alone[i].totals;
        const OrderTotals& b = inRun[i].totals;
        EXPECT_EQ(b.itens, a.itens);
        EXPECT_EQ(b.pecas, a.pecas);
        EXPECT_EQ(b.peso, a.peso);
        EXPECT_EQ(b.total, a.total);
        EXPECT_EQ(b.bruto, a.bruto);
        EXPECT_EQ(b.despesas, a.despesas);
        EXPECT_EQ(b.ipi, a.ipi);
        EXPECT_EQ(b.st, a.st);
        EXPECT_EQ(b.frete, a.frete);
        weighed += a.peso > 0 ? 1 : 0;
    }
    EXPECT_GE(weighed, 4) << "orders without weight would compare nothing";
}

// The run's weight function answers what the totals' weight sub-select reads: the PESO of the
// code's product with the lowest IDPRODUTO (B110 is held twice), NULL for a code without a
// product and for a code that is no text. It goes with its catalogue, and a weight that is not
// a number or a code that is no UTF-8 leaves the totals on the sub-select.
TEST_F(RepricingCatalogueTest, TheRunsWeightFunctionAnswersAsTheWeightSubSelect)
{
    store::Transaction undo(f.db);
    f.db.exec("UPDATE TB_PRODUTO SET PESO = 0.1 * rowid + 0.013 WHERE CODIGO <> 'A300'");
    f.db.exec("UPDATE TB_PRODUTO SET PESO = NULL WHERE CODIGO = 'A300'");
    QString function;
    {
        RepricingCatalogue catalogue(f.db, ids);
        function = catalogue.weightFunction();
        ASSERT_FALSE(function.isEmpty());
        int weighed = 0;
        for (const char* code : {"A100", "A200", "A300", "B110", "D100", "B100", "A200 ", "a100", "ZZZ"}) {
            SCOPED_TRACE(code);
            const store::Params params{{":C", QString::fromLatin1(code)}};
            const QVariant expected = f.db.scalar(
                "SELECT (SELECT P.PESO FROM TB_PRODUTO P WHERE P.CODIGO = :C ORDER BY P.IDPRODUTO LIMIT 1)",
                params);
            const QVariant weight = f.db.scalar("SELECT " + function + "(:C)", params);
            EXPECT_EQ(weight.isValid(), expected.isValid());
            EXPECT_EQ(weight.typeId(), expected.typeId());
            EXPECT_EQ(weight.toDouble(), expected.toDouble());
            weighed += expected.isValid() ? 1 : 0;
        }
        EXPECT_GE(weighed, 4) << "codes without weight would compare nothing";
        EXPECT_FALSE(f.db.scalar("SELECT " + function + "(NULL)").isValid());
        EXPECT_FALSE(f.db.scalar("SELECT " + function + "(CAST('A100' AS BLOB))").isValid());
    }
    EXPECT_THROW(f.db.scalar("SELECT " + function + "('A100')"), store::DbError);

    f.db.exec("UPDATE TB_PRODUTO SET PESO = 'pesado' WHERE CODIGO = 'A100'");
    EXPECT_TRUE(RepricingCatalogue(f.db, ids).weightFunction().isEmpty());

    // A code whose bytes are no UTF-8 reads as a text that other bytes could give too.
    f.db.exec("UPDATE TB_PRODUTO SET PESO = 1 WHERE CODIGO = 'A100'");
    ASSERT_FALSE(RepricingCatalogue(f.db, ids).weightFunction().isEmpty());
    f.db.exec("UPDATE TB_PRODUTO SET CODIGO = CAST(X'41FF' AS TEXT) WHERE CODIGO = 'A100'");
    f.db.exec(
        "UPDATE TB_ITENS_PEDIDO SET CODIGOPRODUTO = CAST(X'41FF' AS TEXT) WHERE CODIGOPRODUTO = 'A100'");
    EXPECT_TRUE(RepricingCatalogue(f.db, ids).weightFunction().isEmpty());
}

// The weight function finds a code by its bytes, as the sub-select compares texts: codes with
// letters beyond ASCII among plain ones (one beyond the 16-bit range, which sorts apart in UTF-16
// and in UTF-8), a code that is the prefix of another, and the same letters composed otherwise,
// which is another code.
TEST_F(RepricingCatalogueTest, TheRunsWeightFunctionFindsCodesWithLettersBeyondAscii)
{
    store::Transaction undo(f.db);
    const QStringList codes = {QStringLiteral("\u00C7APA1"),
                               QStringLiteral("\u00C9MBOLO"),
                               QStringLiteral("A\u00C7O"),
                               QStringLiteral("A\u00C7O2"),
                               QStringLiteral("\u03A99"),
                               QStringLiteral("Z300"),
                               QStringLiteral("\u00E7APA1"),
                               QStringLiteral("\uFF10\uFF11"),
                               QString::fromUtf8("\xF0\x9F\x94\xA7"
                                                 "01")};
    int number = 500;
    for (int i = 0; i < codes.size(); ++i) {
        f.insert("TB_PRODUTO", {{"CODIGO", codes[i]}, {"DESCRICAO", "PECA"}, {"PRECO", 10.0 + i}});
        f.insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", ids.first()},
                                     {"CODIGOPRODUTO", codes[i]},
                                     {"NUMEROITEM", ++number},
                                     {"QUANTIDADE", 1.0}});
    }
    f.db.exec("UPDATE TB_PRODUTO SET PESO = 0.25 * rowid + 0.011");
    RepricingCatalogue catalogue(f.db, ids);
    const QString function = catalogue.weightFunction();
    ASSERT_FALSE(function.isEmpty());
    QStringList probes = codes;
    probes << QStringLiteral("C\u0327APA1") << QStringLiteral("\u00C7APA") << QStringLiteral("\u00C7APA1 ")
           << QStringLiteral("A100") << QStringLiteral("\u00FF");
    int weighed = 0;
    for (const QString& code : std::as_const(probes)) {
        SCOPED_TRACE(code.toStdString());
        const store::Params params{{":C", code}};
        const QVariant expected = f.db.scalar(
            "SELECT (SELECT P.PESO FROM TB_PRODUTO P WHERE P.CODIGO = :C ORDER BY P.IDPRODUTO LIMIT 1)",
            params);
        const QVariant weight = f.db.scalar("SELECT " + function + "(:C)", params);
        EXPECT_EQ(weight.isValid(), expected.isValid());
        EXPECT_EQ(weight.toDouble(), expected.toDouble());
        weighed += expected.isValid() ? 1 : 0;
    }
    EXPECT_EQ(weighed, codes.size() + 1) << "each code of a line weighs its own";
}

// What the load reads: each distinct product of the orders' lines once.
TEST_F(RepricingCatalogueTest, TheRunReadsEachProductOfTheOrdersOnce)
{
    store::Transaction undo(f.db);
    RepricingCatalogue all(f.db, ids);
    // A100 A200 A300 A400 A500 D100 C%1 and B110 twice; B100 is gone and "A200 " is no code.
    EXPECT_EQ(all.productCount(), 9);
    // The orders' ids are bound a few hundred at a time: orders after the first statement count.
    QList<qint64> many;
    for (int i = 0; i < 1200; ++i)
        many << 100000 + i;
    many << ids;
    EXPECT_EQ(RepricingCatalogue(f.db, many).productCount(), 9);
    EXPECT_EQ(RepricingCatalogue(f.db, {ids.first()}).productCount(), 7);
    EXPECT_EQ(RepricingCatalogue(f.db, {}).productCount(), 0);
}

} // namespace

// The customer columns a run works out for each product from the prices it read and the
// customer's negotiated row are those of the order query: negotiated rows with no VALOR, a
// negative zero, zeros on both prices, a price; customers of tables 5 and 7; and a customer whose
// negotiated VALOR is a text (compared with 0 as the column's type says, so its orders read the
// columns with their own query).
TEST_F(RepricingCatalogueTest, ARunPricesNegotiatedRowsAndOtherTablesAsTheOrderQuery)
{
    {
        store::Transaction tx(f.db);
        f.db.exec("UPDATE TB_CLIENTE SET NUMERO_TABELA = 5 WHERE CODIGO = '000017'");
        f.db.exec("UPDATE TB_CLIENTE SET NUMERO_TABELA = 7 WHERE CODIGO = '000013'");
        f.db.exec("UPDATE TB_PRODUTO SET PRECO5 = PRECO * 1.3 + rowid, PROMOCAO5 = PRECO * 0.9, "
                  "PRECO7 = PRECO * 0.8, PROMOCAO7 = NULL");
        const struct
        {
            const char* customer;
            const char* product;
            QVariant valor, valorOS;
        } rows[] = {
            {"000017", "A300", QVariant(), 12.5},  {"000017", "A200", -0.0, QVariant()},
            {"000017", "D100", 0.0, 0.0},          {"000017", "A500", 44.0, 0.0},
            {"000017", "A500", 45.0, 46.0},        {"000017", "B110", QVariant(), QVariant()},
            {"000013", "A300", 18.25, QVariant()}, {"000012", "D100", QStringLiteral("sob consulta"), 5.0},
            {"000012", "A200", 9.0, 8.0},
        };
        for (const auto& row : rows)
            f.insert("TB_NEGOCIADO", {{"CLIENTE", row.customer},
                                      {"PRODUTO", row.product},
                                      {"VALOR", row.valor},
                                      {"VALOR_OS", row.valorOS}});
        tx.commit();
    }
    ASSERT_EQ(
        f.db.scalar("SELECT typeof(VALOR) FROM TB_NEGOCIADO WHERE CLIENTE = '000012' AND PRODUTO = 'D100'")
            .toString(),
        "text");
    const Runs r = orderByOrderThenOneRun();
    expectSameValues(r);
    EXPECT_EQ(r.runFailed, r.failed);
    EXPECT_EQ(r.runNotes, r.notes);
}

// A run finds each order's products and its customer's negotiated rows by the codes' bytes, as
// the order query compares them: negotiated rows whose code differs from a product's only by its
// case, a trailing space or the composition of a letter take no product, nor does a row of
// another customer's code with a trailing space; of two rows of one product the oldest (lowest
// rowid, not the first written) counts; a code held twice takes the row the code index gives
// first; a line without a code finds nothing.
TEST_F(RepricingCatalogueTest, ARunMatchesProductsAndNegotiatedRowsByTheCodesBytes)
{
    {
        store::Transaction tx(f.db);
        f.insert("TB_PRODUTO", {{"CODIGO", QStringLiteral("\u00C7100")},
                                {"DESCRICAO", "CAPA"},
                                {"PRECO", 40.0},
                                {"PRECO3", 44.0},
                                {"LIBERADO", "S"}});
        // A300 held twice, the copy before the first in rowid.
        f.insert("TB_PRODUTO", {{"IDPRODUTO", -7},
                                {"CODIGO", "A300"},
                                {"DESCRICAO", "COPIA"},
                                {"PRECO", 77.0},
                                {"PRECO3", 79.0},
                                {"LIBERADO", "S"}});
        const struct
        {
            int rowid;
            QVariant customer, product;
            double valor;
        } rows[] = {
            {0, "000016", "a300", 11.0},
            {0, "000016", "D100 ", 12.0},
            {0, "000016 ", "A200", 13.0},
            {0, "000016", QVariant(), 14.0},
            {0, "000016", QStringLiteral("C\u0327100"), 15.0},
            {0, "000016", QStringLiteral("\u00C7100"), 16.0},
            {900, "000016", "A400", 50.0},
            {800, "000016", "A400", 60.0},
            {0, "000012", "A300", 21.0},
            {0, "000012", "a300", 22.0},
        };
        for (const auto& row : rows) {
            QVariantHash values{{"CLIENTE", row.customer}, {"PRODUTO", row.product}, {"VALOR", row.valor}};
            if (row.rowid)
                values.insert("rowid", row.rowid);
            f.insert("TB_NEGOCIADO", values);
        }
        int number = 700;
        for (const qint64 id : {ids[0], ids[3]})
            for (const QVariant& code :
                 {QVariant(QStringLiteral("\u00C7100")), QVariant("A400"), QVariant("A300"), QVariant()})
                f.insert("TB_ITENS_PEDIDO", {{"IDPEDIDO", id},
                                             {"CODIGOPRODUTO", code},
                                             {"NUMEROITEM", ++number},
                                             {"QUANTIDADE", 2.0},
                                             {"VALORUNITARIO", 1.0}});
        tx.commit();
    }
    ASSERT_EQ(
        f.db.scalar("SELECT CODIGOCLIENTE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", ids[3]}}).toString(),
        "000016");
    const Runs r = orderByOrderThenOneRun();
    expectSameValues(r);
    EXPECT_EQ(r.runFailed, r.failed);
    EXPECT_EQ(r.runNotes, r.notes);
    // The cases above are the ones priced: the negotiated rows that match, and the copy of A300.
    const struct
    {
        qint64 order;
        QString code;
        double listPrice;
    } priced[] = {{ids[3], "A400", 60.0},
                  {ids[3], QStringLiteral("\u00C7100"), 16.0},
                  {ids[3], "A300", 79.0},
                  {ids[0], "A300", 21.0}};
    for (const auto& line : priced) {
        SCOPED_TRACE(line.code.toStdString());
        const store::Params params{{":ID", line.order}, {":C", line.code}};
        EXPECT_GE(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = :C",
                          params),
                  1);
        const QVariant price = f.db.scalar(
            "SELECT MIN(TABELAPEDIDO) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = :C",
            params);
        EXPECT_EQ(price.toDouble(), line.listPrice);
        EXPECT_EQ(f.db.scalar("SELECT MAX(TABELAPEDIDO) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND "
                              "CODIGOPRODUTO = :C",
                              params)
                      .toDouble(),
                  line.listPrice);
    }
}
