// Whole runs against the reference server seeded with the demo data, on fresh files of the current version.
#include "SyncTestSupport.h"
#include "reports/TEnviaEmail.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace synctest;

namespace {

// Each test gets a fresh reference server seeded with the demo data at scale 1, and an application
// folder pointed at it. The folder object lives across server restarts because RestartServer
// points it at the new process.
class ServerSync : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test before its body runs. The server's output is printed
        // so that a failed start can be diagnosed.
        ASSERT_TRUE(server.start({"--seed", "demo", "--scale", "1"})) << server.output().toStdString();
        // The folder is created only after the server has started, since it takes the running
        // server in its constructor.
        folder = std::make_unique<AppFolder>(server);
    }

    // A first, full run that must succeed.
    void Baseline()
    {
        // The first run needs no extra options. It fills every local table, so later runs in a
        // test go through the incremental paths.
        const RunResult first = RunSync(*folder);
        ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    }

    // Restarts the server on the same data with extra options (for example an injected failure).
    void RestartServer(const QStringList& args)
    {
        // The process is stopped and started again with the given options. The tests rely on the
        // data still being there, as the fixture's own comment states.
        server.stop();
        ASSERT_TRUE(server.start(args)) << server.output().toStdString();
        // Later runs read their endpoints from the folder, so it must follow the restarted
        // process.
        folder->pointAt(server);
    }

    // Read-write, so tests can change the distributor's rows directly: empty tables, set NULLs,
    // add items or request an erase.
    store::Database ServerDb() { return OpenServerDatabase(server, store::Database::OpenMode::ReadWrite); }

    // Opens a new connection on each call and returns the first column of the first row as an int.
    // It is used for counts and also for single stored values such as CONTADOR.
    int LocalCount(const QString& sql)
    {
        store::Database db = folder->open();
        return db.scalar(sql).toInt();
    }

    testsupport::SalesServerProcess server;
    std::unique_ptr<AppFolder> folder;
};

// How the test expects an answer field to land in its column, written independently of the mappings.
enum class As
{
    Same,  // the value as it arrives
    Code6, // six digits with leading zeros
    Dmy,   // dd/mm/yyyy
    Ymd,   // yyyymmdd
};

// One sampled column: `column` names the local table's column, `field` names the answer field it
// is filled from, and `as` gives the conversion the test expects.
struct Sample
{
    const char* column;
    const char* field;
    As as = As::Same;
};

// `fetch` repeats the server call the sync makes for seller 1. `dataSet` picks the set inside the
// answer; the offers answer carries offers in set 0 and their items in set 1, so two entries share
// one call.
struct TableCheck
{
    const char* table;
    std::function<DataSetContainer(const TSMClient&)> fetch;
    int dataSet;
    std::vector<Sample> samples;
};

// Turns answer field `sample.field` of row `row` into the value the local column should hold. For
// example, 42 with Code6 becomes "000042", and a date with Dmy becomes dd/MM/yyyy text.
QVariant Expected(const DataSet& set, qsizetype row, const Sample& sample)
{
    const FieldRef field = set.field(row, sample.field);
    switch (sample.as) {
    case As::Same: {
        // Whole numbers compare as integers, so a code in a text column reads "12", not "12.0".
        const QVariant value = field.value();
        // A double such as 12.0 becomes the integer 12, while 12.5 stays a double. This lets the
        // SQL IS comparison match whole numbers stored as integers or as code text.
        if (value.typeId() == QMetaType::Double && value.toDouble() == std::trunc(value.toDouble()))
            return qint64(value.toDouble());
        return value;
    }
    case As::Code6:
        return QStringLiteral("%1").arg(field.asInt64(), 6, 10, QLatin1Char('0'));
    case As::Dmy:
        return field.asDate().toString("dd/MM/yyyy");
    case As::Ymd:
        return field.asDate().toString("yyyyMMdd");
    }
    // Reached only for a value outside the enum. It returns an invalid QVariant, which binds as
    // NULL.
    return {};
}

// Rows of `table` holding every sampled value of answer row `row`.
int MatchingRows(store::Database& db, const TableCheck& check, const DataSet& set, qsizetype row)
{
    // Builds one "COLUMN IS :COLUMN" condition per sample, joined with AND, and binds each
    // expected value under the same name. IS is used rather than = so that an expected NULL
    // matches a NULL column. For example, the samples CODIGO and PRECO give "CODIGO IS :CODIGO AND
    // PRECO IS :PRECO".
    QStringList conditions;
    store::Params params;
    for (const Sample& sample : check.samples) {
        const QString name = QStringLiteral(":%1").arg(sample.column);
        conditions << QStringLiteral("%1 IS %2").arg(sample.column, name);
        params.append({name, Expected(set, row, sample)});
    }
    // Returns a count rather than a yes or no, so a row that appears more than once still
    // satisfies the caller's "at least one" check.
    return db
        .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(check.table, conditions.join(" AND ")),
                params)
        .toInt();
}

// The two type strings the server calls below take. Each call passes the one the sync uses for
// that method.
const QString kV = QStringLiteral("V");
const QString kVendedor = QStringLiteral("VENDEDOR");

// One entry per local table that a full run fills. Each pairs the table with the server call and
// the columns to sample. The count and sample checks in the repcli test run over this list in
// order.
std::vector<TableCheck> TableChecks()
{
    return {
        {"TB_PRODUTO",
         [](const TSMClient& c) {
             // The last argument is an out parameter the call writes a mark into. It is discarded
             // here, since only the rows are compared.
             QString mark;
             return c.AtualizaProdutoJSON("INICIAL", 1, kVendedor, 0, 0, 0, 0, mark);
         },
         0,
         {{"CODIGO", "PR_CODPRO"},
          {"PRECO", "PR_PRECO"},
          {"ESTOQUE", "PR_QTDPRO1"},
          {"FORNECEDOR", "FR_FANTASIA"},
          {"DATA_LANCAMENTO", "CADASTRO", As::Dmy},
          {"PRECO7", "TABELA7"},
          {"ID_INTERNO", "PR_ID"}}},
        {"TB_EMPRESA",
         [](const TSMClient& c) { return c.AtualizaEmpresaJSON(1, kVendedor); },
         0,
         {{"RAZAO", "CT_FANTASIA"},
          {"CIDADE", "CT_CIDADE"},
          {"LINKOFERTAS", "CT_LINKOFERTAS"},
          {"DECIMAISARRED", "DECIMAISARRED"}}},
        {"TB_ESTADO",
         [](const TSMClient& c) { return c.AtualizaEstadoJSON(1, kV); },
         0,
         {{"SIGLA", "CL_ESTADO"},
          {"DESCONTO", "ES_DESCONTOADICIONAL"},
          {"ICMS_VAREJO", "ES_ICMS_VAREJO"},
          {"ST_FISICA", "ES_ST_FISICA"},
          {"IVA_IMP_ATACADO", "ES_IVA_IMP_ATACADO"},
          {"UF_ORIGEM", "UF_ORIGEM"}}},
        {"TB_PRAZO",
         [](const TSMClient& c) { return c.AtualizaPrazoJSON(1); },
         0,
         {{"CODIGO", "PZ_ID"},
          {"PRAZO", "PZ_PRAZO"},
          {"VALORINICIAL", "PZ_VLRINICIAL"},
          {"ACRESCIMO", "PZ_ACRESCIMO"}}},
        {"TB_MARCAS",
         [](const TSMClient& c) { return c.AtualizaMarcasJSON(1, kVendedor); },
         0,
         {{"FORNECEDOR", "FORNECEDOR"}, {"IMAGEM", "IMAGEM"}}},
        {"TB_OFERTAS",
         [](const TSMClient& c) { return c.AtualizaOfertasJSON(1, kVendedor); },
         0,
         {{"ID", "MO_ID"}, {"TITULO", "MO_TITULO"}, {"VALIDADE", "MO_VALIDADE", As::Dmy}}},
        {"TB_ITENS_OFERTAS",
         [](const TSMClient& c) { return c.AtualizaOfertasJSON(1, kVendedor); },
         1,
         {{"IDOFERTA", "IM_IDOFERTA"}, {"CODPRO", "IM_CODPRO"}}},
        {"TB_CLIENTE",
         [](const TSMClient& c) { return c.AtualizaClienteJSON(1, kVendedor); },
         0,
         {{"CODIGO", "CL_SEQCLI", As::Code6},
          {"RAZAO", "CL_RAZAO"},
          {"CIDADE", "CL_CIDADE"},
          {"LIMITE", "LIMITE_CREDITO"},
          {"DESCONTO_OS01", "CL_DESCONTO_OS01"}}},
        {"TB_TRANSPORTADORA",
         [](const TSMClient& c) { return c.AtualizaTransportadoraJSON(1, kV); },
         0,
         {{"CODIGO", "TR_CODTRAN"}, {"RAZAO", "TR_NOMTRAN"}, {"FILIAL", "ID_FILIAL"}}},
        {"TB_DOCUMENTOS_ABERTOS",
         [](const TSMClient& c) { return c.AtualizaDocumentosJSON(1, kVendedor); },
         0,
         {{"CODIGOCLIENTE", "CR_CODCLI", As::Code6},
          {"VALOR", "CR_VLRDOC"},
          {"VENCIMENTO", "CR_DATVEN", As::Dmy},
          {"CONTROLE", "CR_CONTROLE"}}},
        {"TB_DESCONTO_AV",
         [](const TSMClient& c) { return c.AtualizaDescontoAvJSON(1); },
         0,
         {{"CODIGO", "DE_ID"}, {"DESCRICAO", "DE_DESCRICAO"}, {"DESCONTO", "DE_DESCONTO"}}},
        {"TB_CONVCLIENTEPROD",
         [](const TSMClient& c) { return c.AtualizaTabConvClienteProdJSON(1, kVendedor); },
         0,
         {{"IDCLIENTE", "IDCLIENTE"}, {"CODPROD", "CODPROD"}, {"CODPRODCLIN", "CODCLINPROD"}}},
        {"TB_CONCORRENTES",
         [](const TSMClient& c) { return c.AtualizaConcorrenteJSON(1, kVendedor); },
         0,
         {{"CODIGO", "CO_CODCON"}, {"RAZAO", "CO_NOME"}}},
        {"TB_ITENS_CONCORRENTES",
         [](const TSMClient& c) {
             // The argument order differs from the product call: seller code first, then the mark,
             // four zeros and the type string.
             return c.AtualizaItensConcorrenteJSON(1, "INICIAL", 0, 0, 0, 0, kVendedor);
         },
         0,
         {{"CODIGOPRODUTO", "IC_CODPRO"},
          {"CODIGO_PRO_CONCORRENTE", "IC_CODPROCON"},
          {"DESCRICAO", "IC_DESCRICAO"}}},
        {"TB_FORNECEDOR_PRODUTO",
         [](const TSMClient& c) { return c.AtualizaFornecedorJSON(1); },
         0,
         {{"FORNECEDOR", "FR_FANTASIA"}, {"CODIGOFORNECEDOR", "FR_FORCOD"}, {"CODIGOPRODUTO", "FR_CODPRO"}}},
        {"TB_HISTORICO_PEDIDOS",
         [](const TSMClient& c) { return c.AtualizaHistoricoPedidosJSON(1, kV); },
         0,
         {{"NUMERO", "PD_NUMPED", As::Code6},
          {"VALOR", "PD_VLRTOT"},
          {"DATA_HISTORICO", "PD_DATPED", As::Dmy},
          {"CODIGOCLIENTE", "PD_CODCLI", As::Code6}}},
        {"TB_VENDAS",
         [](const TSMClient& c) { return c.AtualizaVendasJSON(1, kV); },
         0,
         {{"PEDIDO", "PD_NUMPED", As::Code6}, {"DATA_BUSCA", "PD_FATURAM", As::Ymd}}},
        {"TB_CODIGOS_FATURAMENTO",
         [](const TSMClient& c) { return c.AtualizaCodigoFatJSON(1); },
         0,
         {{"CODIGO", "CF_CODFAT"}, {"VALOR", "VALOR"}}},
        {"TB_CODIGO_ORIGINAL",
         [](const TSMClient& c) { return c.AtualizaCodigoOriginalJSON(1); },
         0,
         {{"CODIGO", "OR_CODPRO"}, {"ORIGINAL", "OR_ORIGINAL"}}},
        {"TB_ULTIMASVENDAS",
         [](const TSMClient& c) { return c.AtualizaUltimasVendasJSON(1, kVendedor); },
         0,
         {{"PRODUTO", "CODIGO"}, {"QUANTIDADE", "QTDE_PED"}, {"DATA_BUSCA", "DATA_COMPRA", As::Ymd}}},
        {"TB_PROTOCOLOS",
         [](const TSMClient& c) { return c.AtualizaProtocolosJSON(1, kV); },
         0,
         {{"TIPO", "PT_TIPO"},
          {"UF", "PT_UF"},
          {"IVA_VAREJO", "PT_IVA_VAREJO"},
          {"ST_SEMPRE", "PT_ST_SEMPRE"}}},
        {"TB_NEGOCIADO",
         [](const TSMClient& c) { return c.AtualizaPrecosNegociadosJSON(1, kVendedor); },
         0,
         {{"CLIENTE", "CODCLI", As::Code6}, {"PRODUTO", "CODPRO"}, {"VALOR", "PCONEG"}}},
        {"TB_COMPONENTES",
         [](const TSMClient& c) {
             // Kits and freights take named parameters in a map instead of positional arguments.
             return c.EstruturaKits({{"Tipo", kVendedor}, {"Vendedor", 1}});
         },
         0,
         {{"CODIGO_KIT", "CODIGO_KIT"}, {"CODIGO_COMPONENTE", "CODIGO_COMPONENTE"}, {"QTDE", "QTDE"}}},
        {"TB_FRETES",
         [](const TSMClient& c) {
             return c.AtualizaFretes({{"Tipo", kVendedor}, {"Codigo", 1}});
         },
         0,
         {{"TRANSPORTADORA", "TRANSPORTADORA"},
          {"CIDADE", "CIDADE"},
          {"VALORFRETE", "VALORFRETE"},
          {"UF", "UF"}}},
    };
}

// Runs the built command-line tool as its own process on the fresh folder. It then fetches each
// answer again with a new client module and checks that every table holds the same number of rows
// and contains sampled rows.
TEST_F(ServerSync, RepcliFullRunLeavesEveryTableAsTheServerHoldsIt)
{
    QProcess repcli;
    repcli.start(testsupport::BuiltExecutable("tools/repcli/repcli"), {"sync", "--app-dir", folder->path()});
    // The tool gets two minutes. A timeout fails the test before the exit code is read.
    ASSERT_TRUE(repcli.waitForFinished(120000));
    const QString output = QString::fromUtf8(repcli.readAllStandardOutput());
    ASSERT_EQ(repcli.exitCode(), 0) << output.toStdString() << repcli.readAllStandardError().toStdString();
    EXPECT_TRUE(output.contains("Recebendo informações de produtos\n"));
    // The completion message must be the very last output line. The repricing line must be absent
    // because a fresh folder has no open orders.
    EXPECT_TRUE(output.endsWith("Atualização finalizada.\n")) << output.toStdString();
    EXPECT_FALSE(output.contains("pedidos ainda não transmitidos")) << "no open order, nothing to reprice";

    // The client connects with the endpoints the tool stored in the folder, so both reach the same
    // server.
    TClientModule module(LoadServerEndpoints(folder->path()));
    int preferred = 1;
    ASSERT_TRUE(module.Connect(preferred));
    const TSMClient client = module.GetSMClient();
    store::Database db = folder->open();
    // For every table, the local row count must equal the answer's row count. The first, middle
    // and last answer rows must each be found. With 7 rows these are rows 0, 3 and 6; with 1 row,
    // row 0 is checked three times.
    for (const TableCheck& check : TableChecks()) {
        SCOPED_TRACE(check.table);
        const DataSetContainer answer = check.fetch(client);
        const DataSet& set = answer.at(check.dataSet);
        // A fatal assert here ends the whole test, not only the current table's trace.
        ASSERT_FALSE(set.isEmpty()) << "the demo data fill every table";
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(check.table)).toInt(),
                  set.rowCount());
        for (qsizetype row : {qsizetype(0), set.rowCount() / 2, set.rowCount() - 1})
            EXPECT_GE(MatchingRows(db, check, set, row), 1) << "answer row " << row;
    }
    // Notices: the company's ones with text, then its sales message.
    const DataSet notices = RequireSingle(client.AtualizaAvisosJSON(1));
    // TB_AVISO holds one row per notice in the answer plus one more for the company's sales
    // message. That extra row is the highest rowid.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_AVISO").toInt(), notices.rowCount() + 1);
    const QString salesMessage =
        RequireSingle(client.AtualizaEmpresaJSON(1, kVendedor)).field(0, "CT_MSG_VENDAS").asString();
    EXPECT_EQ(db.scalar("SELECT AVISO FROM TB_AVISO ORDER BY rowid DESC LIMIT 1").toString(), salesMessage);

    const store::Rows user = db.select("SELECT ATUALIZACAO, ACESSOS, NOME, UF FROM TB_USUARIO");
    // The stored mark is a full timestamp with milliseconds, in the form dd/mm/yyyy hh:mm:ss.zzz.
    // A mark with only the date leads to a full load, as a later test shows.
    EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                    .match(user.text(0, "ATUALIZACAO"))
                    .hasMatch())
        << user.text(0, "ATUALIZACAO").toStdString();
    EXPECT_EQ(user.value(0, "ACESSOS").toInt(), 0);
    EXPECT_EQ(user.text(0, "NOME"), "VENDEDOR DEMONSTRAÇÃO");
    // The customer step keeps earlier codes in CLIENTES_TEMP while it replaces the customers, and
    // drops that table when it finishes.
    EXPECT_FALSE(db.tableExists("CLIENTES_TEMP")) << "the snapshot goes once the customers were replaced";

    store::Database serverDb = ServerDb();
    // A successful run records exactly one connection row on the server for seller 1, with this
    // type, note and client version.
    EXPECT_EQ(
        serverDb
            .scalar("SELECT COUNT(*) FROM CONEXAO WHERE VENDEDOR = 1 AND OBS = 'Atualização do Cadastro' "
                    "AND VERSAO = '1.01.030' AND TIPO = 'V'")
            .toInt(),
        1);
}

// Changes two prices and deletes one product on the server, then checks that the next run
// transfers only those three. It then checks that a forced full run reloads the table from id 1.
TEST_F(ServerSync, SecondRunTransfersOnlyTheProductsThatChanged)
{
    Baseline();
    store::Database db = folder->open();
    const QString firstMark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    const int products = db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt();
    // Four products in id order: two get new prices, one is deleted, and the fourth stays as a
    // control that must keep its price.
    const store::Rows codes = db.select("SELECT CODIGO, PRECO FROM TB_PRODUTO ORDER BY IDPRODUTO LIMIT 4");
    QString error;
    ASSERT_TRUE(
        AdminRequest(server, "POST", "produto/" + codes.text(0, "CODIGO"), {{"PR_PRECO", 77.5}}, &error))
        << error.toStdString();
    ASSERT_TRUE(
        AdminRequest(server, "POST", "produto/" + codes.text(1, "CODIGO"), {{"PR_PRECO", 88.25}}, &error))
        << error.toStdString();
    ASSERT_TRUE(AdminRequest(server, "DELETE", "produto/" + codes.text(2, "CODIGO"), {}, &error))
        << error.toStdString();

    const RunResult second = RunSync(*folder);
    ASSERT_FALSE(second.outcome.failed) << second.lines.join('\n').toStdString();
    // The incremental answer counts exactly the three changed rows, not the whole catalogue.
    EXPECT_TRUE(second.logged("3 produtos para serem atualizados")) << second.lines.join('\n').toStdString();
    auto price = [&db](const QString& code) {
        return db.scalar("SELECT PRECO FROM TB_PRODUTO WHERE CODIGO = :C", {{":C", code}});
    };
    EXPECT_DOUBLE_EQ(price(codes.text(0, "CODIGO")).toDouble(), 77.5);
    EXPECT_DOUBLE_EQ(price(codes.text(1, "CODIGO")).toDouble(), 88.25);
    // scalar returns an invalid QVariant when no row matches, which is how the deletion shows.
    EXPECT_FALSE(price(codes.text(2, "CODIGO")).isValid()) << "the EXCLUIR row deletes the product";
    EXPECT_DOUBLE_EQ(price(codes.text(3, "CODIGO")).toDouble(), codes.number(3, "PRECO"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt(), products - 1);
    // Products are updated in place rather than appended, so no code appears twice.
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM (SELECT CODIGO FROM TB_PRODUTO GROUP BY CODIGO HAVING COUNT(*) > 1)")
            .toInt(),
        0);
    // A successful run stores a new mark, which the next incremental run starts from.
    EXPECT_NE(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), firstMark);

    // "Atualização Geral" reloads everything and restarts the ids.
    const RunResult full = RunSync(*folder, true);
    ASSERT_FALSE(full.outcome.failed);
    // The full load counts every remaining product, one fewer than after the baseline.
    EXPECT_TRUE(full.logged(QString::number(products - 1) + " produtos para serem atualizados"));
    EXPECT_EQ(db.scalar("SELECT MIN(IDPRODUTO) FROM TB_PRODUTO").toInt(), 1);
    // With MIN at 1 and MAX equal to the row count, the ids after a full load are 1..n with no
    // gaps.
    EXPECT_EQ(db.scalar("SELECT MAX(IDPRODUTO) FROM TB_PRODUTO").toInt(), products - 1);
}

// The server's company row without rounding decimals and access limit (NULL, sent as empty): the
// program takes the defaults of a missing row after the run, the same values the next start-up
// reads from the stored row (not 0 decimals and a limit of 0).
TEST_F(ServerSync, EmptyCompanyNumbersLeaveTheDefaultsAsAStartUpDoes)
{
    // NULL in these server columns reaches the client as empty values.
    ServerDb().exec("UPDATE EMPRESA SET DECIMAISARRED = NULL, LIMITEACESSOS = NULL");
    AppContext start;
    start.RoundingDecimals = 4;
    start.AccessLimit = 40;
    // The starting context holds 4 and 40. The run returns its own copy, which ends with 2
    // decimals and a limit of 15, and leaves the caller's context unchanged.
    const RunResult run = RunSync(*folder, false, nullptr, {}, start);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.contextUntouched) << "the run works on its own copy";
    EXPECT_EQ(run.app.RoundingDecimals, 2);
    EXPECT_EQ(run.app.AccessLimit, 15);

    store::Database db = folder->open();
    AppContext startup;
    startup.RoundingDecimals = 4;
    startup.AccessLimit = 40;
    // Reads the stored company row and applies it the way start-up does. All four settings must
    // match what the run produced.
    store::ApplyCompanySettings(store::ReadCompanySettings(db), startup); // what the start-up does
    EXPECT_EQ(startup.RoundingDecimals, run.app.RoundingDecimals);
    EXPECT_EQ(startup.AccessLimit, run.app.AccessLimit);
    EXPECT_EQ(startup.ProductCodeLength, run.app.ProductCodeLength);
    EXPECT_EQ(startup.CompanyContactLine, run.app.CompanyContactLine);
}

// Checks that the first run copies each company setting from the server's EMPRESA row into the
// returned context. It then checks that the local run counter goes from 1 to 2 over two runs while
// TB_EMPRESA keeps a single row.
TEST_F(ServerSync, CompanyStepRefreshesTheSettingsAndCountsTheRuns)
{
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    store::Database serverDb = ServerDb();
    const store::Rows company = serverDb.select("SELECT * FROM EMPRESA");
    const AppContext& app = first.app;
    EXPECT_EQ(app.ProductCodeLength, company.value(0, "TAMANHOCODIGOPRODUTO").toInt());
    EXPECT_EQ(app.AccessLimit, company.value(0, "LIMITEACESSOS").toInt());
    EXPECT_EQ(app.RoundingDecimals, company.value(0, "DECIMAISARRED").toInt());
    EXPECT_EQ(app.OffersLink, company.text(0, "CT_LINKOFERTAS"));
    EXPECT_EQ(app.PrazoLivreFlag, company.text(0, "PRAZOLIVRE") == "S");
    EXPECT_EQ(app.ValidaEntradaFlag, company.text(0, "VALIDAENTRADA") == "S");
    // The address line starts with the trimmed street followed by ", " and ends with " - CEP " and
    // the postcode. Only these ends are fixed here.
    EXPECT_TRUE(app.CompanyAddressLine.startsWith(company.text(0, "CT_ENDERE").trimmed() + ", "))
        << app.CompanyAddressLine.toStdString();
    EXPECT_TRUE(app.CompanyAddressLine.endsWith(" - CEP " + company.text(0, "CT_CEP")))
        << app.CompanyAddressLine.toStdString();
    EXPECT_TRUE(app.CompanyContactLine.startsWith("Fone: " + company.text(0, "CT_FONECTR")))
        << app.CompanyContactLine.toStdString();
    // The context's last-update mark is the same text that is stored in TB_USUARIO.
    EXPECT_EQ(app.LastUpdate, folder->open().scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString());
    EXPECT_EQ(LocalCount("SELECT CONTADOR FROM TB_EMPRESA"), 1);
    {
        // The demo company's mail settings are ones the client logs in with.
        store::Database db = folder->open();
        // The block scope closes this connection before the second run opens the file.
        EXPECT_TRUE(reports::ReadSmtpSettings(db).logsIn());
    }
    const RunResult second = RunSync(*folder);
    ASSERT_FALSE(second.outcome.failed);
    EXPECT_EQ(LocalCount("SELECT CONTADOR FROM TB_EMPRESA"), 2) << "the counter read at the check, plus one";
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_EMPRESA"), 1);
}

TEST_F(ServerSync, StoredMarkWithoutTimeLeadsToAFullLoad)
{
    Baseline();
    store::Database db = folder->open();
    const int products = db.scalar("SELECT COUNT(*) FROM TB_PRODUTO").toInt();
    db.exec("UPDATE TB_USUARIO SET ATUALIZACAO = '12/12/2026'");
    const RunResult run = RunSync(*folder);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    EXPECT_FALSE(run.lineStartingWith("Data da última atualização incompleta (12/12/2026)").isEmpty());
    EXPECT_TRUE(run.logged(QString::number(products) + " produtos para serem atualizados"));
}

// A failure injected into one server method.
struct FailureCase
{
    const char* name;
    const char* method;
    const char* errorText;  // the step's error text, followed by the server's message
    const char* prepareSql; // local rows the failed step must leave as they are
    const char* checkSql;   // counts what prepareSql left
    // The value checkSql must still return after the failed run.
    int expected;
    const char* laterStart; // the start text of a later step, which must not run
};

// Test listings show the case's name, not the bytes of the case.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each parameter starts a server that fails one method with HTTP 500, then checks what the failed
// run left behind.
class InjectedFailure : public ServerSync, public ::testing::WithParamInterface<FailureCase>
{
};

// Sets a local sentinel in the failing step's table and puts extra rows in tables that no step
// fills. It then checks that the failed run keeps the sentinel, the mark, the access count, the
// negotiated prices and the pending notices. No later step runs, no connection is recorded on the
// server, and only the tables no step fills are emptied.
TEST_P(InjectedFailure, KeepsTheTableStopsLaterStepsAndRecordsNothing)
{
    const FailureCase& c = GetParam();
    Baseline();
    {
        // The setup runs in its own scope, so its connection is closed before the run opens the
        // file.
        store::Database db = folder->open();
        db.exec(QString::fromUtf8(c.prepareSql));
        // ACESSOS = 3 and one pending product notice are the values a failed run must not reset or
        // send.
        db.exec("UPDATE TB_USUARIO SET ACESSOS = 3;"
                "INSERT INTO TB_AVISO_PRODUTOS (STATUSPRODUTO, CODIGO_PRODUTO, HISTORICO) VALUES ('F', "
                "'100001', 'x');"
                // Tables no step fills: the run empties them even when it fails.
                "INSERT INTO TB_PRAZOSCLIENTE (CLIENTE, PRAZO) VALUES ('000001', 1);"
                "INSERT INTO TB_TRANSPORTADORA_CLIENTE (CLIENTE, TRANSPORTADORA) VALUES (1, 1);"
                "INSERT INTO TB_FILIAIS (CODIGO, NOME) VALUES (1, 'MATRIZ');"
                "INSERT INTO TB_ESTOQUES_FILIAIS (CODIGO, FILIAL) VALUES ('100001', 1);"
                "INSERT INTO TB_NEGOCIADO_FILIAIS (CLIENTE, PRODUTO) VALUES ('000001', '100001');");
    }
    store::Database db = folder->open();
    const QString mark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    const int notices = db.scalar("SELECT COUNT(*) FROM TB_AVISO_PRODUTOS").toInt();
    const int negotiated = db.scalar("SELECT COUNT(*) FROM TB_NEGOCIADO").toInt();
    ASSERT_GT(negotiated, 0);
    // The server's connection count before the run. A failed run must add no row.
    const int connections = ServerDb().scalar("SELECT COUNT(*) FROM CONEXAO").toInt();
    // "method=500" makes the server answer that method with an Internal Server Error.
    RestartServer({"--fail", QString::fromLatin1(c.method) + "=500"});

    const RunResult run = RunSync(*folder);
    const std::string log = run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.outcome.failed) << log;
    // The logged line joins the step's error text with the server's status and message. For
    // Products it reads "Falha na atualização dos produtos, tente novamente. Internal Server
    // Error:\nFalha simulada em AtualizaProdutoJSON.".
    EXPECT_TRUE(run.logged(QString::fromUtf8(c.errorText) + "Internal Server Error:\nFalha simulada em " +
                           c.method + "."))
        << log;
    EXPECT_EQ(db.scalar(QString::fromUtf8(c.checkSql)).toInt(), c.expected)
        << "the failed step's table changed";
    // The start text of a step after the failed one must be absent from the log, showing that the
    // run stopped at the failure.
    EXPECT_FALSE(run.logged(QString::fromUtf8(c.laterStart))) << log;
    EXPECT_EQ(db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString(), mark);
    // The context returned from a failed run also keeps the stored mark, so the next run starts
    // from the same point.
    EXPECT_EQ(run.app.LastUpdate, mark) << "the program keeps the stored mark";
    EXPECT_EQ(db.scalar("SELECT ACESSOS FROM TB_USUARIO").toInt(), 3);
    // Negotiated prices stay until their own step replaces them (with the same server rows here).
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_NEGOCIADO").toInt(), negotiated);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_AVISO_PRODUTOS").toInt(), notices);
    EXPECT_EQ(ServerDb().scalar("SELECT COUNT(*) FROM CONEXAO").toInt(), connections);
    // The run's own clean-up happens whatever failed.
    for (const char* table : {"TB_PRAZOSCLIENTE", "TB_TRANSPORTADORA_CLIENTE", "TB_FILIAIS",
                              "TB_ESTOQUES_FILIAIS", "TB_NEGOCIADO_FILIAIS"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0) << table;
}

// The Strategy cases use the three empty-answer behaviours that a later test names A, B and C.
// Products expects 2 because both its product sentinel and the negotiated row using it must stay.
// StrategyB expects 3: the customer sentinel, the CLIENTES_TEMP table and the order's old customer
// code. NoticeUpload needs no setup because the test body already adds the one notice it counts.
INSTANTIATE_TEST_SUITE_P(
    Steps, InjectedFailure,
    ::testing::Values(
        FailureCase{"Products", "AtualizaProdutoJSON", "Falha na atualização dos produtos, tente novamente. ",
                    "INSERT INTO TB_PRODUTO (CODIGO, PRECO) VALUES ('SENTINELA', 1);"
                    "INSERT INTO TB_NEGOCIADO (CLIENTE, PRODUTO, VALOR) VALUES ('000001', 'SENTINELA', 1);",
                    "SELECT (SELECT COUNT(*) FROM TB_PRODUTO WHERE CODIGO = 'SENTINELA') + "
                    "(SELECT COUNT(*) FROM TB_NEGOCIADO WHERE PRODUTO = 'SENTINELA')",
                    2, "Atualizando dados da empresa"},
        FailureCase{"StrategyA", "AtualizaPrazoJSON", "Erro na importação das condições de pagamento",
                    "INSERT INTO TB_PRAZO (CODIGO, PRAZO) VALUES (999, 'SENTINELA')",
                    "SELECT COUNT(*) FROM TB_PRAZO WHERE PRAZO = 'SENTINELA'", 1, "Atualizando marcas"},
        FailureCase{"StrategyB", "AtualizaClienteJSON",
                    "Falha na atualização dos clientes, tente novamente: ",
                    "INSERT INTO TB_CLIENTE (CODIGO, RAZAO, CNPJ) VALUES ('999999', 'SENTINELA', 'Q');"
                    "CREATE TABLE CLIENTES_TEMP (CODIGO_ANT TEXT, CNPJ_ANT);"
                    "INSERT INTO CLIENTES_TEMP VALUES ('999998', 'Q');"
                    "INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('999998', 'Transmitido');",
                    // The codes are not remapped against customers the run did not replace.
                    "SELECT (SELECT COUNT(*) FROM TB_CLIENTE WHERE RAZAO = 'SENTINELA') + "
                    "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'CLIENTES_TEMP') + "
                    "(SELECT COUNT(*) FROM TB_PEDIDO WHERE CODIGOCLIENTE = '999998')",
                    3, "Atualizando transportadoras"},
        FailureCase{"StrategyC", "AtualizaEstadoJSON", "Erro na importação dos estados ",
                    "UPDATE TB_ESTADO SET DESCONTO = 99 WHERE SIGLA = 'SP'",
                    "SELECT COUNT(*) FROM TB_ESTADO WHERE DESCONTO = 99", 1,
                    "Atualizando condições de pagamento"},
        FailureCase{"Offers", "AtualizaOfertasJSON", "Erro na importação das ofertas ",
                    "UPDATE TB_ITENS_OFERTAS SET QTDECOMPRADA = 5 WHERE rowid = (SELECT MIN(rowid) FROM "
                    "TB_ITENS_OFERTAS)",
                    "SELECT COUNT(*) FROM TB_ITENS_OFERTAS WHERE QTDECOMPRADA = 5", 1,
                    "Atualizando Cliente(s)"},
        FailureCase{"NoticeUpload", "AtualizaAvisosProdutosJSON", "Erro no envio dos avisos ", "SELECT 1",
                    "SELECT COUNT(*) FROM TB_AVISO_PRODUTOS", 1,
                    "Atualizando Tabela de Conversão Código Produtos"},
        FailureCase{
            "MessageUpload", "RecebeComunicacaoJSON", "Erro no envio das comunicações ",
            "INSERT INTO TB_COMUNICACAO (IDINTERNO, TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, "
            "STATUS) VALUES (0, 'MENSAGEM', '01/12/2026', '10:00:00', '20261201', 'Pedido', 'Texto', 'A')",
            "SELECT COUNT(*) FROM TB_COMUNICACAO WHERE STATUS = 'A' AND IDINTERNO = 0", 1,
            "Atualizando códigos originais"},
        FailureCase{"PromotionPrices", "AtualizaPrecosPromocaoJSON", "Erro importação dos preços de promoção",
                    "UPDATE TB_PRODUTO SET PROMOCAO5 = 12.34 WHERE IDPRODUTO = (SELECT MIN(IDPRODUTO) FROM "
                    "TB_PRODUTO)",
                    "SELECT COUNT(*) FROM TB_PRODUTO WHERE PROMOCAO5 = 12.34", 1,
                    "Atualizando estoque dos produtos"},
        FailureCase{"LastStepBeforeKits", "AtualizaPrecosNegociadosJSON",
                    "Erro na importação dos preços negociados",
                    "INSERT INTO TB_NEGOCIADO (CLIENTE, PRODUTO, VALOR) VALUES ('000001', 'SENTINELA', 1)",
                    "SELECT COUNT(*) FROM TB_NEGOCIADO WHERE PRODUTO = 'SENTINELA'", 1,
                    "Atualizando componentes dos kits"},
        FailureCase{
            "Kits", "EstruturaKits", "Erro na importação dos componentes de kit",
            "INSERT INTO TB_COMPONENTES (CODIGO_KIT, CODIGO_COMPONENTE, QTDE) VALUES ('SENTINELA', 'X', 1)",
            "SELECT COUNT(*) FROM TB_COMPONENTES WHERE CODIGO_KIT = 'SENTINELA'", 1, "Atualizando fretes"}),
    [](const ::testing::TestParamInfo<FailureCase>& tested) { return std::string(tested.param.name); });

// Empties three server tables after a baseline. The states step (C) keeps its rows, while
// conditions of payment (A) and product suppliers (B) end empty; each step logs its own "none
// found" line.
TEST_F(ServerSync, EmptyAnswersFollowTheStrategies)
{
    Baseline();
    {
        store::Database serverDb = ServerDb();
        serverDb.exec("DELETE FROM ESTADO; DELETE FROM PRAZO; DELETE FROM FORNECEDOR_PRODUTO;");
    }
    const RunResult run = RunSync(*folder);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.logged("Nenhum estado encontrado"));
    EXPECT_TRUE(run.logged("Nenhuma condição de pagamento encontrada"));
    EXPECT_TRUE(run.logged("Nenhum fornecedor encontrado"));
    // 27 is the number of states the baseline loaded, unchanged because C keeps its rows on an
    // empty answer.
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_ESTADO"), 27) << "C keeps its rows";
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_PRAZO"), 0) << "A ends empty";
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_FORNECEDOR_PRODUTO"), 0) << "B ends empty";
}

// All products are marked excluded on the server, so a forced full load receives none. The step
// fails with its product error line instead of emptying the catalogue.
TEST_F(ServerSync, FullLoadWithoutProductsFailsAndKeepsTheCatalogue)
{
    Baseline();
    const int products = LocalCount("SELECT COUNT(*) FROM TB_PRODUTO");
    {
        store::Database serverDb = ServerDb();
        serverDb.exec("UPDATE PRODUTO SET EXCLUIDO = 1");
    }
    const RunResult run = RunSync(*folder, true);
    EXPECT_TRUE(run.outcome.failed);
    EXPECT_TRUE(run.logged("Nenhum produto encontrado"));
    EXPECT_FALSE(run.lineStartingWith("Falha na atualização dos produtos, tente novamente. ").isEmpty());
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_PRODUTO"), products);
}

// Checks that a run keeps an offer item's bought quantity by its offer and product pair. It also
// checks that an item the server newly adds for the same product in another offer arrives with 0,
// not NULL.
TEST_F(ServerSync, OfferItemsKeepTheQuantitiesAlreadyBought)
{
    Baseline();
    store::Database db = folder->open();
    const store::Rows item =
        db.select("SELECT IDOFERTA, CODPRO FROM TB_ITENS_OFERTAS ORDER BY rowid LIMIT 1");
    // key holds the offer and product of the first item. Its entries' values are reused as
    // parameters below.
    const store::Params key{{":O", item.value(0, "IDOFERTA")}, {":P", item.value(0, "CODPRO")}};
    // MIN returns NULL when there is no other offer, which converts to 0 and fails the next
    // assert.
    const int otherOffer =
        db.scalar("SELECT MIN(ID) FROM TB_OFERTAS WHERE ID <> :O", {{":O", key[0].second}}).toInt();
    ASSERT_GT(otherOffer, 0);
    db.run("UPDATE TB_ITENS_OFERTAS SET QTDECOMPRADA = 4 WHERE IDOFERTA = :O AND CODPRO = :P", key);
    // The distributor puts the same product in another offer: nothing was bought there.
    {
        store::Database serverDb = ServerDb();
        serverDb.run("INSERT INTO OFERTA_ITEM (IM_IDOFERTA, IM_CODPRO) VALUES (:O, :P)",
                     {{":O", otherOffer}, {":P", key[1].second}});
    }

    const RunResult run = RunSync(*folder);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    EXPECT_EQ(db.scalar("SELECT QTDECOMPRADA FROM TB_ITENS_OFERTAS WHERE IDOFERTA = :O AND CODPRO = :P", key)
                  .toInt(),
              4);
    const QVariant other =
        db.scalar("SELECT QTDECOMPRADA FROM TB_ITENS_OFERTAS WHERE IDOFERTA = :O AND CODPRO = :P",
                  {{":O", otherOffer}, {":P", key[1].second}});
    ASSERT_TRUE(other.isValid()) << "the other offer's item is stored with a quantity";
    EXPECT_EQ(other.toInt(), 0);
    // After the run, no item has a NULL quantity and only the chosen item has a non-zero one.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_ITENS_OFERTAS WHERE QTDECOMPRADA IS NULL OR "
                        "(QTDECOMPRADA <> 0 AND NOT (IDOFERTA = :O AND CODPRO = :P))",
                        key)
                  .toInt(),
              0);
}

// A run compacts the file only when more than a quarter of it is free, so that the next start does
// not have to: a first run into a fresh file leaves it alone.
TEST_F(ServerSync, RunCompactsTheFileOnlyWhenAQuarterIsFree)
{
    // On the first run into a fresh file, at most a quarter of the pages are free, so no
    // compaction line is logged.
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    EXPECT_FALSE(first.lines.contains("Base de dados compactada"));
    store::Database db = folder->open();
    const auto freePages = [&] { return db.scalar("PRAGMA freelist_count").toLongLong(); };
    const auto pages = [&] { return db.scalar("PRAGMA page_count").toLongLong(); };
    EXPECT_LE(freePages() * 4, pages());

    // Inserts twice as many 4000-byte random blobs as the file has pages, then drops the table.
    // The freed pages make up more than a quarter of the file.
    db.exec("CREATE TABLE SOBRA (X BLOB)");
    db.run("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < :ROWS) "
           "INSERT INTO SOBRA SELECT randomblob(4000) FROM N",
           {{":ROWS", pages() * 2}});
    db.exec("DROP TABLE SOBRA");
    ASSERT_GT(freePages() * 4, pages());

    const RunResult second = RunSync(*folder);
    ASSERT_FALSE(second.outcome.failed) << second.lines.join('\n').toStdString();
    // Compaction is the last thing logged. Afterwards no page is free and the data are still
    // there.
    EXPECT_EQ(second.lines.last(), "Base de dados compactada");
    EXPECT_EQ(freePages(), 0);
    EXPECT_GT(LocalCount("SELECT COUNT(*) FROM TB_PRODUTO"), 0);
}

// Gives local promotion prices to a product the server has no promotion for. The run must set all
// three promotion tables back to 0 and DESCONTOAV to 'S'. A product in the server's PROMOCAO table
// must take its PRECO and PRECO7 and get DESCONTOAV 'N'.
TEST_F(ServerSync, PromotionThatEndedLeavesEveryPriceTable)
{
    Baseline();
    store::Database db = folder->open();
    // The first product, by id, whose PROMOCAO is 0 after the baseline.
    const QString ended =
        db.scalar("SELECT CODIGO FROM TB_PRODUTO WHERE PROMOCAO = 0 ORDER BY IDPRODUTO").toString();
    ASSERT_FALSE(ended.isEmpty());
    db.run("UPDATE TB_PRODUTO SET PROMOCAO = 5, PROMOCAO3 = 6, PROMOCAO7 = 7, DESCONTOAV = 'N' WHERE CODIGO "
           "= :C",
           {{":C", ended}});
    const RunResult run = RunSync(*folder);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    const store::Rows row =
        db.select("SELECT PROMOCAO, PROMOCAO3, PROMOCAO7, DESCONTOAV FROM TB_PRODUTO WHERE CODIGO = :C",
                  {{":C", ended}});
    // Ending a promotion keeps the product row and only resets its promotion columns.
    ASSERT_EQ(row.size(), 1) << "a product with list prices stays";
    EXPECT_EQ(row.number(0, "PROMOCAO"), 0);
    EXPECT_EQ(row.number(0, "PROMOCAO3"), 0);
    EXPECT_EQ(row.number(0, "PROMOCAO7"), 0);
    EXPECT_EQ(row.text(0, "DESCONTOAV"), "S");

    // A product still in promotion takes the server's prices on every table.
    store::Database serverDb = ServerDb();
    const store::Rows promotion =
        serverDb.select("SELECT CODPRO, PRECO, PRECO7 FROM PROMOCAO ORDER BY CODPRO LIMIT 1");
    const store::Rows current =
        db.select("SELECT PROMOCAO, PROMOCAO7, DESCONTOAV FROM TB_PRODUTO WHERE CODIGO = :C",
                  {{":C", promotion.value(0, "CODPRO")}});
    ASSERT_EQ(current.size(), 1);
    EXPECT_DOUBLE_EQ(current.number(0, "PROMOCAO"), promotion.number(0, "PRECO"));
    EXPECT_DOUBLE_EQ(current.number(0, "PROMOCAO7"), promotion.number(0, "PRECO7"));
    EXPECT_EQ(current.text(0, "DESCONTOAV"), "N");
}

// The stock answer sets the products it lists, and every other product ends with no stock, as
// though all had been emptied before the answer arrived.
TEST_F(ServerSync, StockStepEmptiesEveryProductTheAnswerLeavesOut)
{
    // Checks that the stock step sets the stock of every product the server lists. Products it
    // leaves out end with 0, not NULL, including a product that exists only locally.
    Baseline();
    store::Database db = folder->open();
    const store::Rows codes =
        db.select("SELECT CODIGO, ESTOQUE FROM TB_PRODUTO WHERE ESTOQUE > 0 ORDER BY IDPRODUTO LIMIT 2");
    ASSERT_EQ(codes.size(), 2);
    const QString kept = codes.text(0, "CODIGO");
    const QString wrong = codes.text(1, "CODIGO");
    // The server no longer has stock for the first product; the second is wrong here; a product the
    // server does not know (kept by its prices) has stock only here.
    ServerDb().run("UPDATE PRODUTO SET PR_QTDPRO1 = 0 WHERE PR_CODPRO = :C", {{":C", kept}});
    // A local value the server's answer must overwrite with the stock from the baseline.
    db.run("UPDATE TB_PRODUTO SET ESTOQUE = 999 WHERE CODIGO = :C", {{":C", wrong}});
    // A product the server does not know. Its stock must become 0, while the row itself stays.
    db.exec("INSERT INTO TB_PRODUTO (CODIGO, PRECO, ESTOQUE) VALUES ('SO-LOCAL', 1, 5)");

    const RunResult run = RunSync(*folder);
    ASSERT_FALSE(run.outcome.failed) << run.lines.join('\n').toStdString();
    const auto stock = [&](const QString& code) {
        return db.scalar("SELECT ESTOQUE FROM TB_PRODUTO WHERE CODIGO = :C", {{":C", code}});
    };
    EXPECT_EQ(stock(kept).toDouble(), 0);
    EXPECT_DOUBLE_EQ(stock(wrong).toDouble(), codes.number(1, "ESTOQUE"));
    EXPECT_EQ(stock("SO-LOCAL").toDouble(), 0);
    EXPECT_FALSE(stock("SO-LOCAL").isNull());
    // Every other product holds the server's stock.
    store::Database serverDb = ServerDb();
    const store::Rows remote =
        serverDb.select("SELECT PR_CODPRO, PR_QTDPRO1 FROM PRODUTO WHERE EXCLUIDO = 0 ORDER BY PR_CODPRO");
    const store::Rows local = db.select("SELECT CODIGO, ESTOQUE FROM TB_PRODUTO WHERE CODIGO <> 'SO-LOCAL' "
                                        "ORDER BY CODIGO");
    // Both sides are sorted by code, so after the count check the pairs can be compared position
    // by position. Server products marked excluded are left out, like the deleted ones locally.
    ASSERT_EQ(local.size(), remote.size());
    for (int i = 0; i < local.size(); ++i) {
        ASSERT_EQ(local.text(i, "CODIGO"), remote.text(i, "PR_CODPRO"));
        ASSERT_DOUBLE_EQ(local.number(i, "ESTOQUE"), remote.number(i, "PR_QTDPRO1")) << i;
    }
}

// Sends one product notice and one open message. The notice reaches the server's AVISO_PRODUTO and
// is removed locally. The message becomes 'E' with a server id and a send date. After an answer is
// posted on the server, the next run stores it as a RETURN row, and a third run asks for nothing
// more.
TEST_F(ServerSync, SendsNoticesAndMessagesAndReceivesTheAnswers)
{
    {
        store::Database db = folder->open();
        db.exec("INSERT INTO TB_AVISO_PRODUTOS (STATUSPRODUTO, CODIGO_PRODUTO, HISTORICO, OBSERVACOES) "
                "VALUES ('F', '100001', 'Em falta', 'Cliente pediu 10');"
                "INSERT INTO TB_COMUNICACAO (IDINTERNO, TIPO, DATA, HORA, DATABUSCA, ASSUNTO, OBSERVACOES, "
                "STATUS) "
                "VALUES (0, 'MENSAGEM', '01/12/2026', '10:00:00', '20261201', 'Prazo', 'Posso dar 60 dias?', "
                "'A');");
    }
    const RunResult first = RunSync(*folder);
    ASSERT_FALSE(first.outcome.failed) << first.lines.join('\n').toStdString();
    EXPECT_TRUE(first.logged("1 avisos para serem enviados"));
    EXPECT_TRUE(first.logged("Fim do envio dos avisos"));
    EXPECT_TRUE(first.logged("Fim do envio das comunicações."));
    EXPECT_EQ(
        ServerDb()
            .scalar("SELECT COUNT(*) FROM AVISO_PRODUTO WHERE VENDEDOR = 1 AND ESTACAO = 'ESTACAO-TESTE' AND "
                    "CODIGO_PRODUTO = '100001' AND HISTORICO = 'Em falta'")
            .toInt(),
        1);
    store::Database db = folder->open();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_AVISO_PRODUTOS").toInt(), 0)
        << "emptied once the run succeeded";
    const store::Rows sent = db.select("SELECT IDINTERNO, STATUS, DATA_ENVIO FROM TB_COMUNICACAO");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.text(0, "STATUS"), "E");
    // The server id replaces the local IDINTERNO of 0 and identifies the conversation that answers
    // refer to.
    EXPECT_GT(sent.number(0, "IDINTERNO"), 0);
    EXPECT_FALSE(sent.text(0, "DATA_ENVIO").isEmpty());

    const QString conversation = QString::number(qint64(sent.number(0, "IDINTERNO")));
    QString error;
    // The admin endpoint takes the seller and the conversation id in its path.
    ASSERT_TRUE(AdminRequest(server, "POST", "resposta/1/" + conversation,
                             {{"OBSERVACOES", "Pode sim."}, {"USUARIO_RETORNO", "GERENTE"}}, &error))
        << error.toStdString();
    const RunResult second = RunSync(*folder);
    ASSERT_FALSE(second.outcome.failed) << second.lines.join('\n').toStdString();
    EXPECT_TRUE(second.logged("Fim do recebimento das respostas."));
    const store::Rows answer =
        db.select("SELECT IDINTERNO, STATUS, OBSERVACOES, USUARIO_RETORNO, ASSUNTO FROM "
                  "TB_COMUNICACAO WHERE TIPO = 'RETORNO'");
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer.text(0, "STATUS"), "A");
    EXPECT_EQ(answer.text(0, "OBSERVACOES"), "Pode sim.");
    EXPECT_EQ(answer.text(0, "USUARIO_RETORNO"), "GERENTE");
    // The subject comes from the original message, since the answer only carries its text and the
    // user who replied.
    EXPECT_EQ(answer.text(0, "ASSUNTO"), "Prazo");
    EXPECT_EQ(QString::number(qint64(answer.number(0, "IDINTERNO"))), conversation);

    // The conversation now ends with the answer: nothing is asked again.
    const RunResult third = RunSync(*folder);
    ASSERT_FALSE(third.outcome.failed);
    // Once a conversation ends with an answer, the answer step does not start at all.
    EXPECT_FALSE(third.logged("Atualizando respostas"));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TB_COMUNICACAO WHERE TIPO = 'RETORNO'").toInt(), 1);
}

// The notice upload checks the connection before it calls, as every other step does: a server
// gone in the middle of a run is reported as a failed connection and the notices stay to be sent.
TEST_F(ServerSync, NoticeUploadChecksTheConnectionFirst)
{
    Baseline();
    {
        store::Database db = folder->open();
        db.exec("INSERT INTO TB_AVISO_PRODUTOS (STATUSPRODUTO, CODIGO_PRODUTO, HISTORICO) "
                "VALUES ('F', '100001', 'Em falta')");
    }
    // The callback sees each log line as it is written. It stops the server right after the notice
    // count is logged, before the upload call.
    const RunResult run = RunSync(*folder, false, nullptr, {}, AppContext(), [this](const QString& line) {
        if (line == QLatin1String("1 avisos para serem enviados"))
            server.stop();
    });
    const std::string log = run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.outcome.failed) << log;
    EXPECT_TRUE(run.logged("Falha na conexão ao servidor. Tente novamente")) << log;
    // The failure is reported as a connection failure, not as an upload error. The one notice
    // stays to be sent.
    EXPECT_TRUE(run.lineStartingWith("Erro no envio dos avisos").isEmpty()) << log;
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_AVISO_PRODUTOS"), 1);
}

// Records the orders it is asked to reprice (the order repricing itself is not part of the run).
class RecordingRepricer : public datasync::IOpenOrderRepricer
{
public:
    // Each call must come outside any open transaction. It records the order id and the mark
    // passed in, in call order.
    void repriceOrder(store::Database& db, qint64 orderId, const QString& mark) override
    {
        EXPECT_FALSE(db.inTransaction()) << "each order is repriced in transactions of its own";
        calls.append({orderId, mark});
    }
    QList<QPair<qint64, QString>> calls;
};

// Adds one transmitted order and two open ones after a baseline. Without a repricer, the run still
// succeeds but logs that 2 orders were not repriced. With one, the two open orders are passed in
// id order together with the mark the run stored.
TEST_F(ServerSync, OpenOrdersAreRepricedWithTheNewMarkOrReportedAsNotRepriced)
{
    Baseline();
    store::Database db = folder->open();
    db.exec("INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('000001', 'Transmitido');"
            "INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('000001', 'Aberto');"
            "INSERT INTO TB_PEDIDO (CODIGOCLIENTE, STATUS_PEDIDO) VALUES ('000004', 'Aberto');");

    const RunResult without = RunSync(*folder);
    ASSERT_FALSE(without.outcome.failed);
    EXPECT_TRUE(without.logged("Atualizando pedidos ainda não transmitidos"));
    const QString notDone =
        without.lineStartingWith("Falha na atualização dos pedidos ainda não transmitidos: ");
    // Only the two 'Aberto' orders count; the 'Transmitido' one is not repriced.
    EXPECT_TRUE(notDone.contains("2 pedido(s)")) << notDone.toStdString();
    EXPECT_FALSE(without.logged("Fim da atualização dos pedidos ainda não transmitidos"));

    RecordingRepricer repricer;
    const RunResult with = RunSync(*folder, false, &repricer);
    ASSERT_FALSE(with.outcome.failed);
    EXPECT_TRUE(with.logged("Fim da atualização dos pedidos ainda não transmitidos"));
    const QString mark = db.scalar("SELECT ATUALIZACAO FROM TB_USUARIO").toString();
    ASSERT_EQ(repricer.calls.size(), 2);
    // Ids 2 and 3 are the two open orders, inserted after the transmitted order that got id 1.
    EXPECT_EQ(repricer.calls[0], qMakePair(qint64(2), mark));
    EXPECT_EQ(repricer.calls[1], qMakePair(qint64(3), mark));
    // The mark passed to the repricer is the one this run stored, not the placeholder sent on a
    // first load.
    EXPECT_NE(mark, "INICIAL");
}

TEST_F(ServerSync, EraseRequestEmptiesTheLocalTablesAndRunsNoStep)
{
    Baseline();
    {
        store::Database serverDb = ServerDb();
        // The seller's erase flag on the server makes the run clear local data instead of loading
        // it.
        serverDb.exec("UPDATE VENDEDOR SET APAGA_INF_NOTEBOOK = 'T' WHERE VD_CODVEN = 1");
    }
    const RunResult run = RunSync(*folder);
    EXPECT_TRUE(run.outcome.eraseLocalData);
    EXPECT_FALSE(run.logged("Recebendo informações de produtos"));
    // Even the user and company tables are emptied, and no loading step runs.
    for (const char* table :
         {"TB_PRODUTO", "TB_CLIENTE", "TB_USUARIO", "TB_EMPRESA", "TB_VENDAS", "TB_OFERTAS"})
        EXPECT_EQ(LocalCount(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), 0) << table;
}

TEST_F(ServerSync, ServerExpectingAnotherVersionRunsNoStep)
{
    {
        store::Database serverDb = ServerDb();
        // The server expects a different client version. The run fails before any step, so the
        // fresh folder stays without products.
        serverDb.exec("UPDATE EMPRESA SET VERSAO = '1.01.031'");
    }
    const RunResult run = RunSync(*folder);
    EXPECT_TRUE(run.outcome.versionDiffers);
    EXPECT_TRUE(run.outcome.failed);
    EXPECT_TRUE(run.logged("VERSÃO DO SISTEMA DESATUALIZADA!"));
    EXPECT_TRUE(run.logged("Versão atual: 1.01.031"));
    EXPECT_FALSE(run.logged("Recebendo informações de produtos"));
    EXPECT_EQ(LocalCount("SELECT COUNT(*) FROM TB_PRODUTO"), 0);
}

TEST_F(ServerSync, UnknownUserStopsTheRun)
{
    {
        store::Database db = folder->open();
        // A login the server does not know ends the run before the product step.
        db.exec("UPDATE TB_USUARIO SET LOGIN = 'NINGUEM'");
    }
    const RunResult run = RunSync(*folder);
    EXPECT_TRUE(run.outcome.failed);
    EXPECT_TRUE(run.logged("Usuário não localizado."));
    EXPECT_FALSE(run.logged("Recebendo informações de produtos"));
}

} // namespace

// Answers come compressed from a server that offers it and store exactly what plain ones do: a
// full run against the server compressing and one against it sending as it is leave every table
// with the same rows.
TEST_F(ServerSync, CompressedAndPlainAnswersStoreTheSameRows)
{
    // A full run on the default server, which compresses the product answer, as its access log
    // shows. A second full run on a server restarted at gzip level 0 fills another folder. Every
    // table except TB_USUARIO is then compared between the two files.
    Baseline();
    EXPECT_TRUE(server.output().contains(" AtualizaProdutoJSON 200 ")) << server.output().toStdString();
    EXPECT_TRUE(QRegularExpression(" AtualizaProdutoJSON 200 \\d+ bytes \\d+ ms gzip")
                    .match(server.output())
                    .hasMatch())
        << "the server compressed the product table";

    // Output written before the restart is skipped, so the gzip checks look only at the plain
    // server's log.
    const qsizetype before = server.output().size();
    RestartServer({"--gzip-level", "0"});
    AppFolder plain(server);
    const RunResult second = RunSync(plain);
    ASSERT_FALSE(second.outcome.failed) << second.lines.join('\n').toStdString();
    const QString plainLog = server.output().mid(before);
    EXPECT_TRUE(plainLog.contains(" AtualizaProdutoJSON 200 ")) << plainLog.toStdString();
    EXPECT_FALSE(plainLog.contains(" gzip")) << "level 0 never compresses";

    store::Database db = folder->open();
    // Attaches the plain folder's file to the first one, doubling any single quote in the path for
    // the SQL literal.
    db.exec(QStringLiteral("ATTACH DATABASE '%1' AS plain").arg(plain.open().path().replace('\'', "''")));
    const store::Rows tables = db.select(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    int compared = 0;
    for (int i = 0; i < tables.size(); ++i) {
        const QString table = tables.text(i, "name");
        // TB_USUARIO holds the time of each run, which differs between the two runs.
        if (table == "TB_USUARIO") // the time of the run
            continue;
        SCOPED_TRACE(table.toStdString());
        const QString quoted = store::QuoteIdentifier(table);
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM main." + quoted).toInt(),
                  db.scalar("SELECT COUNT(*) FROM plain." + quoted).toInt());
        // Row counts must match, and no row of the compressed run's table may be missing from the
        // plain run's table.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM (SELECT * FROM main." + quoted +
                            " EXCEPT SELECT * FROM plain." + quoted + ")")
                      .toInt(),
                  0);
        ++compared;
    }
    // More than 40 tables compared guards against the table list coming back empty or short.
    EXPECT_GT(compared, 40);
}
