#include "orders/OrderEntry.h"

#include "OrderFixture.h"
#include "orders/OrderStore.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

class OrderEntryTest : public ::testing::Test
{
protected:
    OrderEntryTest()
    {
        // Out of line, no stock, no packaging.
        f.insert("TB_PRODUTO", {{"CODIGO", "F100"},
                                {"DESCRICAO", "RETENTOR"},
                                {"PRECO", 6.0},
                                {"EMBALAGEM", 0.0},
                                {"ESTOQUE", 0.0},
                                {"LIBERADO", "S"},
                                {"STATUS_PRODUTO", "F"},
                                {"UNIDADE", "PC"}});
        entry.order() = OrderFixture::newOrder("12");
    }
    // Looks a code up for the entry's customer and says what was loaded.
    QString load(OrderEntry& e, const QString& typed, CodeMatch match = CodeMatch::Contains)
    {
        e.findProducts(e.customer(), typed, match);
        return e.product() ? e.product()->text("CODIGO").trimmed() : QString();
    }
    // The entry's order stored with a line of `code`.
    void storeLine(const QString& code, double quantity)
    {
        load(entry, code, CodeMatch::Whole);
        const LineSaveResult saved =
            entry.saveLine(PricingContextFor(f.db, entry.order(), entry.customer(), f.settings), {quantity},
                           OrderFixture::today());
        ASSERT_FALSE(saved.refusal) << saved.refusal->message.toStdString();
    }

    OrderFixture f;
    OrderEntry entry{f.db, f.settings, {}};
};

// What a typed code loads and whether the product may be sold, with the window's messages.
TEST_F(OrderEntryTest, TypedCodesAreFoundAndJudged)
{
    struct Case
    {
        const char* typed;
        CodeMatch match;
        ProductMatch found;
        const char* loaded;  // the product loaded, "" for none
        const char* refusal; // "" when it may be sold
        MessageKind kind;
        const char* notice;
    };
    const Case cases[] = {
        {"A100", CodeMatch::Contains, ProductMatch::One, "A100", "", MessageKind::Error, ""},
        {"a100", CodeMatch::Contains, ProductMatch::One, "A100", "", MessageKind::Error, ""},
        // A part shared by two codes, neither typed whole: the user chooses.
        {"B1", CodeMatch::Contains, ProductMatch::Several, "", "Produto não localizado.", MessageKind::Error,
         ""},
        // A code that is another's beginning is taken whole.
        {"B100", CodeMatch::Contains, ProductMatch::One, "B100", "", MessageKind::Error, ""},
        // The customer's own code, punctuation ignored.
        {"XY771", CodeMatch::Contains, ProductMatch::One, "B110", "", MessageKind::Error, ""},
        // Wildcards are plain characters.
        {"%", CodeMatch::Contains, ProductMatch::One, "C%1", "", MessageKind::Error, ""},
        {"B1", CodeMatch::Whole, ProductMatch::None, "", "Produto não localizado.", MessageKind::Error, ""},
        {"Z9", CodeMatch::Contains, ProductMatch::None, "", "Produto não localizado.", MessageKind::Error,
         ""},
        {"A300", CodeMatch::Contains, ProductMatch::One, "A300",
         "Produto não liberado para venda.\nCORREIA DENTADA", MessageKind::Information, ""},
        {"A300", CodeMatch::Whole, ProductMatch::One, "A300",
         "Produto não liberado para venda.\nCORREIA DENTADA", MessageKind::Information, ""},
        {"F100", CodeMatch::Whole, ProductMatch::One, "F100", "", MessageKind::Error,
         "Produto fora de linha."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(entry.findProducts(entry.customer(), c.typed, c.match), c.found);
        EXPECT_EQ(entry.product() ? entry.product()->text("CODIGO").trimmed() : QString(), c.loaded);
        const std::optional<Refusal> refused = entry.productRefusal();
        EXPECT_EQ(refused ? refused->message : QString(), QString::fromUtf8(c.refusal));
        if (refused) {
            EXPECT_EQ(refused->kind, c.kind);
            EXPECT_EQ(refused->field, OrderField::ProductCode);
        }
        EXPECT_EQ(entry.productNotice().value_or(QString()), QString::fromUtf8(c.notice));
    }

    // One of several chosen; a choice out of the list loads nothing.
    ASSERT_EQ(entry.findProducts(entry.customer(), "B1", CodeMatch::Contains), ProductMatch::Several);
    ASSERT_EQ(entry.products().size(), 2);
    entry.chooseProduct(1);
    EXPECT_EQ(entry.product()->text("CODIGO"), "B110");
    EXPECT_FALSE(entry.productRefusal());
    entry.chooseProduct(2);
    EXPECT_EQ(entry.product(), nullptr);
    EXPECT_EQ(entry.productRow(), -1);
}

TEST_F(OrderEntryTest, StockIsMarkedWhenEmptyOrNotReleased)
{
    const std::pair<const char*, bool> cases[] = {
        {"A100", false}, {"F100", true}, {"A300", true}, {"Z9", false}};
    for (const auto& [code, marked] : cases) {
        load(entry, code, CodeMatch::Whole);
        EXPECT_EQ(entry.stockWarning(), marked) << code;
    }
}

// The line a product starts with: quantity and number from the order's line of it, else the
// packaging and the next number; discounts by mode, none for a blocked promotion.
TEST_F(OrderEntryTest, ALoadedProductStartsItsLine)
{
    storeLine("A100", 30); // 36 after the package of 12
    storeLine("B100", 1);
    ASSERT_TRUE(entry.order().isStored());
    const std::vector<OrderLineRow> lines = LoadOrderLines(f.db, entry.order().id, entry.customer(), false);
    ASSERT_EQ(lines.size(), 2u);

    struct Case
    {
        const char* code;
        bool applyPromotion;
        bool maximum;
        double quantity;
        bool oneUnit;
        int itemNumber;
        SevenDiscounts discounts;
        bool blocked;
        bool promotionPrice;
    };
    const Case cases[] = {
        {"A100", false, false, 36, false, 1, {10, 5}, false, false}, // the order's line
        {"D100", false, false, 1, false, 3, {}, false, false},       // package 1, the next number
        {"F100", false, false, 1, true, 3, {}, false, false},        // no package: one unit
        {"A200", false, false, 1, false, 3, {5}, false, false},
        {"A200", false, true, 1, false, 3, {20}, false, false}, // maximum discounts
        {"A200", true, false, 1, false, 3, {}, true, true},     // promoted: no discounts
        {"A200", true, true, 1, false, 3, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + (c.applyPromotion ? " promotion" : "") +
                     (c.maximum ? " maximum" : ""));
        if (entry.maximumDiscounts() != c.maximum)
            entry.toggleMaximumDiscounts();
        ASSERT_EQ(load(entry, c.code, CodeMatch::Whole), c.code);
        const LineDefaults d = entry.lineDefaults(lines, c.applyPromotion);
        EXPECT_EQ(d.quantity, c.quantity);
        EXPECT_EQ(d.oneUnit, c.oneUnit);
        EXPECT_EQ(d.itemNumber, c.itemNumber);
        EXPECT_EQ(d.discounts, c.discounts);
        EXPECT_EQ(d.discountsBlocked, c.blocked);
        EXPECT_EQ(d.promotionPrice, c.promotionPrice);
    }

    // A company that gives discounts on promotions keeps them.
    OrderSettings giving = f.settings;
    giving.descontoPromocao = true;
    OrderEntry generous(f.db, giving, {});
    generous.order() = entry.order();
    load(generous, "A200", CodeMatch::Whole);
    const LineDefaults d = generous.lineDefaults(lines, true);
    EXPECT_FALSE(d.discountsBlocked);
    EXPECT_TRUE(d.promotionPrice);
    EXPECT_EQ(d.discounts, (SevenDiscounts{5}));
}

TEST_F(OrderEntryTest, TypedQuantitiesFollowThePackageUpToTheMaximum)
{
    struct Case
    {
        const char* code; // "" for no product loaded
        double typed;
        double quantity;
        const char* refusal;
        const char* notice;
    };
    const Case cases[] = {
        {"A100", 20, 24, "",
         "Quantidade alterada de 20,00 para 24,00 devido ao múltiplo de venda ser 12,00 "},
        {"A100", 24, 24, "", ""},
        {"A100", 0, 0, "", ""}, // refused when the line is saved
        {"A100", 99999, 99996, "",
         "Quantidade alterada de 99.999,00 para 99.996,00 devido ao múltiplo de venda ser 12,00 "},
        {"A100", 200000, 200004, "Quantidade 200.004,00 maior que o máximo permitido (99.999,99).", ""},
        {"D100", 112.53, 113, "",
         "Quantidade alterada de 112,53 para 113,00 devido ao múltiplo de venda ser 1,00 "},
        {"D100", 100000, 100000, "Quantidade 100.000,00 maior que o máximo permitido (99.999,99).", ""},
        {"F100", 7.5, 7.5, "", ""},
        {"", 7.5, 7.5, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.typed));
        if (*c.code)
            ASSERT_EQ(load(entry, c.code, CodeMatch::Whole), c.code);
        else
            entry.clearProduct();
        const QuantityCheck check = entry.checkQuantity(c.typed);
        EXPECT_DOUBLE_EQ(check.quantity, c.quantity);
        EXPECT_EQ(check.refusal ? check.refusal->message : QString(), QString::fromUtf8(c.refusal));
        if (check.refusal) {
            EXPECT_EQ(check.refusal->field, OrderField::Quantity);
        }
        EXPECT_EQ(check.notice, QString::fromUtf8(c.notice));
    }
}

TEST_F(OrderEntryTest, TypedDiscountsAndBillingCodesAreChecked)
{
    load(entry, "A100"); // maxima 10 + 5
    const std::pair<SevenDiscounts, bool> discounts[] = {
        {{10, 5}, true}, {{}, true}, {{15}, false}, {{10, 5, 1}, false}, {{10, 6}, false}};
    for (const auto& [typed, taken] : discounts) {
        const std::optional<Refusal> refused = entry.checkDiscounts(typed);
        EXPECT_EQ(!refused, taken) << typed[0] << "+" << typed[1] << "+" << typed[2];
        if (refused) {
            EXPECT_EQ(refused->message, "Desconto maior que o permitido.");
            EXPECT_EQ(refused->field, OrderField::Discount);
        }
    }
    entry.clearProduct();
    EXPECT_FALSE(entry.checkDiscounts({50})); // nothing to judge against

    const std::pair<const char*, const char*> texts[] = {
        {"10", "10,0000"}, {"", "0,0000"}, {"-2,5", "-2,5000"}, {"abc", nullptr}};
    for (const auto& [typed, shown] : texts) {
        const DiscountText d = CheckDiscountText(typed);
        if (shown) {
            EXPECT_FALSE(d.refusal) << typed;
            EXPECT_EQ(d.text, shown);
        } else {
            ASSERT_TRUE(d.refusal) << typed;
            EXPECT_EQ(d.refusal->message, "Valor digitado inválido.");
        }
    }

    EXPECT_FALSE(CheckBillingCode("10000"));
    EXPECT_FALSE(CheckBillingCode(" 03070 "));
    const std::optional<Refusal> refused = CheckBillingCode("05051");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Codigo de faturamento inválido.");
    EXPECT_EQ(refused->field, OrderField::BillingCode);
}

// The header's freight is the offered one while taken; unticking and ticking again gets it back.
TEST_F(OrderEntryTest, TheFreightTakenIsTheOneOffered)
{
    entry.setOfferedFreight(37.5);
    entry.useFreight(true);
    EXPECT_EQ(entry.order().freight, 37.5);
    entry.useFreight(false);
    EXPECT_EQ(entry.order().freight, 0);
    EXPECT_EQ(entry.offeredFreight(), 37.5);
    entry.useFreight(true);
    EXPECT_EQ(entry.order().freight, 37.5);
    entry.setOfferedFreight(0);
    entry.useFreight(true);
    EXPECT_EQ(entry.order().freight, 0);
}

// Two orders entered at once (the embedded window and one opened over the history) each keep
// their own product.
TEST_F(OrderEntryTest, EachEntryKeepsItsOwnProduct)
{
    OrderEntry other(f.db, f.settings, {});
    other.order() = OrderFixture::newOrder("13");
    ASSERT_EQ(load(entry, "A100"), "A100");
    ASSERT_EQ(load(other, "D100"), "D100");
    EXPECT_EQ(entry.product()->text("CODIGO"), "A100");
    EXPECT_EQ(entry.product()->text("DESCRICAO"), "FILTRO DE OLEO");
    EXPECT_EQ(other.product()->text("CODIGO"), "D100");
    other.clearProduct();
    EXPECT_NE(entry.product(), nullptr);
}

TEST_F(OrderEntryTest, SavingWithoutAProductIsRefused)
{
    const LineSaveResult nothing = entry.saveLine(
        PricingContextFor(f.db, entry.order(), entry.customer(), f.settings), {1}, OrderFixture::today());
    ASSERT_TRUE(nothing.refusal);
    EXPECT_EQ(nothing.refusal->message, "Código de produto inválido.");
    EXPECT_FALSE(entry.order().isStored());

    storeLine("A100", 20);
    EXPECT_EQ(
        f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", entry.order().id}}), 1);
    EXPECT_EQ(f.db.scalar("SELECT QUANTIDADE FROM TB_ITENS_PEDIDO").toDouble(), 24);
}

// What is typed for the installments becomes the header's condition; a cash order takes its term.
TEST_F(OrderEntryTest, TypedInstallmentsBecomeTheCondition)
{
    const QString longCondition = "001/002/003/004/005/006/007/008/009/010/011/012/013/014/015/016/017/018/"
                                  "019/020/021";
    const QStringList days{"30", "60", "90"};
    struct Case
    {
        QString stored;
        bool cash;
        const char* cashTerm;
        int count;
        bool touched;
        QString expected;
    };
    const Case cases[] = {
        {"030/060", true, "A VISTA 3%", 3, true, "A VISTA 3%"},
        {"030/060", true, "", 3, false, ""}, // cash without a choice
        {"", false, "", 2, true, "030/060"},
        {"", false, "", 0, true, "030"},                     // at least one installment
        {"", false, "", 25, true, "030/060/090"},            // as many as typed
        {"", false, "", 3, false, "030/060/090"},            // an order without one takes the typed days
        {longCondition, false, "", 3, false, longCondition}, // kept until the days are touched
        {longCondition, false, "", 3, true, "030/060/090"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString() + " " + std::to_string(c.count));
        entry.order().paymentCondition = c.stored;
        entry.collectPaymentCondition(c.cash, c.cashTerm, days, c.count, c.touched);
        EXPECT_EQ(entry.order().paymentCondition, c.expected);
    }
}

// A stored open order is priced again when its customer really changes and state discounts are in use.
TEST_F(OrderEntryTest, ACustomerChangeRepricesWithStateDiscounts)
{
    OrderSettings withState = f.settings;
    withState.usaAdicionalEstado = true;
    OrderEntry e(f.db, withState, {});
    e.order() = OrderFixture::newOrder("12");
    EXPECT_FALSE(e.repricesForCustomer("13", false)); // not stored yet
    ASSERT_FALSE(SaveOrder(f.db, e.order(), withState, OrderFixture::today()));

    struct Case
    {
        const char* before;
        const char* now;
        bool dataChanged;
        bool reprices;
    };
    const Case cases[] = {
        {"13", "12", false, true},
        {"000012", "12", false, false}, // the same customer written twice
        {"12", "12", true, true},       // the new customer's data confirmed again
        {"12", "", false, false},       // no customer
    };
    for (const Case& c : cases) {
        e.order().customerCode = c.now;
        EXPECT_EQ(e.repricesForCustomer(c.before, c.dataChanged), c.reprices) << c.before << " -> " << c.now;
    }
    e.order().customerCode = "12";
    EXPECT_FALSE(entry.repricesForCustomer("13", false)); // without state discounts
    e.order().status = "Transmitido";
    EXPECT_FALSE(e.repricesForCustomer("13", false));
}

// Totalling the entered order writes the freight of its rule when taken and keeps the offer.
TEST_F(OrderEntryTest, TotallingFollowsTheFreightRule)
{
    f.addFreightCustomer();
    entry.order() = OrderFixture::newOrder("14");
    EXPECT_FALSE(entry.totalise(true).ran); // nothing stored yet
    storeLine("D100", 1);

    TotalsRun run = entry.totalise(false);
    ASSERT_TRUE(run.ran) << run.error.toStdString();
    EXPECT_TRUE(run.freight.hasRule);
    EXPECT_EQ(entry.offeredFreight(), 25);
    EXPECT_EQ(entry.order().freight, 0);
    EXPECT_EQ(entry.order().freightType, "FOB");
    EXPECT_EQ(entry.order().value, 100);

    run = entry.totalise(true);
    EXPECT_EQ(entry.order().freight, 25);
    EXPECT_EQ(
        f.db.scalar("SELECT VALORFRETE FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", entry.order().id}})
            .toDouble(),
        25);

    // Over the minimum the rule charges nothing.
    storeLine("B100", 3);
    run = entry.totalise(true);
    EXPECT_EQ(entry.order().value, 160);
    EXPECT_EQ(entry.offeredFreight(), 0);
    EXPECT_EQ(entry.order().freight, 0);
    EXPECT_EQ(entry.order().freightType, "CIF");

    // A totalisation that cannot write says why and leaves the header as it was.
    f.db.exec("CREATE TRIGGER TOTAIS_FALHAM BEFORE UPDATE OF VALOR ON TB_PEDIDO "
              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    f.db.run("UPDATE TB_ITENS_PEDIDO SET QUANTIDADE = 5 WHERE CODIGOPRODUTO = 'D100'");
    run = entry.totalise(true);
    EXPECT_FALSE(run.ran);
    EXPECT_TRUE(run.error.startsWith("Erro ao totalizar o pedido: ")) << run.error.toStdString();
    EXPECT_EQ(entry.order().value, 160);
}

// A stored order loads as it is; an open one is priced again unless it is held for an answer.
TEST_F(OrderEntryTest, StoredOrdersLoadWithWhatTheyNeed)
{
    storeLine("B100", 1);
    const qint64 id = entry.order().id;
    struct Case
    {
        const char* status;
        const char* pending; // ENVIO_PENDENTE
        bool held;
        bool reprice;
    };
    const Case cases[] = {
        {"Aberto", "N", false, true},
        {"Aberto", "S", true, false},
        {"Cancelado", "N", false, false},
        {"Transmitido", "S", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + " " + c.pending);
        f.db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = :S, ENVIO_PENDENTE = :P WHERE IDPEDIDO = :ID",
                 {{":S", c.status}, {":P", c.pending}, {":ID", id}});
        OrderEntry other(f.db, f.settings, {});
        const std::optional<LoadedOrder> loaded = other.load(id);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(other.order().id, id);
        EXPECT_EQ(other.order().status, c.status);
        EXPECT_EQ(loaded->held, c.held);
        EXPECT_EQ(loaded->reprice, c.reprice);
    }

    // An id without a row leaves the order on screen as it was.
    EXPECT_FALSE(entry.load(id + 1));
    EXPECT_EQ(entry.order().id, id);
    entry.startNew();
    EXPECT_FALSE(entry.order().isStored());
    EXPECT_TRUE(entry.order().isOpen());
}

// Products without stock offer their similar ones; packaged quantities are shown rounded.
TEST_F(OrderEntryTest, StocklessProductsOfferSimilarOnes)
{
    const std::pair<const char*, bool> cases[] = {{"A100", false}, {"F100", true}, {"Z9", false}};
    for (const auto& [code, offers] : cases) {
        load(entry, code, CodeMatch::Whole);
        EXPECT_EQ(entry.offersSimilar(), offers) << code;
    }
    load(entry, "A100");
    EXPECT_TRUE(entry.checkQuantity(24).packaged);
    EXPECT_FALSE(entry.checkQuantity(0).packaged);
    load(entry, "F100", CodeMatch::Whole); // no packaging
    EXPECT_FALSE(entry.checkQuantity(3).packaged);
}

} // namespace
