// The order's lines and sums kept current line by line must store and show exactly what reading
// all the lines and summing them from the table does.
#include "OrderFixture.h"
#include "orders/OrderEntry.h"
#include "orders/OrderStore.h"
#include "orders/OrderTotals.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

struct Step
{
    const char* code;
    double quantity; // 0 deletes the product's line
    SevenDiscounts discounts;
};

// The same order typed twice: through an OrderEntry, which keeps its lines, and through the plain
// calls with a full reload and total after each change, as the window did before.
class OrderLineBookTest : public ::testing::Test
{
protected:
    OrderLineBookTest()
    {
        kept.order() = OrderFixture::newOrder("12");
        reloaded = OrderFixture::newOrder("12");
    }

    qint64 lineOf(OrderFixture& fixture, qint64 orderId, const char* code)
    {
        return fixture.db
            .scalar(
                "SELECT IDITENSPEDIDO FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = :CODIGO",
                {{":ID", orderId}, {":CODIGO", QString::fromLatin1(code)}})
            .toLongLong();
    }

    void applyKept(const Step& step)
    {
        if (step.quantity == 0) {
            ASSERT_FALSE(kept.deleteLine(lineOf(a, kept.order().id, step.code), OrderFixture::today()));
        } else {
            kept.findProducts(kept.customer(), QString::fromLatin1(step.code), CodeMatch::Whole);
            ASSERT_TRUE(kept.product()) << step.code;
            const LineSaveResult saved =
                kept.saveLine(PricingContextFor(a.db, kept.order(), kept.customer(), a.settings),
                              {step.quantity, step.discounts}, OrderFixture::today());
            ASSERT_FALSE(saved.refusal) << saved.refusal->message.toStdString();
        }
        const TotalsRun run = kept.totalise(false);
        ASSERT_TRUE(run.ran) << run.error.toStdString();
    }

    void applyReloaded(const Step& step)
    {
        if (step.quantity == 0) {
            ASSERT_FALSE(DeleteOrderLine(b.db, reloaded, b.settings, OrderFixture::today(),
                                         lineOf(b, reloaded.id, step.code)));
        } else {
            const CustomerProfile customer = LoadOrderCustomer(b.db, reloaded, b.settings);
            const store::ProductRows rows =
                FindOrderProducts(b.db, customer, QString::fromLatin1(step.code), CodeMatch::Whole, {});
            ASSERT_EQ(rows.size(), 1) << step.code;
            const LineSaveResult saved = SaveOrderLine(
                b.db, reloaded, b.settings, OrderFixture::today(), store::TypedRowView(rows, 0),
                PricingContextFor(b.db, reloaded, customer, b.settings), {step.quantity, step.discounts});
            ASSERT_FALSE(saved.refusal) << saved.refusal->message.toStdString();
        }
        TotalizaOptions options;
        options.lastUpdate = b.settings.lastUpdate;
        options.freightWriting = FreightWriting::Write;
        TotalizaPedido(b.db, reloaded.id, options);
    }

    static QList<QVariantList> Rows(OrderFixture& fixture, const char* sql)
    {
        return fixture.db.select(QString::fromLatin1(sql)).rows;
    }

    OrderFixture a, b;
    OrderEntry kept{a.db, a.settings, {}};
    Order reloaded;
};

TEST_F(OrderLineBookTest, AddsEditsAndDeletesStoreAndShowWhatAFullReloadDoes)
{
    // Fractional quantities and discounts (within A100's maxima), a packaging, a promotion, a
    // negotiated price and a customer code: sums whose order of addition shows in the last bits.
    const std::vector<Step> steps{
        {"A100", 13, {3.3, 1.1}}, {"A500", 1.5, {}}, {"A200", 7, {}},    {"B110", 3, {}},
        {"A100", 25, {7.77}},     {"A200", 0, {}},   {"D100", 1, {}},    {"A200", 4, {}},
        {"A500", 3.5, {}},        {"A100", 0, {}},   {"B100", 9.99, {}}, {"B110", 0, {}},
        {"A100", 1, {9.9, 4.9}},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i << " " << steps[i].code);
        ASSERT_NO_FATAL_FAILURE(applyKept(steps[i]));
        ASSERT_NO_FATAL_FAILURE(applyReloaded(steps[i]));
        ASSERT_EQ(kept.order().id, reloaded.id);

        // What is stored: the header and every line, column by column.
        EXPECT_EQ(Rows(a, "SELECT * FROM TB_PEDIDO ORDER BY IDPEDIDO"),
                  Rows(b, "SELECT * FROM TB_PEDIDO ORDER BY IDPEDIDO"));
        EXPECT_EQ(Rows(a, "SELECT * FROM TB_ITENS_PEDIDO ORDER BY IDITENSPEDIDO"),
                  Rows(b, "SELECT * FROM TB_ITENS_PEDIDO ORDER BY IDITENSPEDIDO"));

        // What the window shows: the lines and the sums, to the last bit.
        const CustomerProfile customer = kept.customer();
        const std::vector<OrderLineRow> full =
            LoadOrderLines(a.db, reloaded.id, customer, reloaded.applyPromotion);
        EXPECT_TRUE(kept.lines(customer) == full);
        const OrderTotals sums = kept.lineTotals(customer);
        const OrderTotals read = ReadOrderTotals(a.db, reloaded.id);
        EXPECT_EQ(sums.itens, read.itens);
        EXPECT_EQ(sums.total, read.total);
        EXPECT_EQ(sums.pecas, read.pecas);
        EXPECT_EQ(sums.peso, read.peso);
        EXPECT_EQ(sums.despesas, read.despesas);
        EXPECT_EQ(sums.ipi, read.ipi);
        EXPECT_EQ(sums.st, read.st);
        EXPECT_EQ(sums.bruto, read.bruto);
    }
    EXPECT_GT(a.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO"), 3);
}

// A line changed behind the entry's back, through its connection or another one, is read again.
TEST_F(OrderLineBookTest, LinesChangedElsewhereAreReadAgain)
{
    ASSERT_NO_FATAL_FAILURE(applyKept({"A100", 2, {}}));
    ASSERT_NO_FATAL_FAILURE(applyKept({"A500", 1, {}}));
    const CustomerProfile customer = kept.customer();
    ASSERT_EQ(kept.lines(customer).size(), 2u);

    a.db.run("UPDATE TB_ITENS_PEDIDO SET QUANTIDADE = 77 WHERE CODIGOPRODUTO = 'A100'");
    ASSERT_EQ(kept.lines(customer).size(), 2u);
    EXPECT_EQ(kept.lines(customer)[0].quantity, 77);
    EXPECT_EQ(kept.lineTotals(customer).pecas, 78);

    store::Database other = store::Database::open(a.path());
    other.run("DELETE FROM TB_ITENS_PEDIDO WHERE CODIGOPRODUTO = 'A500'");
    ASSERT_EQ(kept.lines(customer).size(), 1u);
    EXPECT_EQ(kept.lineTotals(customer).pecas, 77);
    EXPECT_EQ(kept.lines(customer),
              LoadOrderLines(a.db, kept.order().id, customer, kept.order().applyPromotion));
}

} // namespace
