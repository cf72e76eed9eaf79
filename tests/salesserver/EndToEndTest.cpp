// The built salesserver on a loopback port, called through the program's own proxy.
#include "common/AppContext.h"
#include "common/SqlText.h"
#include "server/DownloadFields.h"
#include "server/RestCall.h"
#include "server/TSMClient.h"
#include "store/Database.h"
#include "support/SalesServerProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

namespace {

// The fixed moment given to the server with --now, so the seeded data and the marks it returns are
// the same on every run.
const QString kNow = QStringLiteral("01/03/2026 10:00:00");
// The user kind most calls pass.
const QString kV = QStringLiteral("VENDEDOR");

class SalesServerTest : public ::testing::Test
{
protected:
    // One server process is started for the whole suite and shared by its tests. It is seeded with
    // demo data at scale 1 at the fixed moment. Because the process is shared, each test sees the
    // changes earlier tests made, such as products edited or deleted and orders stored.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1", "--now", kNow}))
            << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        // The pointer is reset so no stale pointer outlives the suite.
        delete server;
        server = nullptr;
    }

    // A typed client for the shared server. The password can be overridden to test a refused
    // login. The timeouts bound how long a hanging call can hold up a test.
    static TSMClient client(const QString& password = QStringLiteral("rest"))
    {
        RestConnection connection;
        connection.host = server->host();
        connection.port = server->port();
        connection.user = server->user();
        connection.password = password;
        connection.connectTimeoutMs = 5000;
        connection.inactivitySeconds = 60;
        return TSMClient(connection);
    }

    // A raw HTTP client with the rest credentials, for the admin routes and requests the typed
    // client does not make.
    static httplib::Client http()
    {
        httplib::Client c(server->host().toStdString(), server->port());
        c.set_basic_auth("rest", "rest");
        return c;
    }

    // Opens the server's database read-only on each call, so the test sees what the server
    // actually stored. The busy timeout lets the read wait while the server holds a write lock,
    // instead of failing at once.
    static QVariant scalar(const QString& sql)
    {
        store::Database db =
            store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
        db.setBusyTimeout(5000);
        return db.scalar(sql);
    }

    static testsupport::SalesServerProcess* server;
};

testsupport::SalesServerProcess* SalesServerTest::server = nullptr;

// The one dataset of an answer, copied out of the container.
DataSet Single(const DataSetContainer& container)
{
    return RequireSingle(container);
}

void ExpectFields(const QString& method, const DataSetContainer& answer)
{
    // Compares an answer with the program's download specification. The dataset count must equal
    // the spec's, and no dataset may lack a field the spec lists for its position. The ASSERTs
    // return early for an unknown method or a wrong count, so the loop never reads a missing
    // dataset.
    const DownloadMethod* spec = FindDownloadMethod(method);
    ASSERT_NE(spec, nullptr) << method.toStdString();
    ASSERT_EQ(answer.count(), qsizetype(spec->dataSets.size())) << method.toStdString();
    for (int i = 0; i < int(answer.count()); ++i)
        EXPECT_EQ(MissingDownloadFields(method, i, answer.at(i)), QStringList()) << method.toStdString();
}

// Builds an order upload in the shape the program sends: a Pedido header with one row, and an
// Itens set with one row per product. Each item is two units at the same unit price, and the note
// carries accented characters and a dash.
DataSetContainer OrderContainer(qint64 localId, const QString& placedAt, const QStringList& products)
{
    DataSetContainer c;
    DataSet& header = c.add(QStringLiteral("Pedido"));
    header.addColumn(QStringLiteral("IDPEDIDO"), FieldType::Int32);
    header.addColumn(QStringLiteral("DATAPEDIDO"), FieldType::AnsiString, 30);
    header.addColumn(QStringLiteral("CODIGOCLIENTE"), FieldType::AnsiString, 10);
    header.addColumn(QStringLiteral("VALOR"), FieldType::Double);
    header.addColumn(QStringLiteral("OBSERVACOES"), FieldType::WideMemo);
    header.appendRow();
    header.set(0, QStringLiteral("IDPEDIDO"), localId);
    header.set(0, QStringLiteral("DATAPEDIDO"), placedAt);
    header.set(0, QStringLiteral("CODIGOCLIENTE"), QStringLiteral("000003"));
    header.set(0, QStringLiteral("VALOR"), 250.5);
    header.set(0, QStringLiteral("OBSERVACOES"), QStringLiteral("Entregar após às 14h — ligar antes"));
    DataSet& items = c.add(QStringLiteral("Itens"));
    items.addColumn(QStringLiteral("IDITENSPEDIDO"), FieldType::Int32);
    items.addColumn(QStringLiteral("CODIGOPRODUTO"), FieldType::AnsiString, 20);
    items.addColumn(QStringLiteral("QUANTIDADE"), FieldType::Double);
    items.addColumn(QStringLiteral("VALORUNITARIO"), FieldType::Double);
    for (int i = 0; i < products.size(); ++i) {
        items.appendRow();
        items.set(i, QStringLiteral("IDITENSPEDIDO"), i + 1);
        items.set(i, QStringLiteral("CODIGOPRODUTO"), products[i]);
        items.set(i, QStringLiteral("QUANTIDADE"), 2.0);
        items.set(i, QStringLiteral("VALORUNITARIO"), 10.25);
    }
    return c;
}

} // namespace

TEST_F(SalesServerTest, EveryDownloadAnswersTheSharedFields)
{
    const TSMClient c = client();
    const QJsonObject kits{{"Tipo", kV}, {"Vendedor", 1}};
    const QJsonObject freight{{"Tipo", kV}, {"Codigo", 1}};
    QString message;
    QString mark;
    // Each download method with the arguments the program sends at first sync. The message and
    // mark outputs are filled by the calls that return them.
    const std::vector<std::pair<QString, std::function<DataSetContainer()>>> calls{
        {"AutenticaUsuarioJSON", [&] { return c.AutenticaUsuarioJSON("DEMO", "1234", "V", kV, message); }},
        {"LiberaUsuarioJSON", [&] { return c.LiberaUsuarioJSON("DEMO", "1234", kV); }},
        {"AtualizaEmpresaJSON", [&] { return c.AtualizaEmpresaJSON(1, kV); }},
        {"AtualizaProdutoJSON", [&] { return c.AtualizaProdutoJSON("INICIAL", 1, kV, 0, 0, 0, 0, mark); }},
        {"AtualizaPrecosPromocaoJSON", [&] { return c.AtualizaPrecosPromocaoJSON(1, "V"); }},
        {"AtualizaEstoqueJSON", [&] { return c.AtualizaEstoqueJSON(1, "V"); }},
        {"AtualizaPrecosNegociadosJSON", [&] { return c.AtualizaPrecosNegociadosJSON(1, kV); }},
        {"AtualizaCodigoOriginalJSON", [&] { return c.AtualizaCodigoOriginalJSON(1); }},
        {"AtualizaFornecedorJSON", [&] { return c.AtualizaFornecedorJSON(1); }},
        {"AtualizaMarcasJSON", [&] { return c.AtualizaMarcasJSON(1, kV); }},
        {"AtualizaConcorrenteJSON", [&] { return c.AtualizaConcorrenteJSON(1, kV); }},
        {"AtualizaItensConcorrenteJSON",
         [&] { return c.AtualizaItensConcorrenteJSON(1, "INICIAL", 0, 0, 0, 0, kV); }},
        {"AtualizaOfertasJSON", [&] { return c.AtualizaOfertasJSON(1, kV); }},
        {"AtualizaClienteJSON", [&] { return c.AtualizaClienteJSON(1, kV); }},
        {"AtualizaDocumentosJSON", [&] { return c.AtualizaDocumentosJSON(1, kV); }},
        {"AtualizaHistoricoPedidosJSON", [&] { return c.AtualizaHistoricoPedidosJSON(1, "V"); }},
        {"AtualizaVendasJSON", [&] { return c.AtualizaVendasJSON(1, "V"); }},
        {"AtualizaUltimasVendasJSON", [&] { return c.AtualizaUltimasVendasJSON(1, kV); }},
        {"AtualizaTabConvClienteProdJSON", [&] { return c.AtualizaTabConvClienteProdJSON(1, kV); }},
        {"AtualizaEstadoJSON", [&] { return c.AtualizaEstadoJSON(1, "V"); }},
        {"AtualizaProtocolosJSON", [&] { return c.AtualizaProtocolosJSON(1, "V"); }},
        {"AtualizaPrazoJSON", [&] { return c.AtualizaPrazoJSON(1); }},
        {"AtualizaDescontoAvJSON", [&] { return c.AtualizaDescontoAvJSON(1); }},
        {"AtualizaTransportadoraJSON", [&] { return c.AtualizaTransportadoraJSON(1, "V"); }},
        {"AtualizaCodigoFatJSON", [&] { return c.AtualizaCodigoFatJSON(1); }},
        {"AtualizaAvisosJSON", [&] { return c.AtualizaAvisosJSON(1); }},
        {"AtualizaImagensJSON", [&] { return c.AtualizaImagensJSON(1, kV); }},
        {"DataViradaListaJSON", [&] { return c.DataViradaListaJSON(1, kV); }},
        {"EstruturaKits", [&] { return c.EstruturaKits(kits); }},
        {"AtualizaFretes", [&] { return c.AtualizaFretes(freight); }},
        {"ConsultaPedidosJSON", [&] { return c.ConsultaPedidosJSON(3, kV); }},
    };
    // Each answer must carry every shared field and at least one row in its first dataset.
    for (const auto& [method, call] : calls) {
        SCOPED_TRACE(method.toStdString());
        const DataSetContainer answer = call();
        ExpectFields(method, answer);
        EXPECT_FALSE(answer.at(0).isEmpty());
    }
    // A successful login leaves the message empty. The product download sets the mark to the fixed
    // day, followed by a time.
    EXPECT_TRUE(message.isEmpty());
    EXPECT_EQ(mark.left(10), QStringLiteral("01/03/2026"));

    // The user and the company records the program's check relies on.
    const DataSet user = Single(c.LiberaUsuarioJSON("demo", "1234", kV));
    EXPECT_EQ(user.field(0, QStringLiteral("CODIGO")).asInt(), 1);
    EXPECT_TRUE(RequireSingle(c.LiberaUsuarioJSON("DEMO", "9999", kV)).isEmpty());
    // Even when asked with company 0, the company record answers, and its version equals the
    // constant compiled into the program.
    EXPECT_EQ(RequireSingle(c.AtualizaEmpresaJSON(0, kV)).field(0, QStringLiteral("VERSAO")).asString(),
              QString::fromLatin1(kProgramVersion));
    // Customers are the seller's own; a supervisor sees every one.
    const qsizetype own = RequireSingle(c.AtualizaClienteJSON(1, kV)).rowCount();
    EXPECT_EQ(own, scalar("SELECT COUNT(*) FROM CLIENTE WHERE CL_REPRES = 1").toInt());
    EXPECT_EQ(RequireSingle(c.AtualizaClienteJSON(6, kV)).rowCount(), 300);
}

TEST_F(SalesServerTest, IncrementalCatalogueAnswersExactlyTheChangedAndTheDeletedProduct)
{
    const TSMClient c = client();
    QString mark;
    // The full download (INICIAL) sets a 23-character mark. The slices below read the day from its
    // first ten characters, then the hour, minute, second and milliseconds at positions 11, 14, 17
    // and 20.
    const qsizetype full =
        RequireSingle(c.AtualizaProdutoJSON("INICIAL", 1, kV, 0, 0, 0, 0, mark)).rowCount();
    ASSERT_EQ(mark.size(), 23) << mark.toStdString();
    // Right after a full download, nothing is newer than the mark.
    EXPECT_FALSE(c.PrecisaAtualizar(QJsonObject{{"DATA", mark}}));

    // Through the admin routes, one product gets a new price and quantity and another is deleted.
    // A write to a column outside the allowed set is refused with 400.
    httplib::Client admin = http();
    auto changed =
        admin.Post("/admin/produto/100010", R"({"PR_PRECO": 123.45, "PR_QTDPRO1": 7})", "application/json");
    ASSERT_TRUE(changed);
    ASSERT_EQ(changed->status, 200) << changed->body;
    auto deleted = admin.Delete("/admin/produto/100020");
    ASSERT_TRUE(deleted);
    ASSERT_EQ(deleted->status, 200) << deleted->body;
    EXPECT_EQ(admin.Post("/admin/produto/100010", R"({"PR_SENHA": 1})", "application/json")->status, 400);

    QString next;
    // Asking from the old mark returns exactly the two touched products. The changed one has its
    // new price. The deleted one comes as a row whose description is EXCLUIR, with its second
    // description still filled.
    const DataSet rows =
        Single(c.AtualizaProdutoJSON(mark.left(10), 1, kV, mark.mid(11, 2).toInt(), mark.mid(14, 2).toInt(),
                                     mark.mid(17, 2).toInt(), mark.mid(20, 3).toInt(), next));
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(MissingDownloadFields(QStringLiteral("AtualizaProdutoJSON"), 0, rows), QStringList());
    EXPECT_EQ(rows.field(0, QStringLiteral("PR_CODPRO")).asString(), QStringLiteral("100010"));
    EXPECT_DOUBLE_EQ(rows.field(0, QStringLiteral("PR_PRECO")).asDouble(), 123.45);
    EXPECT_NE(rows.field(0, QStringLiteral("PR_DESCRI")).asString(), QStringLiteral("EXCLUIR"));
    EXPECT_EQ(rows.field(1, QStringLiteral("PR_CODPRO")).asString(), QStringLiteral("100020"));
    EXPECT_EQ(rows.field(1, QStringLiteral("PR_DESCRI")).asString(), QStringLiteral("EXCLUIR"));
    EXPECT_FALSE(rows.field(1, QStringLiteral("PR_DESCRI2")).asString().isEmpty());
    EXPECT_GT(next, mark.left(10) + QLatin1Char(' ')); // same day, later moment

    // After the changes, the old mark needs an update, the new mark does not, and INICIAL does.
    EXPECT_TRUE(c.PrecisaAtualizar(QJsonObject{{"DATA", mark}}));
    EXPECT_FALSE(c.PrecisaAtualizar(QJsonObject{{"DATA", next}}));
    EXPECT_TRUE(c.PrecisaAtualizar(QJsonObject{{"DATA", "INICIAL"}}));
    // A later full download leaves out the deleted product, one row fewer than before.
    EXPECT_EQ(RequireSingle(c.AtualizaProdutoJSON("INICIAL", 1, kV, 0, 0, 0, 0, mark)).rowCount(), full - 1);
    // An impossible day in the mark is refused as a server error rather than read as some other
    // date.
    EXPECT_THROW(c.AtualizaProdutoJSON("31/02/2026", 1, kV, 0, 0, 0, 0, mark), ServerError);
}

TEST_F(SalesServerTest, OneOrderSentTwiceIsStoredOnce)
{
    const TSMClient c = client();
    const QString placed = QStringLiteral("01/03/2026 09:12:00");
    // The same order sent twice from the same station returns the same number, and one header with
    // its three items is stored.
    const DataSetContainer order = OrderContainer(41, placed, {"100001", "100002", "100003"});
    const qint64 first = c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", order);
    EXPECT_GT(first, 0);
    EXPECT_EQ(c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", order), first);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO WHERE IDPEDIDO_REP = 41").toInt(), 1);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDO_ITEM WHERE PD_NUMPED = %1").arg(first)).toInt(),
        3);
    // The stored header text keeps the accented note intact.
    EXPECT_TRUE(scalar(QStringLiteral("SELECT CABECALHO FROM PEDIDO WHERE PD_NUMPED = %1").arg(first))
                    .toString()
                    .contains(QStringLiteral("após às 14h")));
    // Another station or another local order is another order.
    EXPECT_NE(c.RecebePedidoJSON(1, "NOTE-2", "MR", order), first);
    EXPECT_NE(c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", OrderContainer(42, placed, {"100001"})), first);
    // A new database file on the same computer starts its ids again: its order 41 of the same day
    // for another customer, or of another total, is another order and is stored.
    DataSetContainer otherCustomer = OrderContainer(41, placed, {"100001", "100002", "100003"});
    otherCustomer.at(0).set(0, QStringLiteral("CODIGOCLIENTE"), QStringLiteral("000007"));
    DataSetContainer otherTotal = OrderContainer(41, placed, {"100001", "100002", "100003"});
    otherTotal.at(0).set(0, QStringLiteral("VALOR"), 99.9);
    // Each variant is stored as its own order, and sending a variant again returns its number. So
    // duplicates are matched on the order's content as well as on its local id and station.
    const qint64 second = c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", otherCustomer);
    const qint64 third = c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", otherTotal);
    EXPECT_NE(second, first);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO WHERE IDPEDIDO_REP = 41 AND ESTACAO = 'NOTE-DEMO'").toInt(),
              3);
    EXPECT_EQ(c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", otherCustomer), second);

    // A bad order is refused and leaves nothing behind.
    const int before = scalar("SELECT COUNT(*) FROM PEDIDO").toInt();
    EXPECT_THROW(
        c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", OrderContainer(43, placed, {"100001", "NAOEXISTE"})),
        ServerError);
    DataSetContainer headerOnly;
    headerOnly.add(OrderContainer(44, placed, {"100001"}).at(0));
    EXPECT_THROW(c.RecebePedidoJSON(1, "NOTE-DEMO", "MR", headerOnly), ServerError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO").toInt(), before);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM PEDIDO_ITEM WHERE PD_NUMPED NOT IN (SELECT PD_NUMPED FROM PEDIDO)")
                  .toInt(),
              0);

    // The received order shows in the customer's order status.
    const DataSetContainer status = c.ConsultaPedidosJSON(3, kV);
    // The order status for customer 3 must include the number just received.
    bool found = false;
    for (qsizetype r = 0; r < status.at(0).rowCount(); ++r)
        found = found || status.at(0).field(r, QStringLiteral("PEDIDO")).asInt64() == first;
    EXPECT_TRUE(found);
}

TEST_F(SalesServerTest, BranchOrderIsStoredOnceWithItsBranchQuantities)
{
    // A branch order comes as one flat dataset with one line per branch for the same item. Here
    // item 1 is split 6 and 4 between branches 1 and 2, out of a total of 10.
    DataSetContainer order;
    DataSet& lines = order.add(QStringLiteral("PedidoFilial"));
    for (const char* name : {"IDPEDIDO", "IDITENSPEDIDO", "FILIAL"})
        lines.addColumn(QString::fromLatin1(name), FieldType::Int32);
    for (const char* name : {"DATAPEDIDO", "CODIGOCLIENTE", "CODIGOPRODUTO"})
        lines.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 30);
    for (const char* name : {"VALOR", "QTDETOTAL", "VALORUNITARIO", "QUANTIDADE"})
        lines.addColumn(QString::fromLatin1(name), FieldType::Double);
    const int branches[] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        lines.appendRow();
        lines.set(i, QStringLiteral("IDPEDIDO"), 77);
        lines.set(i, QStringLiteral("IDITENSPEDIDO"), 1);
        lines.set(i, QStringLiteral("FILIAL"), branches[i]);
        lines.set(i, QStringLiteral("DATAPEDIDO"), QStringLiteral("01/03/2026"));
        lines.set(i, QStringLiteral("CODIGOCLIENTE"), QStringLiteral("000003"));
        lines.set(i, QStringLiteral("CODIGOPRODUTO"), QStringLiteral("100005"));
        lines.set(i, QStringLiteral("VALOR"), 100.0);
        lines.set(i, QStringLiteral("QTDETOTAL"), 10.0);
        lines.set(i, QStringLiteral("VALORUNITARIO"), 10.0);
        lines.set(i, QStringLiteral("QUANTIDADE"), i == 0 ? 6.0 : 4.0);
    }
    const TSMClient c = client();
    // Sent twice, it is still one order. The item is stored once, and the branch quantities sum
    // back to the total: 6 + 4 = 10.
    const qint64 number = c.RecebePedidoFilialJSON(1, "NOTE-DEMO", "MR", order);
    EXPECT_GT(number, 0);
    EXPECT_EQ(c.RecebePedidoFilialJSON(1, "NOTE-DEMO", "MR", order), number);
    EXPECT_EQ(
        scalar(QStringLiteral("SELECT COUNT(*) FROM PEDIDO_ITEM WHERE PD_NUMPED = %1").arg(number)).toInt(),
        1);
    EXPECT_EQ(
        scalar(
            QStringLiteral("SELECT SUM(QUANTIDADE) FROM PEDIDO_ITEM_FILIAL WHERE PD_NUMPED = %1").arg(number))
            .toDouble(),
        10.0);
}

TEST_F(SalesServerTest, InjectedConditionsAreRefusedAndChangeNothing)
{
    const TSMClient c = client();
    // The customer count is taken first, to prove that none of the refused conditions removed
    // anything.
    const int customers = scalar("SELECT COUNT(*) FROM CLIENTE").toInt();
    // A second statement, a subquery, a column outside the list, and an always-true OR. Both the
    // customer search and the agenda search must refuse each one.
    const QStringList attacks{
        QStringLiteral("(CL_SEQCLI IS NOT NULL) AND (CL_ESTADO = 'SP'); DROP TABLE CLIENTE"),
        QStringLiteral("(CL_SEQCLI IS NOT NULL) AND (CL_SEQCLI IN (SELECT CL_SEQCLI FROM CLIENTE))"),
        QStringLiteral("(CL_SEQCLI IS NOT NULL) AND (SENHA = '1234')"),
        QStringLiteral("(CL_ESTADO = 'SP') OR 1=1"),
    };
    for (const QString& attack : attacks) {
        SCOPED_TRACE(attack.toStdString());
        try {
            c.BuscaCadastroNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", attack}}});
            ADD_FAILURE() << "accepted";
        } catch (const ServerError& e) {
            // The refusal's message names the search condition.
            EXPECT_TRUE(e.message().contains(QStringLiteral("condição de busca"), Qt::CaseInsensitive))
                << e.message().toStdString();
        }
        EXPECT_THROW(
            c.BuscaCadastroAgendaNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", attack}}},
                                          QJsonArray{QJsonObject{{"Ordem", " ORDER BY AGRP.AG_DATA_BUSCA"}}}),
            ServerError);
    }
    // A bad ordering is refused even with a valid condition.
    EXPECT_THROW(
        c.BuscaCadastroAgendaNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", "WHERE AGRP.AG_VENDEDOR = 1"}}},
                                      QJsonArray{QJsonObject{{"Ordem", " ORDER BY 1; DROP TABLE AGENDA"}}}),
        ServerError);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLIENTE").toInt(), customers);
    // The agenda table must still exist; a dropped table would make this count fail.
    EXPECT_TRUE(scalar("SELECT COUNT(*) FROM AGENDA").isValid());

    // The condition the program builds for a name, a state and a document finds the customer,
    // whoever its seller is.
    const QString name = scalar("SELECT CL_RAZAO FROM CLIENTE WHERE CL_REPRES <> 1 LIMIT 1").toString();
    // Built the way the program builds it: the first two words of the name, matched against the
    // company name or the trade name.
    const QString condition =
        QStringLiteral("(CL_SEQCLI IS NOT NULL) AND (") +
        BuildWordsFilter(QStringLiteral("CL_RAZAO"), name.section(' ', 0, 1)) + QStringLiteral(" OR (") +
        BuildWordsFilter(QStringLiteral("CL_FANTASIA"), name.section(' ', 0, 1)) + QStringLiteral("))");
    const DataSet found =
        Single(c.BuscaCadastroNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", condition}}}));
    ExpectFields(QStringLiteral("BuscaCadastroNovoJSON"),
                 c.BuscaCadastroNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", condition}}}));
    EXPECT_GT(found.rowCount(), 0);
}

TEST_F(SalesServerTest, AgendaIsKeptPerSeller)
{
    const TSMClient c = client();
    DataSetContainer entry;
    // The entry takes its columns from the download spec's own dataset layout. AG_ID and
    // AG_IDINTERNO are 0 here; below, setting AG_ID to the stored id turns the same entry into an
    // edit.
    entry.add(MakeDownloadDataSet(QStringLiteral("RecebeAgendaJSON")));
    DataSet& row = entry.at(0);
    row.appendRow();
    row.set(0, QStringLiteral("AG_ID"), 0);
    row.set(0, QStringLiteral("AG_IDINTERNO"), 0.0);
    row.set(0, QStringLiteral("AG_CODCLI"), 3.0);
    row.set(0, QStringLiteral("AG_VENDEDOR"), 1.0);
    row.set(0, QStringLiteral("AG_STATUS"), QStringLiteral("ABERTO"));
    row.set(0, QStringLiteral("AG_DATA"), QDateTime(QDate(2026, 3, 5), QTime(0, 0)));
    row.set(0, QStringLiteral("AG_DATA_BUSCA"), QStringLiteral("20260305"));
    row.set(0, QStringLiteral("AG_MENSAGEM"), QStringLiteral("Visitar para apresentar a linha de freios"));
    const DataSetContainer stored = c.RecebeAgendaJSON(1, entry);
    ExpectFields(QStringLiteral("RecebeAgendaJSON"), stored);
    // The server assigns the internal id and returns the stored row.
    EXPECT_GT(stored.at(0).field(0, QStringLiteral("AG_IDINTERNO")).asDouble(), 0);

    // The condition names seller 1 explicitly, as the program writes it; the results must still be
    // limited to the caller.
    const QString condition = QStringLiteral("WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_STATUS = 'ABERTO') AND "
                                             "(AGRP.AG_DATA_BUSCA <= '20260305')");
    const QJsonArray order{QJsonObject{{"Ordem", " ORDER BY AGRP.AG_DATA_BUSCA"}}};
    const DataSetContainer mine =
        c.BuscaCadastroAgendaNovoJSON(1, QJsonArray{QJsonObject{{"Condicao", condition}}}, order);
    ExpectFields(QStringLiteral("BuscaCadastroAgendaNovoJSON"), mine);
    // The demo's own open entries of seller 1 up to that day, and the one just stored.
    EXPECT_EQ(mine.at(0).rowCount(),
              scalar("SELECT COUNT(*) FROM AGENDA WHERE AG_VENDEDOR = 1 AND AG_STATUS = 'ABERTO' AND "
                     "AG_DATA_BUSCA <= '20260305'")
                  .toInt());
    EXPECT_GE(mine.at(0).rowCount(), 2);
    // Rows carry the joined customer name.
    EXPECT_FALSE(mine.at(0).field(0, QStringLiteral("CL_RAZAO")).asString().isEmpty());
    // Another seller naming seller 1 in the condition still sees only his own entries.
    EXPECT_EQ(c.BuscaCadastroAgendaNovoJSON(2, QJsonArray{QJsonObject{{"Condicao", condition}}}, order)
                  .at(0)
                  .rowCount(),
              0);
    // Editing another seller's entry is refused.
    row.set(0, QStringLiteral("AG_ID"), stored.at(0).field(0, QStringLiteral("AG_ID")).asInt());
    EXPECT_THROW(c.RecebeAgendaJSON(2, entry), ServerError);
}

TEST_F(SalesServerTest, UploadsAreStoredAndQueriesAnswer)
{
    const TSMClient c = client();
    // Logs a connection with the station, address and user values as quoted text, as the program
    // sends them; exactly one CONEXAO row with that note must follow.
    c.GravaDadosConexaoJSON(1, 0, -1, 0, "1.01.030", "Liberação de Acesso", "SERIAL", "'NOTE-DEMO'", "''",
                            "'127.0.0.1'", "demo", "NORVEX", "V");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CONEXAO WHERE OBS = 'Liberação de Acesso'").toInt(), 1);

    DataSetContainer notices;
    DataSet& notice = notices.add(QStringLiteral("Avisos"));
    for (const char* name : {"STATUSPRODUTO", "CODIGO_PRODUTO", "HISTORICO", "OBSERVACOES"})
        notice.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 60);
    notice.addColumn(QStringLiteral("IDAVISOPRODUTO"), FieldType::Int32);
    notice.appendRow();
    notice.set(0, QStringLiteral("IDAVISOPRODUTO"), 1);
    notice.set(0, QStringLiteral("STATUSPRODUTO"), QStringLiteral("F"));
    notice.set(0, QStringLiteral("CODIGO_PRODUTO"), QStringLiteral("100001"));
    notice.set(0, QStringLiteral("HISTORICO"), QStringLiteral("Cliente pediu 10 peças"));
    // The same notice sent twice leaves one AVISO_PRODUTO row.
    EXPECT_TRUE(c.AtualizaAvisosProdutosJSON(1, "NOTE-DEMO", notices));
    EXPECT_TRUE(c.AtualizaAvisosProdutosJSON(1, "NOTE-DEMO", notices));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM AVISO_PRODUTO").toInt(), 1);

    // A message opens a conversation; sent again it keeps its number; the company's answer returns.
    DataSetContainer messages;
    DataSet& message = messages.add(QStringLiteral("Comunicacao"));
    message.addColumn(QStringLiteral("ID"), FieldType::Int32);
    message.addColumn(QStringLiteral("IDINTERNO"), FieldType::Double);
    for (const char* name : {"TIPO", "DATA", "HORA", "DATABUSCA", "ASSUNTO", "OBSERVACOES"})
        message.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 50);
    message.appendRow();
    message.set(0, QStringLiteral("ID"), 1);
    message.set(0, QStringLiteral("TIPO"), QStringLiteral("MENSAGEM"));
    message.set(0, QStringLiteral("DATA"), QStringLiteral("01/03/2026"));
    message.set(0, QStringLiteral("HORA"), QStringLiteral("09:00:00"));
    message.set(0, QStringLiteral("DATABUSCA"), QStringLiteral("20260301"));
    message.set(0, QStringLiteral("ASSUNTO"), QStringLiteral("PRAZO DE ENTREGA"));
    message.set(0, QStringLiteral("OBSERVACOES"), QStringLiteral("Qual o prazo para Manaus?"));
    const DataSetContainer sent = c.RecebeComunicacaoJSON(1, messages);
    ExpectFields(QStringLiteral("RecebeComunicacaoJSON"), sent);
    // The server's internal id numbers the conversation. Sent again, the message keeps that
    // number, and no second row is stored.
    const double conversation = sent.at(0).field(0, QStringLiteral("IDINTERNO")).asDouble();
    EXPECT_GT(conversation, 0);
    EXPECT_EQ(c.RecebeComunicacaoJSON(1, messages).at(0).field(0, QStringLiteral("IDINTERNO")).asDouble(),
              conversation);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM COMUNICACAO").toInt(), 1);

    httplib::Client admin = http();
    // The admin answer route takes the seller and the conversation number.
    const std::string path = "/admin/resposta/1/" + std::to_string(qint64(conversation));
    auto answered =
        admin.Post(path.c_str(), R"({"OBSERVACOES":"Cinco dias úteis.","USUARIO_RETORNO":"LOGÍSTICA"})",
                   "application/json");
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->status, 200) << answered->body;
    // The program asks for answers by listing its open conversations with their internal ids.
    DataSetContainer pending;
    DataSet& open = pending.add(QStringLiteral("Pendentes"));
    open.addColumn(QStringLiteral("ID"), FieldType::Int32);
    open.addColumn(QStringLiteral("IDINTERNO"), FieldType::Double);
    open.appendRow();
    open.set(0, QStringLiteral("ID"), 1);
    open.set(0, QStringLiteral("IDINTERNO"), conversation);
    const DataSetContainer answers = c.RetornaComunicacaoJSON(1, pending);
    ExpectFields(QStringLiteral("RetornaComunicacaoJSON"), answers);
    ASSERT_EQ(answers.at(0).rowCount(), 1);
    EXPECT_EQ(answers.at(0).field(0, QStringLiteral("OBSERVACOES")).asString(),
              QStringLiteral("Cinco dias úteis."));
    // The answer belongs to the conversation the program keeps by date, time and subject.
    for (const auto& [column, value] :
         {std::pair{"DATA", "01/03/2026"}, std::pair{"HORA", "09:00:00"}, std::pair{"DATABUSCA", "20260301"},
          std::pair{"ASSUNTO", "PRAZO DE ENTREGA"}})
        EXPECT_EQ(answers.at(0).field(0, QString::fromLatin1(column)).asString(), QString::fromUtf8(value))
            << column;

    // An open-orders report row with only the local id and the update kind set. The server answers
    // with an internal id of its own.
    DataSetContainer report;
    DataSet& open2 = report.add(QStringLiteral("PedidosAberto"));
    open2.addColumn(QStringLiteral("IDPEDIDO"), FieldType::Int32);
    open2.addColumn(QStringLiteral("IDINTERNO"), FieldType::Int32);
    for (const char* name : {"CODIGOCLIENTE", "NOMECLIENTE", "TIPOATUALIZACAO"})
        open2.addColumn(QString::fromLatin1(name), FieldType::AnsiString, 100);
    open2.addColumn(QStringLiteral("VALORPEDIDO"), FieldType::Double);
    open2.appendRow();
    open2.set(0, QStringLiteral("IDPEDIDO"), 9);
    open2.set(0, QStringLiteral("TIPOATUALIZACAO"), QStringLiteral("A"));
    const DataSetContainer reported = c.PedidosAbertoJSON(QJsonObject{{"TIPO", kV}, {"CODIGO", 1}}, report);
    ExpectFields(QStringLiteral("PedidosAbertoJSON"), reported);
    EXPECT_GT(reported.at(0).field(0, QStringLiteral("IDINTERNO")).asInt(), 0);

    EXPECT_TRUE(c.IncluirouExcluirTabConvClienteProdJSON(3, kV, "100001", "MEU-001", "I"));
    EXPECT_EQ(scalar("SELECT CODCLINPROD FROM CONV_CLIENTE_PROD WHERE IDCLIENTE = 3 AND CODPROD = '100001'")
                  .toString(),
              QStringLiteral("MEU-001"));
    EXPECT_TRUE(c.IncluirouExcluirTabConvClienteProdJSON(3, kV, "100001", "MEU-001", "E"));
    EXPECT_FALSE(c.IncluirouExcluirTabConvClienteProdJSON(3, kV, "NAOEXISTE", "X", "I"));

    // A product from an invoiced order of customer 3, so the invoicing query has something to
    // find.
    const QString product =
        scalar("SELECT IT_CODPRO FROM PEDIDO_ITEM I JOIN PEDIDO P ON P.PD_NUMPED = I.PD_NUMPED "
               "WHERE P.PD_CODCLI = 3 AND P.PD_FATURAM IS NOT NULL LIMIT 1")
            .toString();
    const DataSetContainer invoiced = c.ConsultaFatProJSON(3, product);
    ExpectFields(QStringLiteral("ConsultaFatProJSON"), invoiced);
    EXPECT_GT(invoiced.at(0).rowCount(), 0);
    // The sales ranking is checked for each of its three groupings, for all customers and no
    // state.
    for (const char* kind : {"Produtos", "Grupos", "Marcas"}) {
        const DataSetContainer ranking = c.VendasProdutosJSON(
            QJsonObject{{"Vendedor", "00001"}, {"Cliente", "TODOS"}, {"Tipo", kind}, {"UF", ""}});
        ExpectFields(QStringLiteral("VendasProdutosJSON"), ranking);
        EXPECT_GT(ranking.at(0).rowCount(), 0) << kind;
    }
    EXPECT_TRUE(
        c.VerificaSistemaClienteJSON(QJsonObject{{"CLIENTE", "3"}, {"TIPO", kV}}).contains("Mensagem"));

    // A title of one of seller 1's customers. Its owner is looked up so the request names the
    // right customer.
    const QVariant control =
        scalar("SELECT CR_CONTROLE FROM DOCUMENTO WHERE CR_CODCLI IN (SELECT CL_SEQCLI FROM "
               "CLIENTE WHERE CL_REPRES = 1) LIMIT 1");
    const QString customer = scalar(QStringLiteral("SELECT CR_CODCLI FROM DOCUMENTO WHERE CR_CONTROLE = %1")
                                        .arg(control.toLongLong()))
                                 .toString();
    // The slip comes back as three values: the PDF bytes as comma-separated decimals, their count,
    // and a file name.
    const QJsonArray slip = c.SegundaViaBoletoJSON(QJsonObject{{"DOCUMENTO", "1"},
                                                               {"CLIENTE", customer},
                                                               {"CONTROLE", control.toDouble()},
                                                               {"TIPO", kV},
                                                               {"CODIGO", 1}});
    ASSERT_EQ(slip.size(), 3);
    const QStringList bytes = slip[0].toString().split(QLatin1Char(','));
    EXPECT_EQ(bytes.size(), slip[1].toInt());
    EXPECT_EQ(bytes.mid(0, 4), QStringList({"37", "80", "68", "70"})); // %PDF
    EXPECT_TRUE(slip[2].toString().endsWith(QStringLiteral(".pdf")));
    // A title that is not the customer's is not found.
    EXPECT_TRUE(c.SegundaViaBoletoJSON(QJsonObject{{"DOCUMENTO", "1"},
                                                   {"CLIENTE", "999999"},
                                                   {"CONTROLE", control.toDouble()},
                                                   {"TIPO", kV},
                                                   {"CODIGO", 1}})
                    .isEmpty());
}

TEST_F(SalesServerTest, HttpRulesFilesAndAddressEcho)
{
    // Without credentials the REST route answers 401. A wrong password reaches the typed client as
    // ServerError.
    httplib::Client anonymous(server->host().toStdString(), server->port());
    EXPECT_EQ(anonymous.Get("/datasnap/rest/TSM/AtualizaPrazoJSON/1/")->status, 401);
    EXPECT_THROW(client(QStringLiteral("errada")).AtualizaPrazoJSON(1), ServerError);

    httplib::Client c = http();
    // An unknown method answers an error status with a JSON error body.
    auto unknown = c.Get("/datasnap/rest/TSM/MetodoInexistente/1/");
    ASSERT_TRUE(unknown);
    EXPECT_GE(unknown->status, 400);
    EXPECT_NE(unknown->body.find("\"error\""), std::string::npos);
    EXPECT_EQ(c.Get("/datasnap/rest/TSM/%22EstruturaKits%22/")->status, 405); // a POST method asked with GET

    // /ip and /files need no login. The echo returns the caller's address as the server sees it.
    auto echo = anonymous.Get("/ip");
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, "127.0.0.1");

    // The first picture archive the server lists is a real zip of JPEG pictures.
    const DataSet archives = Single(client().AtualizaImagensJSON(1, kV));
    const std::string name = archives.field(0, QStringLiteral("NOME_ARQUIVO")).asString().toStdString();
    // The archive the listing names and two fixed ones must each download and open as a zip with
    // at least one entry.
    for (const std::string& file :
         {name, std::string("imagens_fundorep.zip"), std::string("atualizacao.zip")}) {
        SCOPED_TRACE(file);
        auto download = anonymous.Get(("/files/" + file).c_str());
        ASSERT_TRUE(download);
        ASSERT_EQ(download->status, 200);
        // The zip is opened from the downloaded bytes in memory. The final 0 passed to
        // zip_source_buffer_create leaves the buffer owned by the response, and zip_discard
        // releases the archive.
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(download->body.data(), download->body.size(), 0, &error);
        zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        ASSERT_NE(archive, nullptr);
        EXPECT_GT(zip_get_num_entries(archive, 0), 0);
        // Only the listed picture archive is checked for content: its first entry must begin with
        // 0xFF 0xD8, the JPEG start marker.
        if (file == name) {
            zip_file_t* first = zip_fopen_index(archive, 0, 0);
            unsigned char magic[3] = {};
            EXPECT_EQ(zip_fread(first, magic, 3), 3);
            EXPECT_EQ(magic[0], 0xFF);
            EXPECT_EQ(magic[1], 0xD8);
            zip_fclose(first);
        }
        zip_discard(archive);
    }
    // An encoded path escape and a picture archive that does not exist both answer 404.
    EXPECT_EQ(anonymous.Get("/files/..%2Fsalesserver.db")->status, 404);
    EXPECT_EQ(anonymous.Get("/files/imagens_999.zip")->status, 404);
}

TEST(SalesServerFaults, FailAndDelayOptionsApplyToTheirMethodOnly)
{
    // A separate server process, because the fault options are given at start and must not affect
    // the shared server.
    testsupport::SalesServerProcess server;
    ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1", "--fail", "AtualizaPrazoJSON=503", "--delay",
                              "AtualizaDescontoAvJSON=300"}))
        << server.output().toStdString();
    RestConnection connection;
    connection.host = server.host();
    connection.port = server.port();
    connection.user = server.user();
    connection.password = server.password();
    const TSMClient c(connection);
    // The failing method raises RestError carrying the configured status and the server's note.
    try {
        c.AtualizaPrazoJSON(1);
        ADD_FAILURE() << "no failure";
    } catch (const RestError& e) {
        EXPECT_EQ(e.status(), 503);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Falha simulada"))) << e.message().toStdString();
    }
    // The delayed method still answers, after at least the configured 300 ms, and a method without
    // options answers normally.
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(RequireSingle(c.AtualizaDescontoAvJSON(1)).isEmpty());
    EXPECT_GE(timer.elapsed(), 300);
    EXPECT_FALSE(RequireSingle(c.AtualizaCodigoFatJSON(1)).isEmpty());
    // After the stop, the process output must name the failed method with its status.
    server.stop();
    EXPECT_TRUE(server.output().contains(QStringLiteral("AtualizaPrazoJSON 503")));
}
