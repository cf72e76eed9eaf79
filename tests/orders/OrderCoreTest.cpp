/*
 * Tests the order store through its public calls: saving and checking headers, adding, changing
 * and deleting lines, cancelling, deleting, copying, product code lookup and the payment-condition
 * text. OrderCore wraps an OrderFixture database and repeats the order window's steps for a line:
 * load the customer, find one product by its whole code, build the pricing context, then save. The
 * store calls return an optional Refusal, so an empty result means success; that is why accepted
 * saves are checked with ASSERT_FALSE or EXPECT_FALSE. Saving the first line of an unsaved order
 * stores its header too and fills order.id.
 */
#include "OrderFixture.h"
#include "orders/OrderLines.h"
#include "orders/OrderStore.h"
#include "reports/EmailText.h"

#include <gtest/gtest.h>

using namespace orders;

namespace {

class OrderCore : public ::testing::Test
{
protected:
    // Adds (or changes) the line of `code` through the same steps as the order window.
    LineSaveResult addLine(Order& order, const QString& code, double quantity,
                           const SevenDiscounts& discounts = {}, int itemNumber = 0)
    {
        // The customer is loaded from the order on every call, so a changed customerCode is priced
        // for the customer the order now names.
        const CustomerProfile customer = LoadOrderCustomer(f.db, order, f.settings);
        const store::ProductRows rows = FindOrderProducts(f.db, customer, code, CodeMatch::Whole, {});
        // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function
        // that returns a value. Row 0 is read whatever the count, so each test must pass a code
        // that matches exactly one product.
        EXPECT_EQ(rows.size(), 1) << code.toStdString();
        const LinePricingContext ctx = PricingContextFor(f.db, order, customer, f.settings);
        // An itemNumber of 0 lets the store choose the next number. A nonzero one is kept, as the
        // import case further down shows.
        return SaveOrderLine(f.db, order, f.settings, OrderFixture::today(), store::TypedRowView(rows, 0),
                             ctx, {quantity, discounts, itemNumber});
    }
    // Gives a test an order that already has an id but no lines.
    Order stored()
    {
        Order order = OrderFixture::newOrder();
        EXPECT_FALSE(SaveOrder(f.db, order, f.settings, OrderFixture::today()));
        return order;
    }
    int lineCount(qint64 id)
    {
        return f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    }
    store::Rows line(qint64 lineId)
    {
        return f.db.select("SELECT * FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :ID", {{":ID", lineId}});
    }

    // f holds the database and the settings that every helper and test passes to the store.
    OrderFixture f;
};

TEST_F(OrderCore, NewOrderIsStoredAsOpenWithItsHeader)
{
    // Customer "12" is later read back as "000012", padded to the form the customer table keeps.
    Order order = OrderFixture::newOrder("12");
    order.applyPromotion = true;
    // Texts longer than the order keeps are refused whole, never cut.
    const std::pair<QString, QString> tooLong[] = {
        {QString(201, 'x'), "A observação do pedido aceita até 200 caracteres; foram informados 201."},
        {"PED-CLIENTE-0001", "O número do pedido do cliente aceita até 15 caracteres; foram informados 16."},
    };
    // Each over-long text is tried on a copy, so order keeps valid fields for the accepted save
    // below.
    for (const auto& [text, message] : tooLong) {
        // The 201-character text is longer than 16 and goes to notes; the 16-character reference
        // goes to customerReference.
        Order refused = order;
        (text.size() > 16 ? refused.notes : refused.customerReference) = text;
        const std::optional<Refusal> refusal = SaveOrder(f.db, refused, f.settings, OrderFixture::today());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->message, message);
    }
    // Neither refused save wrote a header row.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 0);

    // At exactly 200 and 15 characters both texts are accepted.
    order.notes = QString(200, 'x');
    order.customerReference = "PED-CLIENTE-000";
    ASSERT_FALSE(SaveOrder(f.db, order, f.settings, OrderFixture::today()));
    ASSERT_GT(order.id, 0);
    // The id that SaveOrder fills in is the highest IDPEDIDO, which is the row just inserted.
    EXPECT_EQ(order.id, f.count("SELECT MAX(IDPEDIDO) FROM TB_PEDIDO"));

    const std::optional<Order> loaded = LoadOrder(f.db, order.id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->customerCode, "000012"); // as TB_CLIENTE keeps it
    EXPECT_EQ(loaded->status, "Aberto");
    // The same day is kept twice: as dd/mm/yyyy text and as a yyyymmdd key.
    EXPECT_EQ(loaded->date, "13/12/2026");
    EXPECT_EQ(loaded->dateKey, "20261213");
    EXPECT_EQ(loaded->billingCode, "10000");
    EXPECT_EQ(loaded->freightType, "FOB");
    EXPECT_EQ(loaded->active, "S");
    EXPECT_EQ(loaded->sent, "N");
    EXPECT_TRUE(loaded->applyPromotion);
    EXPECT_EQ(loaded->notes.size(), 200);
    EXPECT_EQ(loaded->customerReference, "PED-CLIENTE-000");
    EXPECT_EQ(loaded->priceDate, "12/12/2026 08:00:00");
    const store::Rows raw =
        f.db.select("SELECT CODIGOTRANSPORTADORA, FILIAL, VALOR, DESCONTO_AVISTA FROM TB_PEDIDO");
    // Columns that Order does not carry are stored as 0 for the carrier and NULL for the branch
    // and the cash discount.
    EXPECT_EQ(raw.number(0, "CODIGOTRANSPORTADORA"), 0);
    EXPECT_TRUE(raw.value(0, "FILIAL").isNull());
    EXPECT_TRUE(raw.value(0, "DESCONTO_AVISTA").isNull());
    // The open-orders report sees it through the triggers.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = :ID", {{":ID", order.id}}), 1);
}

TEST_F(OrderCore, HeaderChecksRefuseWithTheirMessages)
{
    struct Case
    {
        const char* what;
        std::function<void(Order&)> change;
        // The message is compared as a QString, so an empty one selects the accepted branch below.
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"05050 is a quantity split", [](Order& o) { o.billingCode = "05050"; }, ""},
        {"15050 is a value split", [](Order& o) { o.billingCode = "15050"; }, ""},
        {"05051 does not add to 100", [](Order& o) { o.billingCode = "05051"; },
         "Necessário informar cep corretamente."},
        {"20000", [](Order& o) { o.billingCode = "20000"; }, "Necessário informar cep corretamente."},
        {"non-digits", [](Order& o) { o.billingCode = "1AB00"; }, "Necessário informar cep corretamente."},
        {"no customer", [](Order& o) { o.customerCode = ""; }, "Necessário informar cliente corretamente."},
        {"unknown customer", [](Order& o) { o.customerCode = "999"; },
         "Necessário informar cliente corretamente."},
        {"new customer without name", [](Order& o) { o.customerCode = "0"; },
         "Necessário informar cliente corretamente."},
        {"cash without a choice", [](Order& o) { o.cash = true; },
         "Necessário informar o desconto a vista corretamente."},
        {"no freight type", [](Order& o) { o.freightType = ""; },
         "Necessário informar o tipo de frete corretamente."},
    };
    // Each case starts from a fresh valid order, so only the one changed field can cause the
    // refusal.
    for (const Case& c : cases) {
        Order order = OrderFixture::newOrder("12");
        c.change(order);
        const auto refused = SaveOrder(f.db, order, f.settings, OrderFixture::today());
        if (QString(c.message).isEmpty()) {
            EXPECT_FALSE(refused) << c.what;
        } else {
            ASSERT_TRUE(refused) << c.what;
            EXPECT_EQ(refused->message, QString(c.message)) << c.what;
            // A refused new order keeps id 0.
            EXPECT_EQ(order.id, 0) << c.what;
        }
    }
    // Only the two accepted billing codes, 05050 and 15050, wrote a header.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 2);
}

TEST_F(OrderCore, NewCustomerDataTravelInTheOrder)
{
    // Customer code "0" is a new customer whose data travel in novoCliente. With RazaoSocial
    // filled it is accepted, while the earlier "new customer without name" case was refused.
    Order order = OrderFixture::newOrder("0");
    order.novoCliente.RazaoSocial = "OFICINA D'OESTE LTDA";
    order.novoCliente.CnpjCpf = "11.444.777/0001-61";
    order.novoCliente.UF = "PR";
    order.novoCliente.Contato = "ZECA";
    ASSERT_FALSE(SaveOrder(f.db, order, f.settings, OrderFixture::today()));
    // A formatted CNPJ lands in CNPJ and leaves CPF NULL.
    const store::Rows row = f.db.select("SELECT CODIGOCLIENTE, RAZAO, CNPJ, CPF, UF, CONTATO FROM TB_PEDIDO");
    EXPECT_EQ(row.text(0, "CODIGOCLIENTE"), "0");
    EXPECT_EQ(row.text(0, "RAZAO"), "OFICINA D'OESTE LTDA");
    EXPECT_EQ(row.text(0, "CNPJ"), "11.444.777/0001-61");
    EXPECT_TRUE(row.value(0, "CPF").isNull());
    EXPECT_EQ(LoadOrder(f.db, order.id)->novoCliente.Contato, "ZECA");
    // Its lines are taxed for its own state.
    EXPECT_EQ(LoadOrderCustomer(f.db, order, f.settings).tax.state, "PR");
}

TEST_F(OrderCore, LinesTakeThePricingAndTheNextNumber)
{
    Order order = OrderFixture::newOrder("12");
    // The first line creates the order; quantity 20 goes to the package of 12.
    LineSaveResult first = addLine(order, "A100", 20, {10, 4});
    // gtest evaluates the streamed message only when the assertion fails, which is when refusal
    // holds a value.
    ASSERT_FALSE(first.refusal) << first.refusal->message.toStdString();
    ASSERT_GT(order.id, 0);
    // With a package of 12, 20 rounds up to the next multiple, 24.
    EXPECT_EQ(first.quantity, 24);
    EXPECT_EQ(first.itemNumber, 1);
    store::Rows row = line(first.lineId);
    EXPECT_EQ(row.number(0, "QUANTIDADE"), 24);
    EXPECT_EQ(row.number(0, "VALORNF"), first.priced.result.VlrNF);
    // The discounts compound on the negotiated 80: 80 × 0.90 = 72, then 72 × 0.96 = 69.12. Adding
    // them (14 %) would give 68.80.
    EXPECT_EQ(row.number(0, "VALORNF"), 69.12); // negotiated 80, 10 % and 4 %
    EXPECT_EQ(row.number(0, "VALORLIQUIDO"), 69.12);
    EXPECT_EQ(row.number(0, "VALORUNITARIO"), 80);
    EXPECT_EQ(row.number(0, "VALORUNITARIO_OS"), 70);
    EXPECT_EQ(row.number(0, "TABELAPEDIDO"), 80);
    EXPECT_EQ(row.number(0, "DESCONTO01"), 10);
    EXPECT_EQ(row.number(0, "DESCONTO12"), 4);
    EXPECT_EQ(row.number(0, "IPI"), first.priced.ipi);
    EXPECT_GT(row.number(0, "ST"), 0);
    EXPECT_EQ(row.number(0, "IDTABELA"), 3);
    EXPECT_EQ(row.number(0, "DESCONTOAVULSO"), 1.5);

    // Each new product takes one more than the highest number so far.
    EXPECT_EQ(addLine(order, "B100", 2).itemNumber, 2);
    const LineSaveResult third = addLine(order, "D100", 1);
    EXPECT_EQ(third.itemNumber, 3);

    // The same product again changes its line: same id and number.
    const LineSaveResult again = addLine(order, "A100", 36, {5});
    ASSERT_FALSE(again.refusal);
    // A100 already has a line, so that line is rewritten in place with 36, which is already a
    // multiple of 12, and the line count stays 3.
    EXPECT_TRUE(again.updatedExisting);
    EXPECT_EQ(again.lineId, first.lineId);
    EXPECT_EQ(again.itemNumber, 1);
    EXPECT_EQ(line(first.lineId).number(0, "QUANTIDADE"), 36);
    EXPECT_EQ(lineCount(order.id), 3);

    // A deleted line's number is not reused, also when it was the last one.
    ASSERT_FALSE(DeleteOrderLine(f.db, order, f.settings, OrderFixture::today(), third.lineId));
    EXPECT_EQ(lineCount(order.id), 2);
    EXPECT_EQ(addLine(order, "A500", 1).itemNumber, 3);
    // A number given by an import file is kept.
    EXPECT_EQ(addLine(order, "B110", 1, {}, 40).itemNumber, 40);
    // The next number is one above the highest in use: 40 + 1 = 41.
    EXPECT_EQ(NextItemNumber(f.db, order.id), 41);
}

TEST_F(OrderCore, RefusedLinesWriteNothing)
{
    // A stored order gives lineCount an id to count under.
    Order order = stored();
    struct Case
    {
        const char* code;
        double quantity;
        SevenDiscounts discounts;
        const char* message;
    };
    // A100 allows at most 10 and 5, the maxima the copy test lowers. So 15 in the first slot and a
    // third discount of 1 are both over.
    const Case cases[] = {
        {"A100", 0, {}, "Quantidade de peças de produto inválida."},
        {"A100", -3, {}, "Quantidade de peças de produto inválida."},
        {"A300", 1, {}, "Produto não liberado."},
        {"A400", 1, {}, "Produto com preço zerado."},
        {"A100", 12, {15}, "Desconto máximo maior que o permitido."},
        {"A100", 12, {10, 5, 1}, "Desconto máximo maior que o permitido."},
    };
    for (const Case& c : cases) {
        const LineSaveResult result = addLine(order, c.code, c.quantity, c.discounts);
        ASSERT_TRUE(result.refusal) << c.message;
        EXPECT_EQ(result.refusal->message, QString(c.message));
    }
    // The billing code is checked again when a line is saved, not only when the header is saved.
    order.billingCode = "05051";
    EXPECT_EQ(addLine(order, "A100", 12).refusal->message, "Código de faturamento inválido.");
    // None of the refused lines wrote a row.
    EXPECT_EQ(lineCount(order.id), 0);
}

TEST_F(OrderCore, AQuantitySplitFollowsThePackage)
{
    Order order = OrderFixture::newOrder("13"); // person in SP, table 3
    // 30 % of 5 pieces is 1.5, which rounds to 2 for NF; the other 3 go to OS.
    order.billingCode = "03070";
    const LineSaveResult integral = addLine(order, "A400", 5); // package 1
    EXPECT_EQ(integral.priced.result.QtdeNF, 2);               // round(1.5)
    EXPECT_EQ(integral.priced.result.QtdeOS, 3);
    const LineSaveResult fractional = addLine(order, "A500", 5); // package 0.5, table 3 has no price:
    ASSERT_TRUE(fractional.refusal);                             // A500 has only PRECO
    EXPECT_EQ(fractional.refusal->message, "Produto com preço zerado.");
}

TEST_F(OrderCore, CancelledAndTransmittedOrdersRefuseChanges)
{
    // Both closed statuses must refuse every change with the same message.
    for (const char* status : {"Cancelado", "Transmitido"}) {
        Order order = OrderFixture::newOrder();
        ASSERT_FALSE(addLine(order, "B100", 1).refusal);
        // Cancelling goes through CancelOrder. Transmitting is written directly in SQL, together
        // with an order number.
        if (QString(status) == "Cancelado")
            ASSERT_FALSE(CancelOrder(f.db, order.id, OrderFixture::today()));
        else
            f.db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', NUMERO = 4711 WHERE IDPEDIDO = :ID",
                     {{":ID", order.id}});
        // The refusal names the status the order has now.
        const QString expected = QString("Pedido não está mais em aberto. Novo Status: ") + status;
        const LineSaveResult added = addLine(order, "B110", 1);
        ASSERT_TRUE(added.refusal);
        EXPECT_EQ(added.refusal->message, expected);
        EXPECT_TRUE(added.refusal->orderGone);
        EXPECT_EQ(SaveOrder(f.db, order, f.settings, OrderFixture::today())->message, expected);
        EXPECT_EQ(CancelOrder(f.db, order.id, OrderFixture::today())->message, expected);
        EXPECT_EQ(DeleteOrder(f.db, order.id)->message, expected);
        const qint64 lineId =
            f.db.scalar("SELECT IDITENSPEDIDO FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", order.id}})
                .toLongLong();
        EXPECT_EQ(DeleteOrderLine(f.db, order, f.settings, OrderFixture::today(), lineId)->message, expected);
        // The refused line delete left the line in place.
        EXPECT_EQ(lineCount(order.id), 1);
        // OrderAllows decides from the status text alone: a closed order cannot have its lines
        // edited but can still be copied.
        EXPECT_FALSE(OrderAllows(status, OrderAction::EditLines));
        EXPECT_TRUE(OrderAllows(status, OrderAction::Copy));
    }
    const store::Rows cancelled =
        f.db.select("SELECT ATIVO, DATA_ALTERACAO FROM TB_PEDIDO WHERE STATUS_PEDIDO = 'Cancelado'");
    ASSERT_EQ(cancelled.size(), 1);
    // Cancelling marks ATIVO "C" and writes the change date as dd/mm/yyyy.
    EXPECT_EQ(cancelled.text(0, "ATIVO"), "C");
    EXPECT_EQ(cancelled.text(0, "DATA_ALTERACAO"), "13/12/2026");
    EXPECT_EQ(CheckOrderOpen(f.db, 999)->message, "Pedido não localizado.");
}

TEST_F(OrderCore, DeleteRemovesLinesBranchQuantitiesAndHeader)
{
    Order order = OrderFixture::newOrder();
    ASSERT_FALSE(addLine(order, "B100", 1).refusal);
    ASSERT_FALSE(addLine(order, "B110", 2).refusal);
    // Branch quantities are keyed by order and product code, not by line id.
    f.insert("TB_ITENS_PEDIDO_FILIAIS",
             {{"PEDIDO", order.id}, {"CODIGOPRODUTO", "B100"}, {"FILIAL", 1}, {"QUANTIDADE", 1}});
    f.insert("TB_ITENS_PEDIDO_FILIAIS",
             {{"PEDIDO", order.id}, {"CODIGOPRODUTO", "B110"}, {"FILIAL", 2}, {"QUANTIDADE", 2}});
    // A second order with the same product shows that deletes stay within their own order.
    Order other = OrderFixture::newOrder();
    ASSERT_FALSE(addLine(other, "B100", 1).refusal);

    // Deleting a line takes its branch quantities along.
    const qint64 b110 =
        f.db.scalar(
                "SELECT IDITENSPEDIDO FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = 'B110'",
                {{":ID", order.id}})
            .toLongLong();
    ASSERT_FALSE(DeleteOrderLine(f.db, order, f.settings, OrderFixture::today(), b110));
    // Only the B100 branch row is left after B110's line is deleted.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO_FILIAIS"), 1);

    ASSERT_FALSE(DeleteOrder(f.db, order.id));
    EXPECT_FALSE(LoadOrder(f.db, order.id));
    EXPECT_EQ(lineCount(order.id), 0);
    // Deleting the order removes the remaining lines and branch rows.
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_ITENS_PEDIDO_FILIAIS"), 0);
    EXPECT_EQ(lineCount(other.id), 1);
    // A second delete of the same id finds no order.
    EXPECT_EQ(DeleteOrder(f.db, order.id)->message, "Pedido não localizado.");
}

TEST_F(OrderCore, CopyRepricesTheLinesIntoANewOpenOrder)
{
    Order order = OrderFixture::newOrder();
    order.notes = "ENTREGAR PELA MANHA";
    ASSERT_FALSE(addLine(order, "A100", 12, {10, 5}).refusal);
    ASSERT_FALSE(addLine(order, "B100", 3).refusal);
    ASSERT_FALSE(addLine(order, "B110", 1).refusal);
    // The source is cancelled first, so the copy also works from a closed order.
    ASSERT_FALSE(CancelOrder(f.db, order.id, OrderFixture::today()));
    // Since then: the negotiated price changed, A100's maxima fell, B110 left the catalogue.
    f.db.run("UPDATE TB_NEGOCIADO SET VALOR = 90");
    // A100's maxima drop to 5 and 0 after the source was priced with 10 and 5.
    f.db.run("UPDATE TB_PRODUTO SET DESCONTOMX01 = 5, DESCONTOMX02 = 0 WHERE CODIGO = 'A100'");
    f.db.run("DELETE FROM TB_PRODUTO WHERE CODIGO = 'B110'");

    const CopyResult copy = CopyOrder(f.db, order.id, f.settings, OrderFixture::today());
    ASSERT_FALSE(copy.refusal);
    // A product that no longer exists is skipped and listed, and the rest of the copy goes ahead.
    EXPECT_EQ(copy.skippedProducts, QStringList{"B110"});
    const Order copied = *LoadOrder(f.db, copy.id);
    EXPECT_EQ(copied.status, "Aberto");
    EXPECT_EQ(copied.notes, "ENTREGAR PELA MANHA");
    EXPECT_EQ(copied.customerCode, "000012");
    const store::Rows lines = f.db.select(
        "SELECT CODIGOPRODUTO, NUMEROITEM, QUANTIDADE, VALORNF, DESCONTO01, DESCONTO02 FROM TB_ITENS_PEDIDO "
        "WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO",
        {{":ID", copy.id}});
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.text(0, "CODIGOPRODUTO"), "A100");
    // The copy numbers its lines again from 1.
    EXPECT_EQ(lines.number(0, "NUMEROITEM"), 1);
    // 10 + 5 exceed the new maxima: the maxima apply; 90 - 5 % = 85.5.
    EXPECT_EQ(lines.number(0, "DESCONTO01"), 5);
    EXPECT_EQ(lines.number(0, "DESCONTO02"), 0);
    EXPECT_EQ(lines.number(0, "VALORNF"), 85.5);
    EXPECT_EQ(lines.number(1, "QUANTIDADE"), 3);
    EXPECT_EQ(lines.number(1, "NUMEROITEM"), 2);
    // The source is untouched.
    EXPECT_EQ(LoadOrder(f.db, order.id)->status, "Cancelado");
    EXPECT_EQ(lineCount(order.id), 3);
}

TEST_F(OrderCore, AFailedWriteLeavesTheOrderAsItWas)
{
    // The first line of a new order fails: neither the header nor the line is stored.
    f.db.exec("CREATE TRIGGER FAIL_LINE BEFORE INSERT ON TB_ITENS_PEDIDO WHEN NEW.CODIGOPRODUTO = 'B110' "
              "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    Order order = OrderFixture::newOrder();
    // The trigger aborts the line insert, and the header written for this first line is undone
    // with it, so order.id stays 0.
    const LineSaveResult failed = addLine(order, "B110", 1);
    ASSERT_TRUE(failed.refusal);
    // The message is a fixed prefix followed by the database's error text.
    EXPECT_EQ(failed.refusal->message, "Erro ao gravar o item do pedido: disco cheio");
    EXPECT_EQ(order.id, 0);
    EXPECT_EQ(f.count("SELECT COUNT(*) FROM TB_PEDIDO"), 0);

    // A stored order whose file is locked by another connection keeps its header and lines.
    ASSERT_FALSE(addLine(order, "B100", 1).refusal);
    // A second connection to the same file. BEGIN IMMEDIATE holds the write lock, so writes
    // through f.db fail until the ROLLBACK.
    store::Database other = store::Database::open(f.path());
    other.exec("BEGIN IMMEDIATE");
    Order changed = order;
    changed.notes = "NAO GRAVA";
    const auto refused = SaveOrder(f.db, changed, f.settings, OrderFixture::today());
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->message.startsWith("Não foi possível gravar o pedido."));
    // After a failed save the in-memory order still holds what the user typed.
    EXPECT_EQ(changed.notes, "NAO GRAVA");
    const LineSaveResult locked = addLine(changed, "D100", 1);
    ASSERT_TRUE(locked.refusal);
    EXPECT_TRUE(locked.refusal->message.startsWith("Erro ao gravar o item do pedido: "));
    other.exec("ROLLBACK");
    // After the lock is released, the stored header and its single line are as they were before.
    EXPECT_TRUE(LoadOrder(f.db, order.id)->notes.isEmpty());
    EXPECT_EQ(lineCount(order.id), 1);
}

TEST_F(OrderCore, CodeLookupMatchesLiterally)
{
    const CustomerProfile customer = LoadOrderCustomer(f.db, OrderFixture::newOrder("12"), f.settings);
    // Returns the matched codes in the order the lookup gives them.
    auto codes = [&](const QString& typed, CodeMatch match) {
        const store::ProductRows rows = FindOrderProducts(f.db, customer, typed, match, {});
        QStringList result;
        for (int i = 0; i < rows.size(); ++i)
            result << rows.value(i, "CODIGO").toString();
        return result;
    };
    EXPECT_EQ(codes("B1", CodeMatch::Contains), (QStringList{"B100", "B110"}));
    // Whole needs the full code, so the part "B1" finds nothing.
    EXPECT_EQ(codes("B1", CodeMatch::Whole), QStringList{});
    EXPECT_EQ(codes("B100", CodeMatch::Whole), QStringList{"B100"});
    // The customer's own code, punctuation ignored on both sides.
    EXPECT_EQ(codes("XY77", CodeMatch::Contains), QStringList{"B110"});
    EXPECT_EQ(codes("xy-77.1", CodeMatch::Contains), QStringList{"B110"}); // LIKE ignores ASCII case
    // '%' and '_' are plain characters, quotes do no harm.
    EXPECT_EQ(codes("%", CodeMatch::Contains), QStringList{"C%1"});
    EXPECT_EQ(codes("_1", CodeMatch::Contains), QStringList{});
    EXPECT_EQ(codes("C%1", CodeMatch::Whole), QStringList{"C%1"});
    // The quote is taken as part of the typed text, so the lookup returns nothing rather than
    // every product.
    EXPECT_EQ(codes("A1' OR '1'='1", CodeMatch::Contains), QStringList{});
}

TEST(PaymentCondition, DaysToTextAndBack)
{
    // Empty entries are dropped, each day is padded to three digits, and the days are joined with
    // '/'.
    EXPECT_EQ(BuildPaymentCondition({"30", "60", "", "90"}), "030/060/090");
    EXPECT_EQ(BuildPaymentCondition({"0"}), "000");
    InstallmentDays days = SplitPaymentCondition("030/060/090");
    EXPECT_EQ(days.count, 3);
    EXPECT_EQ(days.days, (QStringList{"030", "060", "090"}));
    // An empty condition still counts as one installment, day "0".
    days = SplitPaymentCondition("");
    EXPECT_EQ(days.count, 1);
    EXPECT_EQ(days.days, QStringList{"0"});
    // A condition that is not a list of days gives one empty day.
    days = SplitPaymentCondition("A VISTA 3%");
    EXPECT_EQ(days.count, 1);
    EXPECT_EQ(days.days, QStringList{""});
    QStringList many;
    // 24 days, 010 to 240. Only the first 20 are kept, so the last is 200.
    for (int i = 1; i <= 24; ++i)
        many << QString::number(i * 10).rightJustified(3, '0');
    days = SplitPaymentCondition(many.join('/'));
    EXPECT_EQ(days.count, 20);
    EXPECT_EQ(days.days.size(), 20);
    EXPECT_EQ(days.days.last(), "200");
}

} // namespace

namespace {

// A line takes at most 99.999,99 pieces after the packaging rounds them; beyond, the refusal names
// the quantity and nothing is written.
TEST_F(OrderCore, LineQuantityBeyondTheLargestIsRefused)
{
    // Package 7 for B110. Package 0 for B100, which leaves its quantities unrounded, as 99999.99
    // is saved as typed.
    f.db.run("UPDATE TB_PRODUTO SET EMBALAGEM = 7 WHERE CODIGO = 'B110'");
    f.db.run("UPDATE TB_PRODUTO SET EMBALAGEM = 0 WHERE CODIGO = 'B100'");
    struct Case
    {
        const char* product;
        double quantity;
        const char* refusal; // nullptr: saved with `quantity`
    };
    // 99995 = 14285 × 7 is kept. 99999 rounds up to 14286 × 7 = 100002, above the maximum, and the
    // refusal quotes that rounded figure.
    const Case cases[] = {
        {"B100", 99999.99, nullptr},
        {"B100", 100000, "Quantidade 100.000,00 maior que o máximo permitido (99.999,99)."},
        {"B110", 99995, nullptr}, // 14285 packages
        {"B110", 99999, "Quantidade 100.002,00 maior que o máximo permitido (99.999,99)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + std::to_string(c.quantity));
        // Every case starts without lines, so a refused case counts 0 and no earlier line is
        // updated instead of added.
        f.db.exec("DELETE FROM TB_ITENS_PEDIDO");
        Order order = stored();
        const LineSaveResult saved = addLine(order, c.product, c.quantity);
        if (c.refusal) {
            ASSERT_TRUE(saved.refusal);
            EXPECT_EQ(saved.refusal->message, c.refusal);
            EXPECT_EQ(saved.refusal->field, OrderField::Quantity);
            EXPECT_EQ(lineCount(order.id), 0);
        } else {
            ASSERT_FALSE(saved.refusal) << saved.refusal->message.toStdString();
            // EXPECT_DOUBLE_EQ allows for floating-point error in the stored 99999.99.
            EXPECT_DOUBLE_EQ(line(saved.lineId).number(0, "QUANTIDADE"), c.quantity);
        }
    }
}

// "A vista?" ticked without an entry: the user's save is refused; a repricing's save writes the
// order without a cash discount.
TEST_F(OrderCore, CashOrderWithoutAnEntryIsSavedOnlyForARepricing)
{
    Order order = stored();
    order.cash = true;
    order.cashDiscountCode = 1;
    // With a cash discount chosen the save is accepted and DESCONTO_AVISTA is stored as 1.
    ASSERT_FALSE(SaveOrder(f.db, order, f.settings, OrderFixture::today()));
    // Clearing the choice leaves "A vista?" ticked without an entry.
    order.cashDiscountCode.reset();
    const auto refused = SaveOrder(f.db, order, f.settings, OrderFixture::today());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message, "Necessário informar o desconto a vista corretamente.");
    // The refused save left the stored choice at 1.
    EXPECT_EQ(f.db.scalar("SELECT DESCONTO_AVISTA FROM TB_PEDIDO").toInt(), 1);

    // With CashChoice::MayBeEmpty the same order is accepted. DESCONTO_AVISTA becomes NULL while
    // AVISTA stays "S".
    EXPECT_FALSE(SaveOrder(f.db, order, f.settings, OrderFixture::today(), CashChoice::MayBeEmpty));
    EXPECT_TRUE(f.db.scalar("SELECT DESCONTO_AVISTA FROM TB_PEDIDO").isNull());
    EXPECT_EQ(f.db.scalar("SELECT AVISTA FROM TB_PEDIDO").toString(), "S");
}

// The record of a sent mail: only an order's number writes, the recipients as the column holds
// them (bound, so quotes and percent signs are plain text), the day as dd/mm/yyyy.
TEST_F(OrderCore, SentMailIsRecordedOnlyInItsOrder)
{
    const Order mailed = stored();
    const Order other = stored();
    // 30 addresses of 20 characters plus 29 ", " separators make 658 characters, so the stored
    // column keeps the first 255.
    const QString longList = QStringList(30, QStringLiteral("compras@oficina.test")).join(", ");
    struct Case
    {
        const char* name;
        qint64 number;
        QString recipients;
        bool recorded;
        QString stored; // EMAIL_ENVIADO of `mailed` afterwards
    };
    const Case cases[] = {
        {"a list belongs to no order", 0, "lista@cliente.test", false, QString()},
        {"a boleto belongs to no order", reports::kBoletoEmailNumber, "boleto@cliente.test", false,
         QString()},
        {"an order", mailed.id, "o'brien@cliente.test; 100%_@x.test", true,
         "o'brien@cliente.test; 100%_@x.test"},
        {"recipients beyond the column", mailed.id, longList, true, longList.left(255)},
    };
    // A header row carrying the boleto number exists, so its refusal comes from the number itself
    // and not from a missing row.
    f.insert("TB_PEDIDO", {{"IDPEDIDO", qint64(reports::kBoletoEmailNumber)}, {"STATUS_PEDIDO", "Aberto"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases run in sequence against the same mailed row. The first two must leave it empty,
        // and the last one overwrites the recipients the third case stored.
        EXPECT_EQ(RecordOrderMailSent(f.db, c.number, c.recipients, QDate(2026, 12, 3)), c.recorded);
        const store::Rows row = f.db.select(
            "SELECT EMAIL_ENVIADO, DATA_ENVIO FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", mailed.id}});
        EXPECT_EQ(row.text(0, "EMAIL_ENVIADO"), c.stored);
        EXPECT_EQ(row.text(0, "DATA_ENVIO"), c.recorded ? "03/12/2026" : "");
    }
    // After all cases only the mailed order has mail data.
    EXPECT_EQ(
        f.count("SELECT COUNT(*) FROM TB_PEDIDO WHERE EMAIL_ENVIADO IS NOT NULL OR DATA_ENVIO IS NOT NULL"),
        1)
        << "neither the other order nor the boleto's row was written";
    EXPECT_TRUE(f.db.scalar("SELECT EMAIL_ENVIADO FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", other.id}})
                    .isNull());
}

} // namespace
