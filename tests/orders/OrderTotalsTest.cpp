/*
 * Tests that TotalizaPedido rebuilds an order's header from its stored lines: it sums values,
 * expenses, taxes, pieces and weight, deletes lines without a unit price, stamps ATUALIZACAO, and
 * writes freight only when asked. The fixture seeds weighted products, three customers and two PR
 * freight rules. Each test creates orders with the MoneyDatabase helpers order() and line(),
 * totals them, then reads TB_PEDIDO back or formats the result with FormatTotalsLabels. Other
 * tests cover freight chosen by the customer's city or state, a recorded repricing failure that
 * keeps the price date, and a database error that rolls every write back.
 */
#include "orders/OrderTotals.h"

#include "MoneyFixture.h"
#include "orders/RepricingFailures.h"

using namespace moneytest;
using namespace orders;

namespace {

// Options that make TotalizaPedido write VALORFRETE and TIPOFRETE. When FreightWriting is not set
// to Write, both columns keep their stored values, as the first test shows.
TotalizaOptions withFreight(bool usaFrete)
{
    TotalizaOptions options;
    options.freightWriting = FreightWriting::Write;
    options.usaFrete = usaFrete;
    return options;
}

class OrderTotalsTest : public MoneyDatabase
{
protected:
    void SetUp() override
    {
        MoneyDatabase::SetUp();
        // The PESO values feed the weight total as QUANTIDADE x PESO: 10 x 0.5 + 10 x 1.25 + 4 x
        // nothing + 2 x 2.0 = 21.5 for the mixed order.
        Insert(db, "TB_PRODUTO", {{"CODIGO", "NF1"}, {"PESO", 0.5}});
        Insert(db, "TB_PRODUTO", {{"CODIGO", "SPLIT"}, {"PESO", 1.25}});
        Insert(db, "TB_PRODUTO", {{"CODIGO", "VALUE"}});
        Insert(db, "TB_PRODUTO", {{"CODIGO", "OS1"}, {"PESO", 2.0}});
        // 000010 lives in the city of carrier 1's rule, 000011 lives in another PR city and so
        // falls to the state-wide rule, and 000012 is in SP, which has no rule at all.
        Insert(db, "TB_CLIENTE", {{"CODIGO", "000010"}, {"ESTADO", "PR"}, {"CODCID", "4106902"}});
        Insert(db, "TB_CLIENTE", {{"CODIGO", "000011"}, {"ESTADO", "PR"}, {"CODCID", "4113700"}});
        Insert(db, "TB_CLIENTE", {{"CODIGO", "000012"}, {"ESTADO", "SP"}, {"CODCID", "3550308"}});
        // The state-wide rule first, so that only the ordering puts the city's own rule first.
        Insert(db, "TB_FRETES",
               {{"TRANSPORTADORA", 2},
                {"UF", "PR"},
                {"CIDADE", "9999999"},
                {"VALORFRETE", 50.0},
                {"VALORMINIMO", 800.0}});
        // The city rule charges 30 when the order is below 500, so a 450 order pays freight and a
        // 600 order does not.
        Insert(db, "TB_FRETES",
               {{"TRANSPORTADORA", 1},
                {"UF", "PR"},
                {"CIDADE", "4106902"},
                {"VALORFRETE", 30.0},
                {"VALORMINIMO", 500.0}});
    }

    // Four lines of the four billing-code kinds and one without a unit price, with values as
    // the calculator would have stored them (worked out by hand below).
    qint64 mixedOrder()
    {
        const qint64 id = order("000010", {{"CODIGOFATURAMENTO", "03070"}});
        // "10000": 10 x 85.5 NF, surcharge 2 % = 1.71 a unit, IPI and ST of the whole line.
        line(id, {{"CODIGOPRODUTO", "NF1"},
                  {"QUANTIDADE", 10.0},
                  {"VALORUNITARIO", 100.0},
                  {"QUANTIDADENF", 10.0},
                  {"VALORNF", 85.5},
                  {"QUANTIDADEOS", 0.0},
                  {"VALOROS", 0.0},
                  {"DESPESANF", 1.71},
                  {"DESPESAOS", 0.0},
                  {"IPI", 87.21},
                  {"ST", 12.34}});
        // "03070": 3 NF and 7 OS at 45.
        line(id, {{"CODIGOPRODUTO", "SPLIT"},
                  {"QUANTIDADE", 10.0},
                  {"VALORUNITARIO", 50.0},
                  {"QUANTIDADENF", 3.0},
                  {"VALORNF", 45.0},
                  {"QUANTIDADEOS", 7.0},
                  {"VALOROS", 45.0},
                  {"DESPESANF", 0.9},
                  {"DESPESAOS", 0.9},
                  {"IPI", 0.0},
                  {"ST", 5.0}});
        // "13070": 4 pieces, 3 NF + 7 OS of a price of 10; the product has no weight.
        line(id, {{"CODIGOPRODUTO", "VALUE"},
                  {"QUANTIDADE", 4.0},
                  {"VALORUNITARIO", 10.0},
                  {"QUANTIDADENF", 4.0},
                  {"VALORNF", 3.0},
                  {"QUANTIDADEOS", 4.0},
                  {"VALOROS", 7.0},
                  {"DESPESANF", 0.06},
                  {"DESPESAOS", 0.14},
                  {"IPI", 1.25},
                  {"ST", QVariant()}});
        // "00000": all OS, NULL taxes.
        line(id, {{"CODIGOPRODUTO", "OS1"},
                  {"QUANTIDADE", 2.0},
                  {"VALORUNITARIO", 20.0},
                  {"QUANTIDADENF", 0.0},
                  {"VALORNF", 0.0},
                  {"QUANTIDADEOS", 2.0},
                  {"VALOROS", 19.9}});
        // No unit price: removed by the totalisation.
        line(id, {{"CODIGOPRODUTO", "NF1"},
                  {"QUANTIDADE", 5.0},
                  {"VALORUNITARIO", 0.0},
                  {"QUANTIDADENF", 5.0},
                  {"VALORNF", 10.0}});
        // A NULL unit price is removed just like a price of 0. That is why six stored lines become
        // four after totalization.
        line(id, {{"CODIGOPRODUTO", "NF1"},
                  {"QUANTIDADE", 5.0},
                  {"VALORUNITARIO", QVariant()},
                  {"QUANTIDADENF", 5.0},
                  {"VALORNF", 10.0}});
        return id;
    }

    // Counts only the given order's lines, so the tests can tell a removal in one order apart from
    // the lines of another.
    int lineCount(qint64 id)
    {
        return db.scalar("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}}).toInt();
    }
};

TEST_F(OrderTotalsTest, SumsTheStoredLinesOfEveryBillingKindIntoTheHeader)
{
    const qint64 id = mixedOrder();
    // A second order that is never totalled, to show that TotalizaPedido touches only the order it
    // is given.
    const qint64 other = order("000010");
    line(other, {{"CODIGOPRODUTO", "NF1"},
                 {"QUANTIDADE", 1.0},
                 {"VALORUNITARIO", 7.0},
                 {"QUANTIDADENF", 1.0},
                 {"VALORNF", 7.0}});

    const OrderTotals t = TotalizaPedido(db, id, {.lastUpdate = "12/12/2026 10:00:00.000"});

    // 10 x 85.5 + (3 + 7) x 45 + 4 x 3 + 4 x 7 + 2 x 19.9 = 855 + 450 + 40 + 39.8
    EXPECT_NEAR(t.total, 1384.8, 1e-9);
    // 10 x 1.71 + 10 x 0.9 + 4 x 0.06 + 4 x 0.14 = 17.1 + 9 + 0.8
    EXPECT_NEAR(t.despesas, 26.9, 1e-9);
    // IPI and ST are summed as stored per line, not multiplied by quantity, and a NULL counts as
    // 0: 87.21 + 0 + 1.25 = 88.46 and 12.34 + 5 + NULL = 17.34.
    EXPECT_NEAR(t.ipi, 88.46, 1e-9);
    EXPECT_NEAR(t.st, 17.34, 1e-9);
    // The count excludes the two priceless lines. Pieces sum QUANTIDADE, not the NF and OS
    // quantities: 10 + 10 + 4 + 2 = 26.
    EXPECT_EQ(t.itens, 4);
    EXPECT_DOUBLE_EQ(t.pecas, 26);
    EXPECT_NEAR(t.peso, 5 + 12.5 + 0 + 4, 1e-9);
    // Gross 1000 + 500 + 40 + 40 against 1384.8 net.
    EXPECT_NEAR(t.descontos(), 195.2, 1e-9);
    // Both priceless lines were deleted from this order, while the other order keeps its single
    // line.
    EXPECT_EQ(lineCount(id), 4);
    EXPECT_EQ(lineCount(other), 1);

    EXPECT_NEAR(header(id, "VALOR").toDouble(), 1384.8, 1e-9);
    EXPECT_NEAR(header(id, "DESPESAS").toDouble(), 26.9, 1e-9);
    EXPECT_EQ(header(id, "ATUALIZACAO").toString(), "12/12/2026 10:00:00.000");
    // The freight was not asked for: it stays as stored, and so does the other order.
    EXPECT_DOUBLE_EQ(header(id, "VALORFRETE").toDouble(), 0);
    EXPECT_EQ(header(id, "TIPOFRETE").toString(), "FOB");
    EXPECT_DOUBLE_EQ(header(other, "VALOR").toDouble(), 0);

    // 1384.80 + 0 freight + 26.90; with taxes + 88.46 + 17.34.
    const TotalsLabels labels = FormatTotalsLabels(t);
    EXPECT_EQ(labels.total, "Total do Pedido: R$ 1.411,70");
    EXPECT_EQ(labels.comImposto, "Total do Pedido C/ Imposto: R$ 1.517,50");
    EXPECT_EQ(labels.itens, "4 Itens / 26 Peças");
    // The weight label uses three decimals and the same comma decimal separator as the money
    // labels.
    EXPECT_EQ(labels.peso, "Peso Total: 21,500 KG");

    // The header read back equals the sum of what is stored.
    const OrderTotals again = ReadOrderTotals(db, id);
    // ReadOrderTotals takes the header as just written, so it must agree with the sums above.
    EXPECT_DOUBLE_EQ(again.total, header(id, "VALOR").toDouble());
}

// The item text uses the singular for one item and one piece. A quantity of 0.5 still shows as 1
// Peça, and a piece count of 1512 is printed without a thousands separator.
TEST_F(OrderTotalsTest, ItemsAndPiecesTexts)
{
    struct Case
    {
        QList<double> quantities;
        const char* itens;
    };
    const Case cases[] = {
        {{1}, "1 Item / 1 Peça"},
        {{1, 1}, "2 Itens / 2 Peças"},
        {{0.5}, "1 Item / 1 Peça"},
        {{1500, 12}, "2 Itens / 1512 Peças"},
    };
    for (const Case& c : cases) {
        const qint64 id = order("000010");
        for (double q : c.quantities)
            line(id, {{"CODIGOPRODUTO", "NF1"},
                      {"QUANTIDADE", q},
                      {"VALORUNITARIO", 1.0},
                      {"QUANTIDADENF", q},
                      {"VALORNF", 1.0}});
        // A fresh order per case keeps earlier cases' lines out of the counts.
        EXPECT_EQ(FormatTotalsLabels(TotalizaPedido(db, id, {})).itens, c.itens);
    }
}

TEST_F(OrderTotalsTest, AnOrderWithoutLinesTotalsZeroAndShowsTheCaptionsOnly)
{
    // The header starts non-zero and its only line has no price. Totalization must both delete the
    // line and reset VALOR and DESPESAS to 0, not merely skip the work.
    const qint64 id = order("000010", {{"VALOR", 99.0}, {"DESPESAS", 3.0}});
    line(id, {{"CODIGOPRODUTO", "NF1"},
              {"QUANTIDADE", 1.0},
              {"VALORUNITARIO", 0.0},
              {"QUANTIDADENF", 1.0},
              {"VALORNF", 99.0}});
    const OrderTotals t = TotalizaPedido(db, id, {});
    EXPECT_EQ(t.itens, 0);
    EXPECT_DOUBLE_EQ(header(id, "VALOR").toDouble(), 0);
    EXPECT_DOUBLE_EQ(header(id, "DESPESAS").toDouble(), 0);
    const TotalsLabels labels = FormatTotalsLabels(t);
    // With nothing to total, the money labels keep their caption and currency sign with no amount,
    // and the item and weight labels are empty.
    EXPECT_EQ(labels.total, "Total do Pedido: R$");
    EXPECT_EQ(labels.comImposto, "Total do Pedido C/ Imposto: R$");
    EXPECT_EQ(labels.itens, "");
    EXPECT_EQ(labels.peso, "");
}

TEST_F(OrderTotalsTest, FreightOfTheCustomersCityOrStateAgainstTheNewOrderValue)
{
    struct Case
    {
        const char* customer;
        double unitValue; // one line of one piece
        bool usaFrete;
        bool hasRule;
        double freight;
        const char* tipo;
        const char* total;
    };
    const Case cases[] = {
        // Own city's rule (freight 30 below 500) wins over the state's (50 below 800).
        {"000010", 450, true, true, 30, "FOB", "Total do Pedido: R$ 480,00"},
        {"000010", 600, true, true, 0, "CIF", "Total do Pedido: R$ 600,00"},
        // "Usar Frete:" unticked: the rule still decides the type, the order carries no freight.
        {"000010", 450, false, true, 0, "FOB", "Total do Pedido: R$ 450,00"},
        // Another city of the state: the state-wide rule.
        {"000011", 600, true, true, 50, "FOB", "Total do Pedido: R$ 650,00"},
        {"000011", 800, true, true, 0, "CIF", "Total do Pedido: R$ 800,00"},
        // No rule for the state, and a customer not yet registered: no freight, type kept.
        {"000012", 100, true, false, 0, "FOB", "Total do Pedido: R$ 100,00"},
        {"0", 100, true, false, 0, "FOB", "Total do Pedido: R$ 100,00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.customer) + " " + std::to_string(c.unitValue));
        // VALORFRETE starts at 99 so each case proves the stored freight is overwritten, including
        // with 0 when there is no rule or freight is not used.
        const qint64 id = order(c.customer, {{"VALORFRETE", 99.0}});
        line(id, {{"CODIGOPRODUTO", "NF1"},
                  {"QUANTIDADE", 1.0},
                  {"VALORUNITARIO", c.unitValue},
                  {"QUANTIDADENF", 1.0},
                  {"VALORNF", c.unitValue}});
        const OrderTotals t = TotalizaPedido(db, id, withFreight(c.usaFrete));
        EXPECT_EQ(t.freight.hasRule, c.hasRule);
        EXPECT_DOUBLE_EQ(t.frete, c.freight);
        EXPECT_DOUBLE_EQ(header(id, "VALORFRETE").toDouble(), c.freight);
        EXPECT_EQ(header(id, "TIPOFRETE").toString(), c.tipo);
        // The total label adds the freight to the lines: 450 + 30 = 480 for the city rule, 600 +
        // 50 = 650 for the state rule.
        EXPECT_EQ(FormatTotalsLabels(t).total, c.total);
        // The rule seen alone, from the stored VALOR, agrees.
        const FreightDecision d = RecalcularFrete(db, id);
        EXPECT_EQ(d.hasRule, c.hasRule);
        if (c.hasRule) {
            EXPECT_EQ(d.tipoFrete, c.tipo);
        }
    }
}

TEST_F(OrderTotalsTest, FreightComesFromTheNewLinesNotFromThePreviousTotal)
{
    // The header still holds the total of before (600, no freight) when a line is removed.
    const qint64 id = order("000010", {{"VALOR", 600.0}});
    line(id, {{"CODIGOPRODUTO", "NF1"},
              {"QUANTIDADE", 1.0},
              {"VALORUNITARIO", 450.0},
              {"QUANTIDADENF", 1.0},
              {"VALORNF", 450.0}});
    // The lines total 450, which is below the city minimum of 500, so freight is 30. Taking the
    // stale 600 instead would have given no freight.
    const OrderTotals t = TotalizaPedido(db, id, withFreight(true));
    EXPECT_DOUBLE_EQ(t.frete, 30);
    EXPECT_DOUBLE_EQ(header(id, "VALORFRETE").toDouble(), 30);
}

TEST_F(OrderTotalsTest, AFailedRepricingKeepsThePriceDate)
{
    const qint64 id = order("000010", {{"ATUALIZACAO", "01/12/2026 08:00:00.000"}});
    line(id, {{"CODIGOPRODUTO", "NF1"},
              {"QUANTIDADE", 2.0},
              {"VALORUNITARIO", 5.0},
              {"QUANTIDADENF", 2.0},
              {"VALORNF", 5.0}});
    // While a failure is recorded, the totals are still rewritten (2 x 5 = 10) but ATUALIZACAO is
    // left alone. Clearing the failure lets the next run stamp the new date.
    MarkRepricingFailed(db, id, "disco cheio");
    TotalizaPedido(db, id, {.lastUpdate = "12/12/2026 10:00:00.000"});
    EXPECT_EQ(header(id, "ATUALIZACAO").toString(), "01/12/2026 08:00:00.000");
    EXPECT_DOUBLE_EQ(header(id, "VALOR").toDouble(), 10);

    ClearRepricingFailure(db, id);
    TotalizaPedido(db, id, {.lastUpdate = "12/12/2026 10:00:00.000"});
    EXPECT_EQ(header(id, "ATUALIZACAO").toString(), "12/12/2026 10:00:00.000");
}

TEST_F(OrderTotalsTest, ADatabaseErrorLeavesLinesAndTotalsAsTheyWere)
{
    const qint64 id = mixedOrder();
    // Marker values that a rolled-back run must leave in place.
    db.run("UPDATE TB_PEDIDO SET VALOR = 1, DESPESAS = 2 WHERE IDPEDIDO = :ID", {{":ID", id}});
    db.exec("CREATE TEMP TRIGGER REFUSE_FREIGHT BEFORE UPDATE OF VALORFRETE ON TB_PEDIDO "
            "BEGIN SELECT RAISE(ABORT, 'gravação recusada'); END");
    // The trigger aborts only the freight write, which comes after lines are deleted and totals
    // computed. The checks that follow show the whole run is undone: no open transaction, six
    // lines and the marker header.
    EXPECT_THROW(TotalizaPedido(db, id, withFreight(true)), store::DbError);
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(lineCount(id), 6);
    EXPECT_DOUBLE_EQ(header(id, "VALOR").toDouble(), 1);
    EXPECT_DOUBLE_EQ(header(id, "DESPESAS").toDouble(), 2);
}

} // namespace
