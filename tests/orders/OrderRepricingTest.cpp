#include "orders/OrderRepricing.h"

#include "OrderFixture.h"
#include "orders/OpenOrderRepricer.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
#include "orders/RepricingFailures.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

class OrderRepricing : public ::testing::Test
{
protected:
    // D100 takes discounts up to 10 and 5.
    void SetUp() override
    {
        f.db.exec("UPDATE TB_PRODUTO SET DESCONTOMX01 = 10, DESCONTOMX02 = 5 WHERE CODIGO = 'D100'");
    }

    qint64 addLine(Order& order, const QString& code, double quantity, const SevenDiscounts& discounts = {})
    {
        const CustomerProfile customer = LoadOrderCustomer(f.db, order, f.settings);
        const store::ProductRows rows = FindOrderProducts(f.db, customer, code, CodeMatch::Whole, {});
        EXPECT_EQ(rows.size(), 1) << code.toStdString();
        const LinePricingContext ctx = PricingContextFor(f.db, order, customer, f.settings);
        const LineSaveResult saved =
            SaveOrderLine(f.db, order, f.settings, OrderFixture::today(), store::TypedRowView(rows, 0), ctx,
                          {quantity, discounts, 0});
        EXPECT_FALSE(saved.refusal) << saved.refusal->message.toStdString();
        return saved.lineId;
    }
    Order saved(Order order)
    {
        const auto refusal = SaveOrder(f.db, order, f.settings, OrderFixture::today());
        EXPECT_FALSE(refusal) << refusal->message.toStdString();
        return order;
    }
    store::Rows line(qint64 lineId)
    {
        return f.db.select("SELECT * FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :ID", {{":ID", lineId}});
    }
    double lineValue(qint64 lineId, const char* column) { return line(lineId).number(0, column); }
    QVariant header(qint64 id, const char* column)
    {
        return f.db.scalar(QString("SELECT %1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID").arg(column),
                           {{":ID", id}});
    }
    // Every stored column of the order and its lines, to compare before and after.
    QString dump(qint64 id)
    {
        QStringList text;
        for (const char* sql :
             {"SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID",
              "SELECT * FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO"}) {
            const store::Rows rows = f.db.select(sql, {{":ID", id}});
            for (const QVariantList& row : rows.rows)
                for (int c = 0; c < row.size(); ++c)
                    text << rows.columns[c] + '=' + row[c].toString();
        }
        return text.join('\n');
    }

    OrderFixture f;
};

TEST_F(OrderRepricing, NewPricesAndNegotiatedPricesReachTheLinesAndTheTotals)
{
    Order order = OrderFixture::newOrder("12");
    const qint64 d100 = addLine(order, "D100", 2, {10, 5});
    const qint64 b100 = addLine(order, "B100", 3);
    const qint64 a100 = addLine(order, "A100", 12, {10, 4});
    EXPECT_DOUBLE_EQ(lineValue(d100, "VALORNF"), 85.5);

    // The catalogue changes: a list price, a negotiated price, a new negotiated price.
    f.db.exec("UPDATE TB_PRODUTO SET PRECO = 120 WHERE CODIGO = 'D100'");
    f.db.exec("UPDATE TB_NEGOCIADO SET VALOR = 90 WHERE PRODUTO = 'A100'");
    f.db.exec("INSERT INTO TB_NEGOCIADO (CLIENTE, PRODUTO, VALOR) VALUES ('000012', 'B100', 18)");

    QList<int> progress;
    RepricingOptions options;
    options.lastUpdate = "13/12/2026 06:00:00.000";
    options.progress = [&](int done, int total) { progress << done * 10 + total; };
    const RepricingResult r = AtualizaItensPedido(f.db, order.id, options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.repriced, 3);
    EXPECT_EQ(progress, (QList<int>{13, 23, 33}));

    // 120 less 10 % and 5 %; the negotiated 18; the negotiated 90 less 10 % and 4 %.
    EXPECT_DOUBLE_EQ(lineValue(d100, "VALORNF"), 102.6);
    EXPECT_DOUBLE_EQ(lineValue(d100, "VALORUNITARIO"), 120);
    EXPECT_DOUBLE_EQ(lineValue(d100, "TABELAPEDIDO"), 120);
    EXPECT_DOUBLE_EQ(lineValue(d100, "DESCONTO02"), 5);
    EXPECT_DOUBLE_EQ(lineValue(b100, "VALORNF"), 18);
    EXPECT_DOUBLE_EQ(lineValue(a100, "VALORNF"), 77.76);
    EXPECT_DOUBLE_EQ(lineValue(a100, "VALORLIQUIDO"), 77.76);
    EXPECT_DOUBLE_EQ(lineValue(a100, "QUANTIDADE"), 12);
    // IPI 10 % of 77.76 on 12 pieces; ST of the customer's state: own ICMS 12 % of 77.76 = 9.3312,
    // (77.76 + 7.776) x 1.4 x 18 % = 21.555072, less the own ICMS = 12.223872 a piece.
    EXPECT_DOUBLE_EQ(lineValue(a100, "IPI"), 93.31);
    EXPECT_DOUBLE_EQ(lineValue(a100, "ST"), 146.69);
    // 2 x 102.6 + 3 x 18 + 12 x 77.76
    EXPECT_NEAR(header(order.id, "VALOR").toDouble(), 1192.32, 1e-9);
    EXPECT_NEAR(r.totals.total, 1192.32, 1e-9);
    // ST of D100 13.5432 x 2 and of B100 2.376 x 3, rounded per line.
    EXPECT_NEAR(r.totals.st, 146.69 + 27.09 + 7.13, 1e-9);
    EXPECT_NEAR(r.totals.ipi, 93.31, 1e-9);
    EXPECT_EQ(header(order.id, "ATUALIZACAO").toString(), "13/12/2026 06:00:00.000");
    EXPECT_FALSE(RepricingFailure(f.db, order.id));
}

// With the catalogue unchanged, a run over several orders writes back every column of every line
// exactly as the order entry stored it: the repricing's own UPDATE, prepared once and bound by
// position, must put each value in its column (numbers, NULL product fields, discounts, the
// promotional price) for every order of the run, not only the first. (A promotional product is
// left out: the repricing records its promotional price where the entry stores 0.)
TEST_F(OrderRepricing, AnUnchangedCatalogueLeavesEveryLineColumnAsTheEntryStoredIt)
{
    struct Line
    {
        const char* code;
        double quantity;
        SevenDiscounts discounts;
    };
    const struct
    {
        const char* customer;
        QList<Line> lines;
    } orders[] = {
        {"12", {{"D100", 2, {10, 5}}, {"A100", 12, {10, 4}}, {"B100", 3, {}}}},
        {"12", {{"B100", 5, {}}, {"D100", 1, {0, 5}}, {"A100", 4, {0, -2}}}},
    };
    QList<qint64> ids;
    for (const auto& o : orders) {
        Order order = OrderFixture::newOrder(o.customer);
        for (const Line& l : o.lines)
            addLine(order, l.code, l.quantity, l.discounts);
        ids << order.id;
    }
    const auto lineColumns = [&](qint64 id) {
        QStringList text;
        const store::Rows rows = f.db.select(
            "SELECT * FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO", {{":ID", id}});
        for (const QVariantList& row : rows.rows)
            for (int c = 0; c < row.size(); ++c)
                text << rows.columns[c] + '=' + (row[c].isNull() ? QString("NULL") : row[c].toString());
        return text;
    };
    QList<QStringList> before;
    for (qint64 id : ids) {
        before << lineColumns(id);
        ASSERT_FALSE(before.last().isEmpty());
    }

    OpenOrderRepricer repricer;
    EXPECT_TRUE(repricer.repriceOrders(f.db, ids, "13/12/2026 06:00:00.000", {}).isEmpty());

    for (int i = 0; i < ids.size(); ++i) {
        const QStringList after = lineColumns(ids[i]);
        ASSERT_EQ(after.size(), before[i].size()) << "order " << i;
        for (int c = 0; c < after.size(); ++c)
            EXPECT_EQ(after[c].toStdString(), before[i][c].toStdString()) << "order " << i;
    }
}

TEST_F(OrderRepricing, PromotionalLinesAndTheApplyPromotionMode)
{
    struct Case
    {
        bool applyPromotion;
        double unit;      // VALORUNITARIO
        double valorNF;   // after the -2 % surcharge discount
        double desconto1; // the stored 5 % discount
    };
    const Case cases[] = {
        // The promotion applies and the company does not discount promotions: 5 % is cleared,
        // the surcharge stays: 45 x 1.02.
        {true, 45, 45.9, 0},
        // Promotion off: the list price of 50 with 5 % and the surcharge: 47.5 x 1.02 = 48.45.
        {false, 50, 48.45, 5},
    };
    for (const Case& c : cases) {
        Order order = OrderFixture::newOrder("12");
        order.applyPromotion = c.applyPromotion;
        const qint64 a200 = addLine(order, "A200", 1, {0, -2});
        f.db.run("UPDATE TB_ITENS_PEDIDO SET DESCONTO01 = 5, DESCONTO11 = 5 WHERE IDITENSPEDIDO = :ID",
                 {{":ID", a200}});
        const RepricingResult r = AtualizaItensPedido(f.db, order.id);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_DOUBLE_EQ(lineValue(a200, "VALORUNITARIO"), c.unit);
        EXPECT_DOUBLE_EQ(lineValue(a200, "VALORNF"), c.valorNF);
        EXPECT_DOUBLE_EQ(lineValue(a200, "DESCONTO01"), c.desconto1);
        EXPECT_DOUBLE_EQ(lineValue(a200, "DESCONTO11"), c.desconto1);
        EXPECT_DOUBLE_EQ(lineValue(a200, "DESCONTO02"), -2);
        EXPECT_DOUBLE_EQ(lineValue(a200, "PROMOCAOPEDIDO"), 45) << "recorded also when not applied";
        EXPECT_DOUBLE_EQ(lineValue(a200, "TABELAPEDIDO"), 50);
    }
}

TEST_F(OrderRepricing, DiscountsBeyondTheMaximaBecomeTheMaximaAndDefaultsReachEveryLine)
{
    Order order = OrderFixture::newOrder("12");
    order.applyPromotion = true;
    const qint64 a100 = addLine(order, "A100", 12, {10});
    const qint64 a200 = addLine(order, "A200", 1);
    const qint64 d100 = addLine(order, "D100", 1);
    f.db.run("UPDATE TB_ITENS_PEDIDO SET DESCONTO01 = 20, DESCONTO11 = 3, DESCONTO12 = 3 WHERE IDITENSPEDIDO "
             "= :ID",
             {{":ID", a100}});
    f.db.exec("UPDATE TB_PRODUTO SET DESCONTOMX03 = 1, DESCONTOMX07 = 2 WHERE CODIGO = 'A100'");
    ASSERT_TRUE(AtualizaItensPedido(f.db, order.id).ok);
    // NF: 20 beyond 10, 5 and 1: the seven maxima. OS: 3 and 3 stay within them.
    const store::Rows row = line(a100);
    const double nf[] = {10, 5, 1, 0, 0, 0, 2};
    for (int i = 0; i < 7; ++i)
        EXPECT_DOUBLE_EQ(row.number(0, QString("DESCONTO%1").arg(i + 1, 2, 10, QChar('0'))), nf[i]) << i;
    EXPECT_DOUBLE_EQ(row.number(0, "DESCONTO11"), 3);
    EXPECT_DOUBLE_EQ(row.number(0, "DESCONTO12"), 3);
    // 80 x 0.9 = 72, x 0.95 = 68.4, x 0.99 = 67.716 -> 67.72, x 0.98 = 66.3656 -> 66.37.
    EXPECT_DOUBLE_EQ(row.number(0, "VALORNF"), 66.37);

    // Default discounts: every line, NF and OS, the promotional line too (its net stays 45).
    RepricingOptions defaults;
    defaults.descontoPadrao = SevenDiscounts{3, 2};
    ASSERT_TRUE(AtualizaItensPedido(f.db, order.id, defaults).ok);
    for (qint64 id : {a100, a200, d100}) {
        EXPECT_DOUBLE_EQ(lineValue(id, "DESCONTO01"), 3) << id;
        EXPECT_DOUBLE_EQ(lineValue(id, "DESCONTO02"), 2) << id;
        EXPECT_DOUBLE_EQ(lineValue(id, "DESCONTO11"), 3) << id;
        EXPECT_DOUBLE_EQ(lineValue(id, "DESCONTO12"), 2) << id;
    }
    EXPECT_DOUBLE_EQ(lineValue(a200, "VALORNF"), 45);
    EXPECT_DOUBLE_EQ(lineValue(d100, "VALORNF"), 95.06); // 100 x 0.97 x 0.98
}

TEST_F(OrderRepricing, CashOrdersCarryNoSurchargeAndProductsMayRefuseTheCashDiscount)
{
    f.db.exec("UPDATE TB_PRODUTO SET DESCONTOAV = 'N' WHERE CODIGO = 'B100'");
    struct Case
    {
        bool cash;
        double d100, d100Despesa, b100, b100Cash;
    };
    const Case cases[] = {
        // Cash with 3 %: D100 100 -> 97, B100 refuses it; no surcharge.
        {true, 97, 0, 20, 0},
        // Term 030/060 with 2 %: no cash discount, surcharge per unit 2 and 0.4.
        {false, 100, 2, 20, 0},
    };
    for (const Case& c : cases) {
        Order order = OrderFixture::newOrder("12");
        order.paymentTermCode = 7;
        order.cash = c.cash;
        if (c.cash)
            order.cashDiscountCode = 1;
        order = saved(order);
        const qint64 d100 = addLine(order, "D100", 1);
        const qint64 b100 = addLine(order, "B100", 2);
        f.db.exec("UPDATE TB_ITENS_PEDIDO SET VALORNF = 1, DESPESANF = 9, DESCONTO08 = 9");
        const RepricingResult r = AtualizaItensPedido(f.db, order.id);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_DOUBLE_EQ(lineValue(d100, "VALORNF"), c.d100);
        EXPECT_DOUBLE_EQ(lineValue(d100, "DESPESANF"), c.d100Despesa);
        EXPECT_DOUBLE_EQ(lineValue(d100, "DESCONTO08"), c.cash ? 3 : 0);
        EXPECT_DOUBLE_EQ(lineValue(b100, "VALORNF"), c.b100);
        EXPECT_DOUBLE_EQ(lineValue(b100, "DESCONTO08"), c.b100Cash);
        // The header: products without surcharge; the surcharge in DESPESAS.
        EXPECT_NEAR(header(order.id, "VALOR").toDouble(), c.d100 + 2 * c.b100, 1e-9);
        EXPECT_NEAR(header(order.id, "DESPESAS").toDouble(), c.cash ? 0 : 2 + 2 * 0.4, 1e-9);
    }
}

TEST_F(OrderRepricing, LinesWithoutPriceLeaveTheOrderAndZeroQuantitiesStayAsTheyAre)
{
    Order order = OrderFixture::newOrder("12");
    const qint64 d100 = addLine(order, "D100", 1);
    const qint64 b100 = addLine(order, "B100", 1);
    const qint64 b110 = addLine(order, "B110", 1);
    const qint64 a500 = addLine(order, "A500", 1);
    f.db.exec("INSERT INTO TB_ITENS_PEDIDO_FILIAIS (PEDIDO, CODIGOPRODUTO, FILIAL, QUANTIDADE) "
              "SELECT IDPEDIDO, 'B100', 2, 1 FROM TB_PEDIDO");
    f.db.exec("DELETE FROM TB_PRODUTO WHERE CODIGO = 'B100'");
    f.db.exec("UPDATE TB_PRODUTO SET PRECO = 0 WHERE CODIGO = 'B110'");
    f.db.run("UPDATE TB_ITENS_PEDIDO SET QUANTIDADE = 0, VALORNF = 3 WHERE IDITENSPEDIDO = :ID",
             {{":ID", a500}});

    const RepricingResult r = AtualizaItensPedido(f.db, order.id);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.leftCatalogue, QStringList{"B100"});
    EXPECT_EQ(r.withoutPrice, QStringList{"B110"});
    EXPECT_EQ(r.notRepriced, QStringList{"A500"});
    EXPECT_EQ(r.repriced, 1);
    EXPECT_EQ(line(b100).size(), 0);
    EXPECT_EQ(line(b110).size(), 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO_FILIAIS"), 0);
    EXPECT_EQ(line(d100).size(), 1);
    EXPECT_DOUBLE_EQ(lineValue(a500, "VALORNF"), 3) << "a line of quantity 0 is left as it was";
    const QString order6 = FormatOrderNumber(order.id);
    EXPECT_EQ(r.notes(order.id),
              (QStringList{
                  "Pedido " + order6 + ": produto B100 retirado do pedido (não está mais no catálogo).",
                  "Pedido " + order6 + ": produto B110 retirado do pedido (sem preço na tabela do cliente).",
                  "Pedido " + order6 + ": produto A500 com quantidade zerada mantido sem recálculo."}));
}

TEST_F(OrderRepricing, AFailureInTheMiddleLeavesTheOrderExactlyAsItWasAndMarksIt)
{
    Order order = OrderFixture::newOrder("12");
    addLine(order, "D100", 2, {10});
    const qint64 b100 = addLine(order, "B100", 3);
    addLine(order, "A100", 12);
    f.db.exec("UPDATE TB_PEDIDO SET ATUALIZACAO = '01/12/2026 08:00:00.000'");
    f.db.exec("UPDATE TB_PRODUTO SET PRECO = PRECO * 2");
    f.db.exec("UPDATE TB_PRODUTO SET PRECO = 0 WHERE CODIGO = 'D100'"); // its line would be deleted
    const QString before = dump(order.id);

    // The second line cannot be written: the first was already repriced.
    f.db.exec(
        QString("CREATE TEMP TRIGGER FAIL_LINE BEFORE UPDATE ON TB_ITENS_PEDIDO WHEN OLD.IDITENSPEDIDO = %1 "
                "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END")
            .arg(b100));
    RepricingOptions options;
    options.lastUpdate = "13/12/2026 06:00:00.000";
    const RepricingResult r = AtualizaItensPedido(f.db, order.id, options);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "disco cheio");
    EXPECT_FALSE(f.db.inTransaction());
    EXPECT_EQ(dump(order.id), before);
    EXPECT_EQ(RepricingFailure(f.db, order.id), QString("disco cheio"));

    // The order window totals whatever the outcome: the price date stays the old one.
    TotalizaOptions totals;
    totals.lastUpdate = "13/12/2026 06:00:00.000";
    TotalizaPedido(f.db, order.id, totals);
    EXPECT_EQ(header(order.id, "ATUALIZACAO").toString(), "01/12/2026 08:00:00.000");

    f.db.exec("DROP TRIGGER FAIL_LINE");
    const RepricingResult again = AtualizaItensPedido(f.db, order.id, options);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_FALSE(RepricingFailure(f.db, order.id));
    EXPECT_EQ(header(order.id, "ATUALIZACAO").toString(), "13/12/2026 06:00:00.000");
    EXPECT_DOUBLE_EQ(lineValue(b100, "VALORNF"), 40);
}

TEST_F(OrderRepricing, AnOrderThatDoesNotExistFailsWithAMessage)
{
    const RepricingResult r = AtualizaItensPedido(f.db, 999);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Pedido não localizado.");
}

TEST_F(OrderRepricing, LineChangesKeepTheHeaderTotalsAndFreight)
{
    f.addFreightCustomer();
    Order order = OrderFixture::newOrder("14");
    addLine(order, "D100", 1);
    EXPECT_DOUBLE_EQ(header(order.id, "VALOR").toDouble(), 100);
    // Below the minimum: freight type FOB, but the order does not use freight yet.
    EXPECT_EQ(header(order.id, "TIPOFRETE").toString(), "FOB");
    EXPECT_DOUBLE_EQ(header(order.id, "VALORFRETE").toDouble(), 0);
    // Once it carries freight ("Usar Frete:"), a line that takes it over the minimum ends it...
    order.freight = 25;
    const qint64 b100 = addLine(order, "B100", 3);
    EXPECT_DOUBLE_EQ(header(order.id, "VALOR").toDouble(), 160);
    EXPECT_DOUBLE_EQ(header(order.id, "VALORFRETE").toDouble(), 0);
    EXPECT_EQ(header(order.id, "TIPOFRETE").toString(), "CIF");
    // ... and removing it brings it back, from the new total.
    ASSERT_FALSE(DeleteOrderLine(f.db, order, f.settings, OrderFixture::today(), b100));
    EXPECT_DOUBLE_EQ(header(order.id, "VALOR").toDouble(), 100);
    EXPECT_DOUBLE_EQ(header(order.id, "VALORFRETE").toDouble(), 25);
    EXPECT_EQ(header(order.id, "TIPOFRETE").toString(), "FOB");
}

} // namespace
