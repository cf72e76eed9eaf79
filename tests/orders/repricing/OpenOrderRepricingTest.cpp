// Open orders repriced by a synchronisation: the reference server changes a price and negotiates
// another, repcli sync runs, and only the open order follows; a failure in the middle of an
// order leaves it as it was and keeps it from being sent until a repricing succeeds.
#include "SyncTestSupport.h"
#include "orders/RepricingFailures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace synctest;

namespace {

// The fixture gives each test a seeded reference server and an app folder that has been
// synchronised once. It also fills codes and prices with three products whose expected values the
// tests work out by hand. The tests refer to those products by their index, 0 to 2.
class OpenOrderRepricing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
        folder = std::make_unique<AppFolder>(server);
        // The first sync fills the app folder, so the local database is opened only after it
        // succeeds.
        const testsupport::ProcessResult first = repcli({"sync"});
        ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
        db = folder->open();
        // Three released products of the customer's table 1 without promotion, negotiated price,
        // or packaging, that take a discount of 5 %.
        const store::Rows products = db.select(
            "SELECT CODIGO, PRECO FROM TB_PRODUTO WHERE LIBERADO = 'S' AND COALESCE(PROMOCAO,0) = 0 AND "
            "PRECO > 0 "
            "AND EMBALAGEM = 1 AND DESCONTOMX01 >= 5 AND CODIGO NOT IN (SELECT PRODUTO FROM TB_NEGOCIADO) "
            "ORDER BY CODIGO LIMIT 3");
        // Exactly three are needed because newOrder and the expectations index codes and prices
        // from 0 to 2.
        ASSERT_EQ(products.size(), 3);
        for (int i = 0; i < 3; ++i) {
            codes << products.text(i, "CODIGO");
            prices << products.number(i, "PRECO");
        }
        // Every order is created for customer 7, and the expected values assume its price table is
        // 1, so the setup stops here if the seed says otherwise.
        ASSERT_EQ(db.scalar("SELECT NUMERO_TABELA FROM TB_CLIENTE WHERE CODIGO = '000007'").toInt(), 1);
    }

    // The arguments are taken by value, so appending --app-dir leaves the caller's list untouched
    // and every call works on this fixture's folder.
    testsupport::ProcessResult repcli(QStringList args)
    {
        return testsupport::RunRepcli(args << "--app-dir" << folder->path());
    }

    // Each tuple holds an index into codes, a quantity and a discount text; an empty text leaves
    // out --desc. The order id comes from repcli's trimmed stdout, and a failed step is recorded
    // with EXPECT, so the test still goes on.
    qint64 newOrder(const QList<std::tuple<int, int, QString>>& lines)
    {
        const testsupport::ProcessResult created = repcli({"order", "new", "--customer", "7"});
        EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
        const qint64 id = created.out.trimmed().toLongLong();
        for (const auto& [product, quantity, discounts] : lines) {
            QStringList args{"order", "add", QString::number(id), codes[product], QString::number(quantity)};
            if (!discounts.isEmpty())
                args << "--desc" << discounts;
            const testsupport::ProcessResult added = repcli(args);
            EXPECT_EQ(added.exitCode, 0) << added.err.toStdString();
        }
        return id;
    }

    // The column name is spliced into the SQL text, while the order and product are bound. Only
    // fixed column names from the tests are passed here.
    double lineValue(qint64 order, int product, const char* column)
    {
        return db
            .scalar(QString("SELECT %1 FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID AND CODIGOPRODUTO = :P")
                        .arg(column),
                    {{":ID", order}, {":P", codes[product]}})
            .toDouble();
    }
    QVariant header(qint64 order, const char* column)
    {
        return db.scalar(QString("SELECT %1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID").arg(column),
                         {{":ID", order}});
    }
    // The header row and the line rows are flattened into name=value text, with lines ordered by
    // IDITENSPEDIDO. Two dumps compare equal only when every column of every row is unchanged.
    QString dump(qint64 order)
    {
        QStringList text;
        for (const char* sql :
             {"SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID",
              "SELECT * FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO"}) {
            const store::Rows rows = db.select(sql, {{":ID", order}});
            for (const QVariantList& row : rows.rows)
                for (int c = 0; c < row.size(); ++c)
                    text << rows.columns[c] + '=' + row[c].toString();
        }
        return text.join('\n');
    }
    // A failed ASSERT inside this void helper returns from the helper only, so the calling test
    // keeps running after the failure is recorded.
    void changePrice(int product, double price)
    {
        QString error;
        ASSERT_TRUE(AdminRequest(server, "POST", "produto/" + codes[product], {{"PR_PRECO", price}}, &error))
            << error.toStdString();
    }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
    store::Database db;
    QStringList codes;
    QList<double> prices;
};

TEST_F(OpenOrderRepricing, ASynchronisationRepricesOpenOrdersOnly)
{
    // The open order holds product 0 with quantity 2 at 5 %, product 1 with quantity 3 at 5 %, and
    // product 2 with quantity 1 and no discount.
    const qint64 open = newOrder({{0, 2, "5"}, {1, 3, "5"}, {2, 1, ""}});
    const qint64 cancelled = newOrder({{0, 1, ""}});
    ASSERT_EQ(repcli({"order", "cancel", QString::number(cancelled)}).exitCode, 0);
    const qint64 transmitted = newOrder({{1, 1, ""}});
    // The transmitted state is written straight into the local table, so the server never holds
    // this order.
    db.run("UPDATE TB_PEDIDO SET STATUS_PEDIDO = 'Transmitido', NUMERO = 4711 WHERE IDPEDIDO = :ID",
           {{":ID", transmitted}});
    // The snapshots are taken before the server changes anything, so they show what must survive
    // the sync.
    const QString cancelledBefore = dump(cancelled);
    const QString transmittedBefore = dump(transmitted);

    // The distributor changes a list price and negotiates another product with the customer.
    changePrice(0, 80);
    {
        // The negotiated price is written straight into the server's database, and the scope
        // closes this connection before the sync runs.
        store::Database serverDb = store::Database::open(server.databasePath());
        serverDb.setBusyTimeout(5000); // the server may hold its file while closing a connection
        serverDb.run("INSERT INTO NEGOCIADO (CODCLI, CODPRO, PCONEG, PCONEG2) VALUES (7, :P, 33, 30)",
                     {{":P", codes[1]}});
    }
    const testsupport::ProcessResult sync = repcli({"sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();
    EXPECT_TRUE(sync.out.contains("Atualizando pedidos ainda não transmitidos\n")) << sync.out.toStdString();
    EXPECT_TRUE(sync.out.contains("Fim da atualização dos pedidos ainda não transmitidos\n"));

    // 80 less 5 %; the negotiated 33 less 5 %; the third product as it was.
    EXPECT_DOUBLE_EQ(lineValue(open, 0, "VALORUNITARIO"), 80);
    // 80 less 5 % gives 76.
    EXPECT_DOUBLE_EQ(lineValue(open, 0, "VALORNF"), 76);
    EXPECT_DOUBLE_EQ(lineValue(open, 1, "VALORUNITARIO"), 33);
    // 33 less 5 % gives 31.35.
    EXPECT_DOUBLE_EQ(lineValue(open, 1, "VALORNF"), 31.35);
    EXPECT_DOUBLE_EQ(lineValue(open, 2, "VALORNF"), prices[2]);
    // 2 * 76 + 3 * 31.35 = 152 + 94.05 = 246.05, plus the untouched third line. The tolerance
    // absorbs floating point rounding in the summed total.
    EXPECT_NEAR(header(open, "VALOR").toDouble(), 2 * 76 + 3 * 31.35 + prices[2], 1e-9);
    const QString mark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    EXPECT_EQ(header(open, "ATUALIZACAO").toString(), mark);
    EXPECT_NE(mark, "INICIAL");

    EXPECT_EQ(dump(cancelled), cancelledBefore);
    EXPECT_EQ(dump(transmitted), transmittedBefore);

    // repcli prints the header it totalled.
    const testsupport::ProcessResult total = repcli({"order", "total", QString::number(open)});
    ASSERT_EQ(total.exitCode, 0) << total.err.toStdString();
    // -1 stays in place if no VALOR line is printed, and then the comparison fails. mid(6) skips
    // the five letters of VALOR and the tab.
    double printed = -1;
    for (const QString& line : total.out.split('\n'))
        if (line.startsWith("VALOR\t"))
            printed = line.mid(6).toDouble();
    EXPECT_DOUBLE_EQ(printed, header(open, "VALOR").toDouble()) << total.out.toStdString();
}

TEST_F(OpenOrderRepricing, AFailureInTheMiddleKeepsTheOrderAsItWasUntilARepricingSucceeds)
{
    const qint64 open = newOrder({{0, 2, "5"}, {1, 3, "5"}, {2, 1, ""}});
    const QString before = dump(open);
    // The second line cannot be written, after the first was already repriced.
    db.run(QString(
               "CREATE TRIGGER FALHA_INJETADA BEFORE UPDATE ON TB_ITENS_PEDIDO WHEN OLD.CODIGOPRODUTO = '%1' "
               "BEGIN SELECT RAISE(ABORT, 'falha injetada'); END")
               .arg(codes[1]));
    changePrice(0, 80);
    // Both prices change, so the first line would show a new value unless its update was undone.
    changePrice(1, 60);

    const testsupport::ProcessResult sync = repcli({"sync"});
    // The sync still exits with 0 when one order fails; the failure is reported in its output
    // instead.
    ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();
    const QString expected =
        QString("Falha na atualização dos pedidos ainda não transmitidos: pedido %1: falha injetada\n")
            .arg(open, 6, 10, QChar('0'));
    EXPECT_TRUE(sync.out.contains(expected)) << sync.out.toStdString();
    // An unchanged dump shows that product 0's repricing, written before the trigger fired, was
    // rolled back.
    EXPECT_EQ(dump(open), before);
    EXPECT_EQ(orders::RepricingFailure(db, open), QString("falha injetada"));

    // With the trigger still present, an explicit reprice exits with 1 and leaves the order as it
    // was.
    const testsupport::ProcessResult refused = repcli({"order", "reprice", QString::number(open)});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains("falha injetada")) << refused.err.toStdString();
    EXPECT_EQ(dump(open), before);

    db.exec("DROP TRIGGER FALHA_INJETADA");
    const testsupport::ProcessResult repriced = repcli({"order", "reprice", QString::number(open)});
    ASSERT_EQ(repriced.exitCode, 0) << repriced.err.toStdString();
    // 80 less 5 % gives 76.
    EXPECT_DOUBLE_EQ(lineValue(open, 0, "VALORNF"), 76);
    // 60 less 5 % gives 57.
    EXPECT_DOUBLE_EQ(lineValue(open, 1, "VALORNF"), 57);
    // Once a repricing succeeds, the recorded failure is cleared.
    EXPECT_FALSE(orders::RepricingFailure(db, open));
    EXPECT_EQ(header(open, "ATUALIZACAO").toString(),
              db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString());
}

TEST_F(OpenOrderRepricing, AFailedOrderIsLeftAsItWasAndTheOthersAreRepriced)
{
    const qint64 first = newOrder({{0, 2, "5"}, {1, 1, ""}});
    const qint64 middle = newOrder({{0, 1, ""}, {1, 3, "5"}});
    // The last order has product 1 with quantity 2 and no discount, and the trigger never fires
    // for it.
    const qint64 last = newOrder({{1, 2, ""}});
    const QString middleBefore = dump(middle);
    // Only the middle order's second line cannot be written, after its first was repriced.
    db.run(QString("CREATE TRIGGER FALHA_INJETADA BEFORE UPDATE ON TB_ITENS_PEDIDO WHEN OLD.IDPEDIDO = %1 "
                   "AND OLD.CODIGOPRODUTO = '%2' BEGIN SELECT RAISE(ABORT, 'falha injetada'); END")
               .arg(middle)
               .arg(codes[1]));
    changePrice(0, 80);
    changePrice(1, 60);

    const testsupport::ProcessResult sync = repcli({"sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.out.toStdString() << sync.err.toStdString();
    const QString reported =
        QString("Falha na atualização dos pedidos ainda não transmitidos: pedido %1: falha injetada\n")
            .arg(middle, 6, 10, QChar('0'));
    EXPECT_TRUE(sync.out.contains(reported)) << sync.out.toStdString();
    // The summary counts the one failed order out of the three open ones.
    EXPECT_TRUE(sync.out.contains("Fim da atualização dos pedidos ainda não transmitidos: 1 de 3 pedido(s) "
                                  "mantêm os preços anteriores\n"))
        << sync.out.toStdString();

    EXPECT_EQ(dump(middle), middleBefore);
    EXPECT_EQ(orders::RepricingFailure(db, middle), QString("falha injetada"));
    const QString mark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    // Both orders on either side of the failure are repriced and stamped with the same mark.
    for (const qint64 order : {first, last}) {
        SCOPED_TRACE(order);
        EXPECT_FALSE(orders::RepricingFailure(db, order));
        EXPECT_EQ(header(order, "ATUALIZACAO").toString(), mark);
    }
    EXPECT_DOUBLE_EQ(lineValue(first, 0, "VALORNF"), 76);
    EXPECT_DOUBLE_EQ(lineValue(first, 1, "VALORNF"), 60);
    // 2 * 76 + 60 = 212.
    EXPECT_NEAR(header(first, "VALOR").toDouble(), 2 * 76 + 60, 1e-9);
    EXPECT_DOUBLE_EQ(lineValue(last, 1, "VALORNF"), 60);
    // 2 * 60 = 120.
    EXPECT_NEAR(header(last, "VALOR").toDouble(), 2 * 60, 1e-9);
}

} // namespace
