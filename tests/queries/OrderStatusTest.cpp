/*
 * Tests order status handling: which stage ticks StageReached gives from the dates and marks of a
 * StatusOrder, how ReadOrderStatusAnswer turns a two-set server answer into orders and items, the
 * failure texts, and CreateOrderForCustomer writing a new local order. The OrderStatusServer suite
 * starts one SalesServerProcess for all its tests and gives each test a fresh database set up for
 * that server. Its test runs ConsultaPedidos through RunServerQuery, checks the answer against the
 * server's own database, and then runs repcli's status command on the same customer.
 */
#include "queries/OrderStatus.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "server/DataSetContainer.h"
#include "server/ServerError.h"
#include "server/ServerQuery.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <QDate>
#include <gtest/gtest.h>
#include <map>

namespace {

using queries::OrderStage;
using queries::StatusOrder;

// Each case sets only the fields it needs. A blank DATA_SEP of one space ticks nothing. An
// invoicing date alone also ticks separation and checking. The trimmed "FATURAMENTO" status ticks
// separation and checking but not invoicing. An "S" mark ticks separation, and the credit and
// release dates tick their own stages.
TEST(OrderStatusTicks, FollowTheStageDatesAndInvoicingCoversSeparationAndChecking)
{
    const QDateTime day(QDate(2026, 3, 2), QTime(10, 0));
    StatusOrder received;
    received.DATA_RECEBIDO = day;
    received.DATA_SEP = QStringLiteral(" ");
    StatusOrder invoicedWithoutMarks;
    invoicedWithoutMarks.DATA_FATURAMENTO = day;
    StatusOrder invoicingStage;
    invoicingStage.STATUS = QStringLiteral(" FATURAMENTO ");
    StatusOrder marked;
    marked.DATA_SEP = QStringLiteral("S");
    marked.DATA_CREDITO = day;
    marked.DATA_LIBERACAO_VENDAS = day;

    struct Case
    {
        const char* name;
        // The reference binds to the local orders declared above, which outlive cases.
        const StatusOrder& order;
        std::map<OrderStage, bool> ticks; // every stage not listed shows no tick
    } cases[] = {
        {"received only", received, {{OrderStage::Recebido, true}}},
        {"invoiced without separation or checking marks",
         invoicedWithoutMarks,
         {{OrderStage::Separacao, true}, {OrderStage::Conferencia, true}, {OrderStage::Faturamento, true}}},
        {"in the invoicing stage",
         invoicingStage,
         {{OrderStage::Separacao, true}, {OrderStage::Conferencia, true}}},
        {"separated after credit and sales release",
         marked,
         {{OrderStage::Credito, true}, {OrderStage::LiberacaoVendas, true}, {OrderStage::Separacao, true}}},
    };
    for (const Case& c : cases)
        for (OrderStage stage : queries::kOrderStages) {
            // A stage missing from the map expects false. Since every stage in kOrderStages is
            // checked, an unexpected tick also fails.
            const bool expected = c.ticks.count(stage) ? c.ticks.at(stage) : false;
            EXPECT_EQ(queries::StageReached(c.order, stage), expected) << c.name << " stage " << int(stage);
        }
}

// Builds two order rows, 100 and 101, worth 10.5 and 21, dated 1 and 2 March. DESDOB and the other
// stage columns are left unset, so the stage fields they feed are expected to read as blank.
DataSet OrdersSet()
{
    DataSet set(QStringLiteral("Pedidos"));
    for (const char* name : {"PEDIDO", "DESDOB", "VALOR"})
        set.addColumn(QString::fromLatin1(name), FieldType::Double);
    for (const char* name : {"DATA", "DATA_RECEBIDO", "DATA_PROCESSADO", "DATA_CREDITO",
                             "DATA_LIBERACAO_VENDAS", "DATA_INICIO_SEP", "DATA_FATURAMENTO"})
        set.addColumn(QString::fromLatin1(name), FieldType::DateTime);
    for (const char* name : {"STATUS", "DATA_SEP", "DATA_CONF", "SEQUENCIA"})
        set.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 15);
    // SEQUENCIA joins the order number and "-0", giving "100-0" and "101-0". The answer keeps this
    // format as it is.
    for (int i = 0; i < 2; ++i) {
        set.appendRow();
        set.set(i, QStringLiteral("PEDIDO"), 100 + i);
        set.set(i, QStringLiteral("VALOR"), 10.5 * (i + 1));
        set.set(i, QStringLiteral("DATA"), QDateTime(QDate(2026, 3, 1 + i), QTime(9, 0)));
        set.set(i, QStringLiteral("DATA_RECEBIDO"), QDateTime(QDate(2026, 3, 1 + i), QTime(10, 0)));
        set.set(i, QStringLiteral("SEQUENCIA"), QStringLiteral("%1-0").arg(100 + i));
    }
    return set;
}

// Four item rows: one for order 100, two for part 0 of order 101 and one for part 1 of order 101.
// Their balances (3, 0, 2, 4) and stocks (0, 5, 7, 1) make each filter below keep a different
// subset. The column name DESRICAO is used as written.
DataSet ItemsSet()
{
    DataSet set(QStringLiteral("Itens"));
    for (const char* name : {"PEDIDO", "DESDOB", "QTDE_PED", "QTDE_ENV", "ESTOQUE", "SALDO", "EMBALAGEM"})
        set.addColumn(QString::fromLatin1(name), FieldType::Double);
    for (const char* name : {"CODIGO", "DESRICAO", "APLICACAO", "UNIDADE"})
        set.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 40);
    const struct
    {
        double pedido, desdob, saldo, estoque;
        const char* codigo;
    } rows[] = {{100, 0, 3, 0, "A1"}, {101, 0, 0, 5, "B2"}, {101, 0, 2, 7, "C3"}, {101, 1, 4, 1, "D4"}};
    for (const auto& r : rows) {
        // The index is read before appendRow, so it points at the row about to be added.
        const qsizetype i = set.rowCount();
        set.appendRow();
        set.set(i, QStringLiteral("PEDIDO"), r.pedido);
        set.set(i, QStringLiteral("DESDOB"), r.desdob);
        set.set(i, QStringLiteral("SALDO"), r.saldo);
        set.set(i, QStringLiteral("ESTOQUE"), r.estoque);
        set.set(i, QStringLiteral("CODIGO"), QString::fromLatin1(r.codigo));
        // The four-character unit is later expected to come back as "PCA".
        set.set(i, QStringLiteral("UNIDADE"), QStringLiteral("PCAX"));
    }
    return set;
}

// One set or three sets both throw ServerError, so the answer must hold exactly the orders set and
// the items set.
TEST(OrderStatusAnswer, NeedsExactlyTheOrdersAndTheirItems)
{
    DataSetContainer one;
    one.add(OrdersSet());
    EXPECT_THROW(queries::ReadOrderStatusAnswer(one, "S"), ServerError);
    DataSetContainer three;
    three.add(OrdersSet());
    three.add(ItemsSet());
    three.add(ItemsSet());
    EXPECT_THROW(queries::ReadOrderStatusAnswer(three, "S"), ServerError);

    DataSetContainer two;
    two.add(OrdersSet());
    two.add(ItemsSet());
    const queries::OrderStatusAnswer answer = queries::ReadOrderStatusAnswer(two, "S");
    // The orders come newest first (the server's rows from the last), a blank stage stays blank.
    ASSERT_EQ(answer.orders.size(), 2u);
    EXPECT_EQ(answer.orders[0].PEDIDO, 101);
    EXPECT_EQ(answer.orders[0].SEQUENCIA, "101-0");
    EXPECT_DOUBLE_EQ(answer.orders[0].VALOR, 21);
    EXPECT_EQ(answer.orders[1].DATA_RECEBIDO, QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    EXPECT_FALSE(answer.orders[1].DATA_FATURAMENTO.isValid());
    ASSERT_EQ(answer.items.size(), 4u);
    // Item 0 has a stock of 0, and the expected stock text for it is "Não disponível".
    EXPECT_EQ(answer.items[0].infEstoque, "Não disponível");
    EXPECT_EQ(answer.items[0].UNIDADE, "PCA");

    // The items of an order part are linked by order and part; only those with a balance go on.
    const auto items = queries::ItemsOf(answer.items, answer.orders[0]);
    ASSERT_EQ(items.size(), 2u);
    const auto owed = queries::LinesWithBalance(items);
    ASSERT_EQ(owed.size(), 1u);
    EXPECT_EQ(owed[0].codigo, "C3");
    EXPECT_DOUBLE_EQ(owed[0].saldo, 2);
}

// With the server reached, the text is the given prefix, then the message, then a full stop.
// Without a prefix, the customers text is used.
TEST(OrderStatusAnswer, FailureTextsNameTheQuery)
{
    ServerQueryResult failed;
    failed.ConectouServidor = true;
    failed.MensagemErro = QStringLiteral("sem dados");
    EXPECT_EQ(ServerQueryFailureText(failed, QString::fromUtf8(queries::kStatusFailedText)),
              QString::fromUtf8("Erro ao consultar os pedidos: sem dados."));
    EXPECT_EQ(ServerQueryFailureText(failed), QString::fromUtf8("Erro ao consultar os clientes: sem dados."));
}

// Each test gets a fresh database and a fixed "today" of 5 March 2026, so the date columns can be
// compared exactly. order() binds the id as a parameter.
class NewOrderFromStatus : public ::testing::Test
{
protected:
    testsupport::FreshDatabase dir;
    store::Database& db = dir.db;
    const QDate today{2026, 3, 5};

    store::Rows order(qint64 id)
    {
        return db.select("SELECT * FROM TB_PEDIDO WHERE IDPEDIDO = :ID", {{":ID", id}});
    }
};

// Customer 12 has a billing code, terms and carrier 7. Customer 13 has a blank code, null terms
// and carrier 0. The numeric customer argument is stored as the six-digit code. DATAPEDIDO and
// DATABUSCA both come from today, in dd/MM/yyyy and yyyyMMdd. ATUALIZACAO is the text passed in.
TEST_F(NewOrderFromStatus, TakesTheCustomersTermsWithTheDefaultsOfAMissingBillingCodeAndCarrier)
{
    db.run("INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CODFAT, CONDPGTO, TRANSPORTADORA) VALUES "
           "('000012', 'COM FATURAMENTO', '20000', '30/60', 7), ('000013', 'SEM', '  ', NULL, 0)");
    // An order already there: the new one is the row the insert makes.
    db.run("INSERT INTO TB_PEDIDO (IDPEDIDO, STATUS_PEDIDO) VALUES (40, 'Transmitido')");

    const queries::NewOrderOutcome withTerms =
        queries::CreateOrderForCustomer(db, 12, "01/03/2026 08:00", today);
    ASSERT_GT(withTerms.id, 0) << withTerms.error.toStdString();
    store::Rows row = order(withTerms.id);
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row.text(0, "CODIGOCLIENTE"), "000012");
    EXPECT_EQ(row.text(0, "CODIGOFATURAMENTO"), "20000");
    EXPECT_EQ(row.text(0, "CONDICAOPAGAMENTONF"), "30/60");
    EXPECT_EQ(row.text(0, "CONDICAOPAGAMENTOOS"), "30/60");
    EXPECT_EQ(row.number(0, "CODIGOTRANSPORTADORA"), 7);
    EXPECT_EQ(row.text(0, "DATAPEDIDO"), "05/03/2026");
    EXPECT_EQ(row.text(0, "DATABUSCA"), "20260305");
    EXPECT_EQ(row.text(0, "STATUS_PEDIDO"), "Aberto");
    EXPECT_EQ(row.text(0, "ENVIADO"), "N");
    EXPECT_EQ(row.text(0, "TIPOFRETE"), "FOB");
    EXPECT_EQ(row.text(0, "FISICAJURIDICA"), "J");
    EXPECT_EQ(row.text(0, "ATIVO"), "S");
    EXPECT_EQ(row.text(0, "ATUALIZACAO"), "01/03/2026 08:00");
    EXPECT_EQ(row.number(0, "FILIAL"), -1);
    for (const char* flag :
         {"COTACAO", "RETIRA", "PICADO", "COMPLEMENTO", "AVISTA", "ADICIONAL", "DESCONTOMANGA", "MIFF"})
        EXPECT_EQ(row.text(0, flag), "N") << flag;
    EXPECT_FALSE(row.value(0, "RAZAO").isValid());

    // With a blank billing code and carrier 0, the order gets 10000 and carrier 1. Its id follows
    // the first one.
    const queries::NewOrderOutcome bare = queries::CreateOrderForCustomer(db, 13, QString(), today);
    ASSERT_GT(bare.id, withTerms.id);
    row = order(bare.id);
    EXPECT_EQ(row.text(0, "CODIGOFATURAMENTO"), "10000");
    EXPECT_EQ(row.number(0, "CODIGOTRANSPORTADORA"), 1);
    // The open-orders list follows the new order through the table's trigger.
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM TB_PEDIDOSABERTO WHERE IDPEDIDO = :ID", {{":ID", bare.id}}).toInt(),
        1);
}

// The trigger aborts every insert into TB_PEDIDO. The outcome must then report id 0, carry the
// database message in its error, and leave the row count unchanged.
TEST_F(NewOrderFromStatus, AFailedInsertGivesNoOrder)
{
    db.exec(
        "CREATE TRIGGER REFUSE BEFORE INSERT ON TB_PEDIDO BEGIN SELECT RAISE(ABORT, 'disco cheio'); END;");
    const qint64 before = db.scalar("SELECT COUNT(*) FROM TB_PEDIDO").toLongLong();
    const queries::NewOrderOutcome outcome = queries::CreateOrderForCustomer(db, 12, QString(), today);
    EXPECT_EQ(outcome.id, 0);
    EXPECT_TRUE(outcome.error.contains("disco cheio")) << outcome.error.toStdString();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PEDIDO").toLongLong(), before);
}

// The status against the reference server, through the core and through repcli.
class OrderStatusServer : public ::testing::Test
{
protected:
    // The server is shared by the suite and runs with a fixed seed and clock, so the demo data are
    // the same on every run. An ASSERT here only leaves this function.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1", "--now", "10/03/2026 10:00:00"}))
            << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Adds the DEMO user with the encrypted password "1234", which the test later logs in with. It
    // then points repcli's configuration in this directory at the running server's port.
    void SetUp() override
    {
        dir.db.run(
            "INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', "
            ":SENHA, 'S')",
            {{":SENHA", EncryptText("1234")}});
        const testsupport::ProcessResult config = testsupport::RunRepcli(
            {"config", "server", "--app-dir", dir.path(), "--host1", "127.0.0.1", "--host2", "127.0.0.1",
             "--port", QString::number(server->port()), "--user", "rest", "--password", "rest"});
        ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();
    }

    // Opens the server's database read-only on each call, so the expectations come straight from
    // the rows the server answers from.
    store::Rows serverSelect(const QString& sql)
    {
        store::Database serverDb =
            store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
        return serverDb.select(sql);
    }

    // A customer of the demo seller with an order still being worked on and one already invoiced.
    double busyCustomer()
    {
        // Finds the lowest customer code of seller 1 with at least one uninvoiced order, at least
        // one invoiced order, and at least one item with more ordered than sent. The SUMs over
        // comparisons count matching rows. It returns 0 when no customer qualifies, and the test
        // asserts that this doesn't happen.
        const store::Rows rows =
            serverSelect("SELECT PD_CODCLI FROM PEDIDO WHERE PD_CODVEN = 1 GROUP BY PD_CODCLI HAVING "
                         "SUM(DATA_FATURAMENTO IS NULL) > 0 AND SUM(DATA_FATURAMENTO IS NOT NULL) > 0 AND "
                         "(SELECT COUNT(*) FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED "
                         "WHERE P.PD_CODCLI = "
                         "PEDIDO.PD_CODCLI AND I.IT_QTDPED > I.IT_QTDENV) > 0 ORDER BY PD_CODCLI LIMIT 1");
        return rows.isEmpty() ? 0 : rows.number(0, "PD_CODCLI");
    }

    static testsupport::SalesServerProcess* server;
    testsupport::FreshDatabase dir;
};
testsupport::SalesServerProcess* OrderStatusServer::server = nullptr;

// The login and seller code match the user and seller from SetUp and busyCustomer. The lambda runs
// inside RunServerQuery and stores the answer by reference.
TEST_F(OrderStatusServer, ListsTheCustomersOrdersWithTheirStagesAndBalances)
{
    const double customer = busyCustomer();
    ASSERT_GT(customer, 0) << "the demo data hold no customer with open and invoiced orders";
    AppContext app;
    app.SetAppDir(dir.path());
    app.Login = "DEMO";
    app.Password = "1234";
    app.SellerCode = 1;
    TClientModule module(server->endpoints());
    queries::OrderStatusAnswer answer;
    const ServerQueryResult result =
        RunServerQuery(module, dir.databasePath(), app, [&](const TSMClient& client) {
            answer = queries::ConsultaPedidos(client, customer, app);
        });
    ASSERT_EQ(ClassifyServerQuery(result), ServerQueryEnd::Received) << result.MensagemErro.toStdString();

    // The same ordering as the answer, newest date first, then highest number first, lets rows be
    // compared by index.
    const store::Rows expected = serverSelect(
        QStringLiteral(
            "SELECT PD_NUMPED, PD_VLRTOT, DATA_FATURAMENTO, DATA_CREDITO, PD_DATPED FROM PEDIDO WHERE "
            "PD_CODCLI = %1 ORDER BY PD_DATPED DESC, PD_NUMPED DESC")
            .arg(customer));
    ASSERT_EQ(int(answer.orders.size()), expected.size());
    int invoiced = 0;
    for (int i = 0; i < expected.size(); ++i) {
        const StatusOrder& o = answer.orders[size_t(i)];
        EXPECT_EQ(o.PEDIDO, expected.number(i, "PD_NUMPED"));
        EXPECT_DOUBLE_EQ(o.VALOR, expected.number(i, "PD_VLRTOT"));
        const bool isInvoiced = expected.value(i, "DATA_FATURAMENTO").isValid();
        invoiced += isInvoiced;
        EXPECT_EQ(queries::StageReached(o, OrderStage::Faturamento), isInvoiced) << o.PEDIDO;
        EXPECT_EQ(queries::StageReached(o, OrderStage::Credito), expected.value(i, "DATA_CREDITO").isValid())
            << o.PEDIDO;
        EXPECT_TRUE(queries::StageReached(o, OrderStage::Recebido)) << o.PEDIDO;
        if (isInvoiced) {
            EXPECT_TRUE(queries::StageReached(o, OrderStage::Separacao));
            EXPECT_TRUE(queries::StageReached(o, OrderStage::Conferencia));
        }
    }
    // Together these checks prove that the answer held both invoiced and uninvoiced orders.
    EXPECT_GT(invoiced, 0);
    EXPECT_LT(invoiced, expected.size());

    // Items with a balance are expected in order of order number, then item id, with balance =
    // ordered − sent.
    const store::Rows owed = serverSelect(
        QStringLiteral(
            "SELECT I.IT_CODPRO, I.IT_QTDPED - I.IT_QTDENV AS SALDO FROM PEDIDO_ITEM I JOIN PEDIDO P ON "
            "P.PD_NUMPED = I.PD_NUMPED WHERE P.PD_CODCLI = %1 AND I.IT_QTDPED > I.IT_QTDENV ORDER BY "
            "I.PD_NUMPED, I.ID")
            .arg(customer));
    const auto lines = queries::LinesWithBalance(answer.items);
    ASSERT_EQ(int(lines.size()), owed.size());
    for (int i = 0; i < owed.size(); ++i) {
        EXPECT_EQ(lines[size_t(i)].codigo, owed.text(i, "IT_CODPRO"));
        EXPECT_DOUBLE_EQ(lines[size_t(i)].saldo, owed.number(i, "SALDO"));
    }

    // repcli prints the same orders and items.
    const testsupport::ProcessResult run = testsupport::RunRepcli(
        {"status", "--app-dir", dir.path(), "--customer", QString::number(qint64(customer))});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("# Pedidos (%1)").arg(expected.size())))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("# Itens (%1)").arg(owed.size()))) << run.out.toStdString();
    // The first printed order line begins with its sequence, "<number>-0", and a tab.
    const QString firstLine = QStringLiteral("%1-0\t").arg(qint64(answer.orders[0].PEDIDO));
    EXPECT_TRUE(run.out.contains(firstLine)) << run.out.toStdString();
}

// Without --customer, repcli exits with 2. With a customer but no user in the database, it exits
// with 1 and reports the missing user on stderr.
TEST_F(OrderStatusServer, RepcliRefusesWithoutACustomerOrAUser)
{
    EXPECT_EQ(testsupport::RunRepcli({"status", "--app-dir", dir.path()}).exitCode, 2);
    dir.db.run("DELETE FROM TB_USUARIO");
    const testsupport::ProcessResult run =
        testsupport::RunRepcli({"status", "--app-dir", dir.path(), "--customer", "3"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("Nenhum usuário")) << run.err.toStdString();
}

} // namespace
