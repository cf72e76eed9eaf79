/*
 * Runs the agenda search and save against a real sales server process, started once for the whole
 * suite with demo data and a given --now time. Each test gets a fresh local database and an
 * AppContext logged in as seller 1. search() and save() build the request with the pure builders
 * and send it through a TClientModule pointed at that server. Results are checked against the
 * server's own database, read through serverSelect. The server and its data outlive each test, so
 * appointments added by one test stay visible to the next. The last test drives the repcli command
 * instead.
 */
#include "agenda/AgendaSearch.h"
#include "agenda/Appointment.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "server/DataSetContainer.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "support/FreshDatabase.h"
#include "support/SalesServerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <set>

namespace {

using agenda::AgendaFilters;

class AgendaServer : public ::testing::Test
{
protected:
    // Starting the server once spares each test the start-up. The module member reads the server's
    // endpoints, and gtest runs this before any fixture is constructed.
    static void SetUpTestSuite()
    {
        server = new testsupport::SalesServerProcess;
        // The server's output is streamed into the failure message, so a failed start shows why.
        ASSERT_TRUE(server->start({"--seed", "demo", "--scale", "1", "--now", "01/03/2026 10:00:00"}))
            << server->output().toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // Each test's local database sits in its own fresh folder.
        app.SetAppDir(dir.path());
        app.Login = "DEMO";
        app.Password = "1234";
        app.SellerCode = 1;
        app.PreferredServer = 1;
    }

    // Opens the server's database file read-only on every call, rather than keeping one connection
    // for the suite.
    store::Rows serverSelect(const QString& sql, const store::Params& params = {})
    {
        store::Database serverDb =
            store::Database::open(server->databasePath(), store::Database::OpenMode::ReadOnly);
        return serverDb.select(sql, params);
    }

    // A customer of seller 1 without any appointment yet.
    double customerWithoutAppointments(int skip)
    {
        // The offset keeps the two tests on different customers whichever runs first, because each
        // adds appointments only to its own pick. If the first test runs first it takes c0, and
        // offset 1 of those left is c2. If the second runs first it takes c1, and offset 0 then
        // gives c0.
        const store::Rows rows = serverSelect(
            QStringLiteral("SELECT CL_SEQCLI FROM CLIENTE WHERE CL_REPRES = 1 AND CL_SEQCLI NOT IN (SELECT "
                           "AG_CODCLI FROM AGENDA) ORDER BY CL_SEQCLI LIMIT 1 OFFSET %1")
                .arg(skip));
        // Zero means no such customer is left, and callers assert a positive code.
        return rows.isEmpty() ? 0 : rows.number(0, "CL_SEQCLI");
    }

    agenda::AgendaSearchResult search(const AgendaFilters& filters)
    {
        // Built with the logged-in seller code, so every search here is limited to seller 1.
        const agenda::AgendaQuery query = agenda::BuildAgendaQuery(filters, app.SellerCode);
        EXPECT_TRUE(query.ok());
        return agenda::RunAgendaSearch(module, dir.databasePath(), app, query);
    }

    agenda::AppointmentSaveResult save(const agenda::AppointmentInput& input)
    {
        // Uses the real current time for the row; these tests never compare creation dates.
        const std::optional<DataSet> row =
            agenda::BuildAppointmentRow(input, app.SellerCode, QDateTime::currentDateTime());
        EXPECT_TRUE(row);
        return agenda::RunAppointmentSave(module, dir.databasePath(), app, *row);
    }

    static testsupport::SalesServerProcess* server;
    testsupport::FreshDatabase dir;
    AppContext app;
    // Initialised from the static server, which SetUpTestSuite has already started.
    TClientModule module{server->endpoints(), ConnectionLimits{3000, 5}};
};
testsupport::SalesServerProcess* AgendaServer::server = nullptr;

// Both overloads reduce a result to its set of AG_IDs, so the client's and the server's selections
// compare regardless of order. Duplicates would collapse.
std::set<qint64> Ids(const std::vector<agenda::AgendaRow>& rows)
{
    std::set<qint64> ids;
    for (const agenda::AgendaRow& row : rows)
        ids.insert(row.AG_ID);
    return ids;
}

std::set<qint64> Ids(const store::Rows& rows)
{
    std::set<qint64> ids;
    // number() yields a double, and the cast makes it comparable with the client's qint64 ids.
    for (int i = 0; i < rows.size(); ++i)
        ids.insert(qint64(rows.number(i, "AG_ID")));
    return ids;
}

TEST_F(AgendaServer, AnAppointmentIsStoredListedAndClosed)
{
    const double customer = customerWithoutAppointments(0);
    ASSERT_GT(customer, 0);
    const QString code = QString::number(qint64(customer));

    agenda::AppointmentInput input;
    input.customerCode = code;
    input.dateText = QStringLiteral("10/03/2026");
    input.message = QString::fromUtf8("Apresentar a linha de freios à oficina");
    const agenda::AppointmentSaveResult created = save(input);
    ASSERT_TRUE(created.IsServerConnected) << created.MensagemErro.toStdString();
    ASSERT_TRUE(created.IsSuccess) << created.MensagemErro.toStdString();
    EXPECT_TRUE(created.MensagemErro.isEmpty());
    // AG_ID and AG_IDINTERNO come from the server; the row sent carried 0 for both.
    const qint64 id = created.stored.AG_ID;
    ASSERT_GT(id, 0);
    EXPECT_GT(created.stored.AG_IDINTERNO, 0);

    // Listed for its customer (typed without the leading zeros), with the customer's name.
    const agenda::AgendaSearchResult open = search({code, "Aberto", "", ""});
    // Received means that the server answered with rows; a failure message is printed otherwise.
    ASSERT_EQ(ClassifyServerQuery(open.query), ServerQueryEnd::Received)
        << open.query.MensagemErro.toStdString();
    ASSERT_EQ(open.rows.size(), 1u);
    const agenda::AgendaRow& row = open.rows.front();
    EXPECT_EQ(row.AG_ID, id);
    EXPECT_EQ(row.AG_STATUS, "ABERTO");
    EXPECT_EQ(row.AG_DATA.date(), QDate(2026, 3, 10));
    EXPECT_EQ(row.AG_MENSAGEM, input.message);
    EXPECT_TRUE(row.AG_RETORNO.isEmpty());
    EXPECT_EQ(row.AG_VENDEDOR, 1.0);
    // The search brings the name from the customer table, so it must equal the server's CL_RAZAO
    // for that code.
    EXPECT_EQ(row.CL_RAZAO,
              serverSelect("SELECT CL_RAZAO FROM CLIENTE WHERE CL_SEQCLI = :C", {{":C", customer}})
                  .text(0, "CL_RAZAO"));
    // The period bounds it on each side it names.
    EXPECT_EQ(search({code, "Todos", "", "09/03/2026"}).rows.size(), 0u);
    // Period bounds are inclusive. The 10/03 appointment falls outside an end of 09/03 but inside
    // a start of 10/03.
    EXPECT_EQ(search({code, "Todos", "10/03/2026", ""}).rows.size(), 1u);
    EXPECT_EQ(search({code, "Todos", "11/03/2026", "31/03/2026"}).rows.size(), 0u);

    // An outcome closes it.
    agenda::AppointmentInput outcome;
    // customerCode stays empty, so the edit row carries no customer. The nonzero iID selects the
    // stored appointment.
    outcome.iID = id;
    outcome.dateText = input.dateText;
    outcome.message = input.message;
    outcome.outcome = QStringLiteral("Pedido fechado na visita");
    const agenda::AppointmentSaveResult closed = save(outcome);
    ASSERT_TRUE(closed.IsSuccess) << closed.MensagemErro.toStdString();
    // Once closed, it no longer matches Aberto and matches Fechado exactly once.
    EXPECT_TRUE(search({code, "Aberto", "", ""}).rows.empty());
    const agenda::AgendaSearchResult done = search({code, "Fechado", "", ""});
    ASSERT_EQ(done.rows.size(), 1u);
    EXPECT_EQ(done.rows.front().AG_RETORNO, "Pedido fechado na visita");
    EXPECT_TRUE(done.rows.front().AG_DATA_RETORNO.isValid());
    EXPECT_EQ(done.rows.front().AG_CODCLI, customer); // the edit left the customer as it was

    // Closed, it can no longer be changed, whoever asks.
    outcome.outcome = QStringLiteral("Outro retorno");
    const agenda::AppointmentSaveResult refused = save(outcome);
    // The server is reached but refuses the change. IsServerConnected true with IsSuccess false
    // tells this apart from a network failure.
    EXPECT_TRUE(refused.IsServerConnected);
    EXPECT_FALSE(refused.IsSuccess);
    EXPECT_TRUE(refused.MensagemErro.contains(QString::fromUtf8("alteração não permitida")))
        << refused.MensagemErro.toStdString();
    // The stored outcome is still the first one.
    EXPECT_EQ(
        serverSelect("SELECT AG_RETORNO FROM AGENDA WHERE AG_ID = :I", {{":I", id}}).text(0, "AG_RETORNO"),
        "Pedido fechado na visita");
}

TEST_F(AgendaServer, EachFilterFindsWhatTheServerHolds)
{
    // Two more of seller 1's own, and one of another seller that must never show.
    const double customer = customerWithoutAppointments(1);
    ASSERT_GT(customer, 0);
    // The 20/02 visit falls before the BETWEEN case's start and the 05/03 one on its end, so that
    // case keeps one and drops the other.
    for (const char* date : {"20/02/2026", "05/03/2026"}) {
        agenda::AppointmentInput input;
        input.customerCode = QString::number(qint64(customer));
        input.dateText = QString::fromLatin1(date);
        input.message = QStringLiteral("Visita");
        ASSERT_TRUE(save(input).IsSuccess);
    }
    struct Case
    {
        AgendaFilters filters;
        const char* where; // the same selection on the server's table
    } cases[] = {
        {{"", "Todos", "", ""}, "1 = 1"},
        {{"", "Aberto", "", "01/03/2026"}, "AG_STATUS = 'ABERTO' AND AG_DATA_BUSCA <= '20260301'"},
        {{"", "Fechado", "", ""}, "AG_STATUS = 'FECHADO'"},
        {{"", "Todos", "21/02/2026", "05/03/2026"}, "AG_DATA_BUSCA BETWEEN '20260221' AND '20260305'"},
        {{QString::number(qint64(customer)), "Todos", "", ""}, "AG_CODCLI = :C"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const agenda::AgendaSearchResult found = search(c.filters);
        ASSERT_EQ(ClassifyServerQuery(found.query), ServerQueryEnd::Received)
            << found.query.MensagemErro.toStdString();
        const QString sql =
            QStringLiteral("SELECT AG_ID FROM AGENDA WHERE AG_VENDEDOR = 1 AND %1").arg(c.where);
        // Only the customer clause has a placeholder, so :C is bound only when the clause holds a
        // colon.
        const store::Rows expected = QString::fromLatin1(c.where).contains(':')
                                         ? serverSelect(sql, {{":C", customer}})
                                         : serverSelect(sql);
        EXPECT_EQ(Ids(found.rows), Ids(expected));
        // Every case must find rows, since two empty sets would also pass the equality.
        EXPECT_FALSE(found.rows.empty());
        // Ordered by the search key.
        for (size_t i = 1; i < found.rows.size(); ++i)
            EXPECT_LE(found.rows[i - 1].AG_DATA_BUSCA, found.rows[i].AG_DATA_BUSCA);
    }
}

TEST_F(AgendaServer, AServerThatIsDownEndsWithTheConnectionFailure)
{
    // Nothing listens on a freshly chosen free loopback port, so every connection attempt fails.
    TClientModule down(testsupport::LoopbackEndpoints(testsupport::FreeTcpPort()), ConnectionLimits{2000, 2});
    // Default filters still build a valid query, so the failure comes from the connection alone.
    const agenda::AgendaQuery query = agenda::BuildAgendaQuery({}, 1);
    const agenda::AgendaSearchResult found = agenda::RunAgendaSearch(down, dir.databasePath(), app, query);
    EXPECT_FALSE(found.query.ConectouServidor);
    EXPECT_FALSE(found.query.RecebeuCadastro);
    EXPECT_TRUE(found.rows.empty());
    EXPECT_EQ(ClassifyServerQuery(found.query), ServerQueryEnd::Failed);
    // With no connection, the text starts with the connection message.
    EXPECT_TRUE(
        ServerQueryFailureText(found.query, agenda::kSearchFailedText)
            .startsWith(QString::fromUtf8("Erro na conexão ao servidor. Por favor, tente mais tarde.\nSe o "
                                          "erro persistir, entre em contato com nosso suporte.")));

    agenda::AppointmentInput input;
    input.customerCode = QStringLiteral("1");
    input.dateText = QStringLiteral("10/03/2026");
    input.message = QStringLiteral("Visita");
    // A save to the same unreachable server reports neither a connection nor success.
    const agenda::AppointmentSaveResult saved = agenda::RunAppointmentSave(
        down, dir.databasePath(), app, *agenda::BuildAppointmentRow(input, 1, QDateTime::currentDateTime()));
    EXPECT_FALSE(saved.IsServerConnected);
    EXPECT_FALSE(saved.IsSuccess);
}

TEST_F(AgendaServer, RepcliListsTheAgendaAndRefusesABadDateBeforeAnyCall)
{
    // A local DEMO user with the encrypted password 1234, matching the fixture's credentials, is
    // inserted before repcli runs against this database.
    dir.db.run("INSERT INTO TB_USUARIO (CODIGO, NOME, LOGIN, SENHA, SUPERVISOR) VALUES (1, 'DEMO', 'DEMO', "
               ":SENHA, 'S')",
               {{":SENHA", EncryptText("1234")}});
    // Points both server hosts at loopback on the test server's port.
    const testsupport::ProcessResult config = testsupport::RunRepcli(
        {"config", "server", "--app-dir", dir.path(), "--host1", "127.0.0.1", "--host2", "127.0.0.1",
         "--port", QString::number(server->port()), "--user", "rest", "--password", "rest"});
    ASSERT_EQ(config.exitCode, 0) << config.err.toStdString();

    const testsupport::ProcessResult run = testsupport::RunRepcli(
        {"agenda", "--app-dir", dir.path(), "--status", "todos", "--to", "05/03/2026"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The command echoes the condition and ordering it built, the same text BuildAgendaQuery gives
    // for these filters in the query tests.
    EXPECT_TRUE(run.out.contains(QString::fromUtf8(
        "# Condição: WHERE AGRP.AG_VENDEDOR = 1 AND (AGRP.AG_DATA_BUSCA <= '20260305')\n# Ordem: ORDER BY "
        "AGRP.AG_DATA_BUSCA\n")))
        << run.out.toStdString();
    const store::Rows expected = serverSelect("SELECT AG_ID FROM AGENDA WHERE AG_VENDEDOR = 1 AND "
                                              "AG_DATA_BUSCA <= '20260305' ORDER BY AG_DATA_BUSCA");
    ASSERT_GT(expected.size(), 0);
    EXPECT_TRUE(run.out.contains(QStringLiteral("# Agendamentos (%1)\n").arg(expected.size())))
        << run.out.toStdString();
    // After trimming, four leading lines come first, among them the condition, the ordering and
    // the count. Then there is one line per appointment, whose first tab-separated field is AG_ID,
    // in the server's order by AG_DATA_BUSCA.
    const QStringList lines = run.out.trimmed().split(u'\n');
    ASSERT_EQ(lines.size(), 4 + expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(lines[4 + i].section(u'\t', 0, 0), QString::number(qint64(expected.number(i, "AG_ID"))));

    // A date that is not a date is refused before the server is asked.
    const int searches = int(server->output().count(QStringLiteral("BuscaCadastroAgendaNovoJSON")));
    const testsupport::ProcessResult bad =
        testsupport::RunRepcli({"agenda", "--app-dir", dir.path(), "--from", "31/02/2026"});
    // A bad date exits 1, while an unknown status such as pendente exits 2.
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QString::fromUtf8("Data inválida."))) << bad.err.toStdString();
    EXPECT_EQ(int(server->output().count(QStringLiteral("BuscaCadastroAgendaNovoJSON"))), searches);
    EXPECT_EQ(testsupport::RunRepcli({"agenda", "--app-dir", dir.path(), "--status", "pendente"}).exitCode,
              2);
}

} // namespace
