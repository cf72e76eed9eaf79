/*
 * Describes every table step of a synchronisation (server method, target table, how the table is
 * cleared, log texts, the fetch call and its hooks), the order the run takes them in, and the
 * loaders that stream one server answer into SQLite. A TableLoader gets begin for the single
 * dataset, row for each row, and finish. Depending on the step it deletes the table at once,
 * deletes it at the first row, or compares incoming rows with the stored row at the same rowid and
 * keeps the unchanged leading rows. Steps with reset assignments record the received keys in a
 * temp table and reset every stored row not received. ProductLoader inserts products, deletes old
 * rows by key in an incremental load, and its tidy removes duplicate codes among the new rows.
 */
#include "sync/SyncSteps.h"

#include "server/ServerError.h"
#include "sync/ImportTables.h"
#include "sync/SyncRun.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace datasync {

namespace {

// Passed as the type argument of the fetch calls below; each server method takes either this or
// kV, as its lambda shows.
const QString kVendedor = QStringLiteral("VENDEDOR");
const QString kV = QStringLiteral("V");

// context.rowNumber is set by TableLoader::row to the 1-based count of received rows before accept
// is called, so only the answer's first row is written, whatever the rest holds.
bool FirstRowOnly(const DataSet&, qsizetype, const ImportContext& context)
{
    return context.rowNumber == 1;
}

// A notice whose AVISOREP is blank or only spaces is skipped: it still counts in rowNumber, but it
// takes no written position (see TableLoader::row).
bool NoticeHasText(const DataSet& set, qsizetype row, const ImportContext&)
{
    return !set.field(row, "AVISOREP").asString().trimmed().isEmpty();
}

// The company step also hands the run the settings the program reads from the AppContext, as
// the start-up reads them from the stored row.
void RefreshCompanySettings(StepScope& scope)
{
    // An empty answer leaves the run's company settings unset; otherwise they are read back from
    // TB_EMPRESA after the commit, so they match what was stored rather than the answer.
    if (!scope.answer.isEmpty())
        scope.run.NoteCompanySettings(store::ReadCompanySettings(scope.db));
}

// Dates the server sent as its zero date are cleared.
void ClearZeroPurchaseDates(StepScope& scope)
{
    // The match is on the text of ULTIMACOMPRA only; both date columns of those customers are
    // cleared. Used as the customer step's afterRows hook.
    scope.db.exec(QStringLiteral("UPDATE TB_CLIENTE SET ULTIMACOMPRA = '', ULTIMACOMPRABUSCA = '' "
                                 "WHERE (ULTIMACOMPRA = '30/12/1899')"));
}

void NoteCustomersCommitted(StepScope& scope)
{
    // Wired as the customer step's afterCommit, so the run learns that remapping customer codes
    // may go ahead only after that commit.
    scope.run.NoteCustomersCommitted();
}

// After the company's notices, the company's sales message.
void AppendSalesMessage(StepScope& scope)
{
    // The message is cut by LeftText to 100 before it is stored. An empty notices answer adds no
    // sales message, nor does a message that is blank after trimming.
    const QString message = LeftText(scope.app.SalesMessage, 100);
    if (scope.answer.isEmpty() || message.trimmed().isEmpty())
        return;
    // Inserted after the server's notices were written, so it follows them in TB_AVISO.
    scope.db.run(QStringLiteral("INSERT INTO TB_AVISO (AVISO) VALUES (:AVISO)"),
                 {{QStringLiteral(":AVISO"), message}});
}

// Every step of the common procedure, in no particular order (RunOrder gives the order).
std::vector<TableStep> BuildSteps()
{
    using C = const TSMClient&;
    using R = const StepRequest&;
    using S = RowSink&;
    // The texts are, in order: the start line, the suffix after a row count, the no-rows line, the
    // end line and the error line. Steps with resetSequence restart the table's AUTOINCREMENT
    // counter whenever their rows are deleted. The two TB_PRODUTO steps use Strategy::Keep: they
    // never delete rows, and instead their reset pair (assignments, then the condition under which
    // a row differs from them) is applied to the stored rows the answer did not name.
    return {
        {.name = "AtualizaEmpresaJSON",
         .method = "AtualizaEmpresaJSON",
         .table = "TB_EMPRESA",
         .strategy = Strategy::B,
         .resetSequence = true,
         .texts = {"Atualizando dados da empresa",
                   {},
                   {},
                   "Fim da atualização dos dados da empresa",
                   "Erro na atualização dos dados da empresa"},
         .write = tables::Empresa,
         .fetch = [](C c, R r, S s) { c.AtualizaEmpresaJSON(r.seller, kVendedor, s); },
         .accept = FirstRowOnly,
         .afterCommit = RefreshCompanySettings},
        {.name = "AtualizaEstadoJSON",
         .method = "AtualizaEstadoJSON",
         .table = "TB_ESTADO",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando estados", " estados encontrados", "Nenhum estado encontrado",
                   "Fim da importação dos estados", "Erro na importação dos estados "},
         .write = tables::Estado,
         .fetch = [](C c, R r, S s) { c.AtualizaEstadoJSON(r.seller, kV, s); }},
        {.name = "AtualizaPrazoJSON",
         .method = "AtualizaPrazoJSON",
         .table = "TB_PRAZO",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando condições de pagamento", " condições de pagamento encontradas",
                   "Nenhuma condição de pagamento encontrada", "Fim da importação das condições de pagamento",
                   "Erro na importação das condições de pagamento"},
         .write = tables::Prazo,
         .fetch = [](C c, R r, S s) { c.AtualizaPrazoJSON(r.seller, s); }},
        {.name = "AtualizaMarcasJSON",
         .method = "AtualizaMarcasJSON",
         .table = "TB_MARCAS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando marcas", " marcas para serem atualizadas", "Nenhuma Marca Encontrada",
                   "Fim da importação das marcas", "Erro na importação das marcas "},
         .write = tables::Marcas,
         .fetch = [](C c, R r, S s) { c.AtualizaMarcasJSON(r.seller, kVendedor, s); }},
        {.name = "AtualizaClienteJSON",
         .method = "AtualizaClienteJSON",
         .table = "TB_CLIENTE",
         .strategy = Strategy::B,
         .resetSequence = true,
         .texts = {"Atualizando Cliente(s)", " cliente(s) para ser(em) atualizado(s)",
                   "Nenhum cliente encontrado", "Fim da importação dos clientes",
                   "Falha na atualização dos clientes, tente novamente: "},
         .write = tables::Cliente,
         .fetch = [](C c, R r, S s) { c.AtualizaClienteJSON(r.seller, kVendedor, s); },
         .afterRows = ClearZeroPurchaseDates,
         .afterCommit = NoteCustomersCommitted,
         .trimAfter = true},
        {.name = "AtualizaTransportadoraJSON",
         .method = "AtualizaTransportadoraJSON",
         .table = "TB_TRANSPORTADORA",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando transportadoras", " transportadoras para serem atualizadas ",
                   "Nenhuma transportadora encontrada", "Fim da importação das transportadoras",
                   "Erro importação das transportadoras "},
         .write = tables::Transportadora,
         .fetch = [](C c, R r, S s) { c.AtualizaTransportadoraJSON(r.seller, kV, s); }},
        {.name = "AtualizaDocumentosAbertosJSON",
         .method = "AtualizaDocumentosJSON",
         .table = "TB_DOCUMENTOS_ABERTOS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando documentos em aberto", " documentos em aberto para serem atualizados",
                   "Nenhum documento em aberto encontrado", "Fim da importação dos documentos em aberto",
                   "Erro importação dos documentos em aberto "},
         .write = tables::DocumentosAbertos,
         .fetch = [](C c, R r, S s) { c.AtualizaDocumentosJSON(r.seller, kVendedor, s); }},
        {.name = "AtualizaDescontosAVJSON",
         .method = "AtualizaDescontoAvJSON",
         .table = "TB_DESCONTO_AV",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando Descontos Av", " descontos a vista encontrados",
                   "Nenhum desconto a vista encontrado", "Fim da importação de Descontos AV",
                   "Erro importação dos descontos a vista "},
         .write = tables::DescontoAv,
         .fetch = [](C c, R r, S s) { c.AtualizaDescontoAvJSON(r.seller, s); }},
        {.name = "AtualizaTabConvClienteProdJSON",
         .method = "AtualizaTabConvClienteProdJSON",
         .table = "TB_CONVCLIENTEPROD",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando Tabela de Conversão Código Produtos", " Conversões de Produtos Encontrados",
                   "Nenhuma Conversão de Produto Encontrado",
                   "Fim da importação da tabela Conversão de Produtos",
                   "Erro na importação da tabela Conversão de Produtos "},
         .write = tables::ConvClienteProd,
         .fetch = [](C c, R r, S s) { c.AtualizaTabConvClienteProdJSON(r.seller, kVendedor, s); }},
        {.name = "AtualizaConcorrenteJSON",
         .method = "AtualizaConcorrenteJSON",
         .table = "TB_CONCORRENTES",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando concorrentes", " concorrentes para serem atualizados",
                   "Nenhum Concorrente Encontrado", "Fim da importação dos concorrentes",
                   "Erro na importação dos concorrentes "},
         .write = tables::Concorrentes,
         .fetch = [](C c, R r, S s) { c.AtualizaConcorrenteJSON(r.seller, kVendedor, s); }},
        // Always the whole table.
        {.name = "AtualizaItensConcorrentesJSON",
         .method = "AtualizaItensConcorrenteJSON",
         .table = "TB_ITENS_CONCORRENTES",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando Itens Concorrentes", " itens concorrentes para serem atualizados",
                   "Nenhum item de concorrente encontrado", "Fim da importação de itens dos concorrentes",
                   "Erro importação dos Itens dos Concorrentes "},
         .write = tables::ItensConcorrentes,
         .fetch = [](C c, R r,
                     S s) { c.AtualizaItensConcorrenteJSON(r.seller, "INICIAL", 0, 0, 0, 0, kVendedor, s); }},
        {.name = "AtualizaFornecedorJSON",
         .method = "AtualizaFornecedorJSON",
         .table = "TB_FORNECEDOR_PRODUTO",
         .strategy = Strategy::B,
         .resetSequence = true,
         .texts = {"Atualizando fornecedores", " fornecedores encontrados", "Nenhum fornecedor encontrado",
                   "Fim da importação dos fornecedores", "Erro na importação dos fornecedores "},
         .write = tables::FornecedorProduto,
         .fetch = [](C c, R r, S s) { c.AtualizaFornecedorJSON(r.seller, s); }},
        {.name = "AtualizaHistoricoPedidoJSON",
         .method = "AtualizaHistoricoPedidosJSON",
         .table = "TB_HISTORICO_PEDIDOS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando histórico de pedidos", " pedidos encontrados",
                   "Nenhum histórico de pedido encontrado", "Fim da importação de histórico de pedidos",
                   "Erro na importação do histórico de pedidos "},
         .write = tables::HistoricoPedidos,
         .fetch = [](C c, R r, S s) { c.AtualizaHistoricoPedidosJSON(r.seller, kV, s); }},
        {.name = "AtualizaVendasJSON",
         .method = "AtualizaVendasJSON",
         .table = "TB_VENDAS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando vendas dos últimos 6 meses",
                   " vendas dos últimos 6 meses para serem atualizadas",
                   "Nenhuma venda nos últimos 6 meses encontrada",
                   "Fim da importação das vendas dos últimos 6 meses",
                   "Erro importação das vendas dos últimos 6 meses"},
         .write = tables::Vendas,
         .fetch = [](C c, R r, S s) { c.AtualizaVendasJSON(r.seller, kV, s); }},
        {.name = "AtualizaCodigoFatJSON",
         .method = "AtualizaCodigoFatJSON",
         .table = "TB_CODIGOS_FATURAMENTO",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando códigos de faturamento", " códigos de faturamento encontrados",
                   "Nenhum códigos de faturamento encontrado", "Fim da importação dos códigos de faturamento",
                   "Erro na importação dos códigos de faturamento "},
         .write = tables::CodigosFaturamento,
         .fetch = [](C c, R r, S s) { c.AtualizaCodigoFatJSON(r.seller, s); }},
        {.name = "AtualizaAvisosJSON",
         .method = "AtualizaAvisosJSON",
         .table = "TB_AVISO",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando avisos", " avisos encontrados", "Nenhum aviso encontrado",
                   "Fim da importação dos avisos", "Erro na importação dos avisos "},
         .write = tables::Avisos,
         .fetch = [](C c, R r, S s) { c.AtualizaAvisosJSON(r.seller, s); },
         .accept = NoticeHasText,
         .afterRows = AppendSalesMessage},
        {.name = "AtualizaCodigoOriginalJSON",
         .method = "AtualizaCodigoOriginalJSON",
         .table = "TB_CODIGO_ORIGINAL",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando códigos originais", " códigos originais encontrados",
                   "Nenhum código original encontrado", "Fim da importação dos códigos originais",
                   "Erro na importação dos códigos originais "},
         .write = tables::CodigoOriginal,
         .fetch = [](C c, R r, S s) { c.AtualizaCodigoOriginalJSON(r.seller, s); }},
        // Every promotion price ends before the current ones are set, on all seven tables.
        {.name = "AtualizaPrecosPromocaoJSON",
         .method = "AtualizaPrecosPromocaoJSON",
         .table = "TB_PRODUTO",
         .strategy = Strategy::Keep,
         .texts = {"Atualizando preços de promoção", " itens em promoção para serem atualizados",
                   "Nenhuma promoção encontrada", "Fim dos preços de promoção",
                   "Erro importação dos preços de promoção"},
         .write = tables::PrecosPromocao,
         .fetch = [](C c, R r, S s) { c.AtualizaPrecosPromocaoJSON(r.seller, kV, s); },
         .reset =
             {"PROMOCAO = 0, PROMOCAO2 = 0, PROMOCAO3 = 0, PROMOCAO4 = 0, PROMOCAO5 = 0, "
              "PROMOCAO6 = 0, PROMOCAO7 = 0, DESCONTOAV = 'S'",
              "PROMOCAO IS NOT 0 OR PROMOCAO2 IS NOT 0 OR PROMOCAO3 IS NOT 0 OR PROMOCAO4 IS NOT 0 OR "
              "PROMOCAO5 IS NOT 0 OR PROMOCAO6 IS NOT 0 OR PROMOCAO7 IS NOT 0 OR DESCONTOAV IS NOT 'S'"}},
        {.name = "AtualizaEstoqueJSON",
         .method = "AtualizaEstoqueJSON",
         .table = "TB_PRODUTO",
         .strategy = Strategy::Keep,
         .texts = {"Atualizando estoque dos produtos", " estoques de produtos para serem atualizados",
                   "Nenhum estoque encontrado", "Fim da atualização dos estoques",
                   "Erro importação dos estoques"},
         .write = tables::Estoque,
         .fetch = [](C c, R r, S s) { c.AtualizaEstoqueJSON(r.seller, kV, s); },
         .reset = {"ESTOQUE = 0", "ESTOQUE IS NOT 0"},
         .readTableFirst = true}, // a stock row for every product
        {.name = "AtualizaUltimasVendasJSON",
         .method = "AtualizaUltimasVendasJSON",
         .table = "TB_ULTIMASVENDAS",
         .strategy = Strategy::A,
         .texts = {"Atualizando Ultimas Compras(s)", " compra(s) para ser(em) atualizada(s)",
                   "Nenhuma compra encontrada", "Fim da importação da(s) compra(s)",
                   "Falha na atualização das compras, tente novamente"},
         .write = tables::UltimasVendas,
         .fetch = [](C c, R r, S s) { c.AtualizaUltimasVendasJSON(r.seller, kVendedor, s); }},
        {.name = "AtualizaProtocolosJSON",
         .method = "AtualizaProtocolosJSON",
         .table = "TB_PROTOCOLOS",
         .strategy = Strategy::C,
         .texts = {"Atualizando protocolos", " protocolos encontrados", "Nenhum protocolo encontrado",
                   "Fim da importação dos protocolos", "Erro na importação dos protocolos "},
         .write = tables::Protocolos,
         .fetch = [](C c, R r, S s) { c.AtualizaProtocolosJSON(r.seller, kV, s); }},
        {.name = "AtualizaNegociadosJSON",
         .method = "AtualizaPrecosNegociadosJSON",
         .table = "TB_NEGOCIADO",
         .strategy = Strategy::A,
         .texts = {"Atualizando preços negociados", " preços para serem atualizados",
                   "Nenhum preço negociado encontrado", "Fim da importação dos preços negociados",
                   "Erro na importação dos preços negociados"},
         .write = tables::Negociado,
         .fetch = [](C c, R r, S s) { c.AtualizaPrecosNegociadosJSON(r.seller, kVendedor, s); },
         .trimAfter = true},
        {.name = "AtualizaKitsJSON",
         .method = "EstruturaKits",
         .table = "TB_COMPONENTES",
         .strategy = Strategy::A,
         .texts = {"Atualizando componentes dos kits", " componentes de kit para serem atualizados",
                   "Nenhum componente de kit encontrado", "Fim da importação dos componentes de kit",
                   "Erro na importação dos componentes de kit"},
         .write = tables::Componentes,
         .fetch =
             [](C c, R r, S s) {
                 // These two methods take their arguments as one JSON object; note the seller goes
                 // under "Vendedor" here and under "Codigo" for AtualizaFretes.
                 c.EstruturaKits(QJsonObject{{"Tipo", kVendedor}, {"Vendedor", r.seller}}, s);
             }},
        {.name = "AtualizaFretes",
         .method = "AtualizaFretes",
         .table = "TB_FRETES",
         .strategy = Strategy::A,
         .texts = {"Atualizando fretes", " fretes para serem atualizadas", "Nenhum frete para atualizar",
                   "Fim da importação dos fretes", "Erro na importação dos fretes"},
         .write = tables::Fretes,
         .fetch =
             [](C c, R r, S s) {
                 c.AtualizaFretes(QJsonObject{{"Tipo", kVendedor}, {"Codigo", r.seller}}, s);
             }},
    };
}

} // namespace

// Built once, on the first call (a function-local static), so references returned by Step stay
// valid for the rest of the program.
const std::vector<TableStep>& TableSteps()
{
    static const std::vector<TableStep> steps = BuildSteps();
    return steps;
}

// Linear search by name. Names in RunOrder such as AtualizaProdutoJSON, AtualizaOfertasJSON,
// InsereAvisoComprasJSON, AtualizaComunicacaoJSON and AtualizaRespostasJSON are not table steps,
// so this throws for them; they are methods of SyncRun.
const TableStep& Step(const QString& name)
{
    for (const TableStep& step : TableSteps())
        if (step.name == name)
            return step;
    throw std::out_of_range("unknown synchronisation step");
}

// Mixes table step names with names of SyncRun's own steps; the two table steps of LateSteps are
// not in it.
const QStringList& RunOrder()
{
    static const QStringList order{QStringLiteral("AtualizaProdutoJSON"),
                                   QStringLiteral("AtualizaEmpresaJSON"),
                                   QStringLiteral("AtualizaEstadoJSON"),
                                   QStringLiteral("AtualizaPrazoJSON"),
                                   QStringLiteral("AtualizaMarcasJSON"),
                                   QStringLiteral("AtualizaOfertasJSON"),
                                   QStringLiteral("AtualizaClienteJSON"),
                                   QStringLiteral("AtualizaTransportadoraJSON"),
                                   QStringLiteral("AtualizaDocumentosAbertosJSON"),
                                   QStringLiteral("AtualizaDescontosAVJSON"),
                                   QStringLiteral("InsereAvisoComprasJSON"),
                                   QStringLiteral("AtualizaTabConvClienteProdJSON"),
                                   QStringLiteral("AtualizaConcorrenteJSON"),
                                   QStringLiteral("AtualizaItensConcorrentesJSON"),
                                   QStringLiteral("AtualizaFornecedorJSON"),
                                   QStringLiteral("AtualizaHistoricoPedidoJSON"),
                                   QStringLiteral("AtualizaVendasJSON"),
                                   QStringLiteral("AtualizaCodigoFatJSON"),
                                   QStringLiteral("AtualizaAvisosJSON"),
                                   QStringLiteral("AtualizaComunicacaoJSON"),
                                   QStringLiteral("AtualizaRespostasJSON"),
                                   QStringLiteral("AtualizaCodigoOriginalJSON"),
                                   QStringLiteral("AtualizaPrecosPromocaoJSON"),
                                   QStringLiteral("AtualizaEstoqueJSON"),
                                   QStringLiteral("AtualizaUltimasVendasJSON"),
                                   QStringLiteral("AtualizaProtocolosJSON"),
                                   QStringLiteral("AtualizaNegociadosJSON")};
    return order;
}

// Table steps kept out of RunOrder; both are built by BuildSteps, so Step finds them.
const QStringList& LateSteps()
{
    static const QStringList steps{QStringLiteral("AtualizaKitsJSON"), QStringLiteral("AtualizaFretes")};
    return steps;
}

// With SEQ at 0 the next AUTOINCREMENT id after a delete is 1, so rowids equal the written
// positions that TableLoader compares by. A table without a sqlite_sequence row is left as it is,
// since the update matches nothing.
void ResetSequence(store::Database& db, const QString& table)
{
    db.run(QStringLiteral("update sqlite_sequence set SEQ=0 where NAME=:NAME"),
           {{QStringLiteral(":NAME"), table}});
}

// The table name comes from the step definition and is formatted straight into the statement.
void DeleteStepRows(store::Database& db, const TableStep& step)
{
    db.exec(QStringLiteral("DELETE FROM %1").arg(step.table));
    if (step.resetSequence)
        ResetSequence(db, step.table);
}

namespace {

// Thrown by both loaders for a second dataset, and by finish when no dataset arrived at all.
[[noreturn]] void NoDataSet()
{
    throw ServerError(QStringLiteral("Nenhum retorno recebido do servidor"));
}

// The keys of the rows a resetting step wrote, in a table of the connection's own.
const QString kReceivedKeys = QStringLiteral("CHAVES_RECEBIDAS");

// The key columns of the write, in the order of its key map; the same list builds the temp key
// table, its index and the join in finish, so their column orders agree.
QStringList KeyColumns(const TableWrite& write)
{
    QStringList columns;
    for (const ColumnMap& map : write.keys)
        columns << map.column;
    return columns;
}

// A column default the comparison can state: NULL, a number or a quoted text.
bool IsLiteralDefault(const QString& value)
{
    // Matches NULL, an integer or decimal with an optional exponent, or single-quoted text with
    // doubled quotes inside, after trimming: "0", "-1.5e3" and "'S'" pass, while
    // "CURRENT_TIMESTAMP" or "(0)" fail and so stop the comparison.
    static const QRegularExpression literal(
        QStringLiteral("^(NULL|[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?|'([^']|'')*')$"),
        QRegularExpression::CaseInsensitiveOption);
    return literal.match(value.trimmed()).hasMatch();
}

// How a load compares its rows with those the table holds (see TableLoader): the condition of the
// stored row (every column the load does not write at its default) and the columns besides the
// rowid, to copy kept rows aside.
struct KeptRowsPlan
{
    // Joined with AND, one `"col" IS default COLLATE BINARY` per column the load does not write;
    // empty when the load writes every column.
    QString condition;
    // Comma-joined quoted names of every column except the INTEGER primary key (the rowid alias),
    // used to copy kept rows aside and back.
    QString columns;
};

// Nothing when the table does not allow the comparison: rows of their own ids, ids that go on from
// an old sequence, defaults that are not literals, or a step that does not replace its whole table.
std::optional<KeptRowsPlan> PlanKeptRows(store::Database& db, const TableStep& step, const MappedWrite& write)
{
    // Steps that keep their table, steps with reset assignments and writes other than plain
    // inserts never compare by position.
    if (step.strategy == Strategy::Keep || step.reset.assignments ||
        step.write().kind != TableWrite::Kind::Insert)
        return std::nullopt;
    // An empty definition means the table was not found. WITHOUT ROWID tables have no rowid to
    // compare by, and an AUTOINCREMENT table whose sequence is not reset would number new rows
    // after the old maximum, so positions would not equal rowids.
    const QString sql = TableDefinition(db, step.table);
    if (sql.isEmpty() || sql.contains(QLatin1String("WITHOUT ROWID")) ||
        (sql.contains(QLatin1String("AUTOINCREMENT")) && !step.resetSequence))
        return std::nullopt;
    const store::Params table{{QStringLiteral(":NAME"), step.table}};
    const store::Rows columns =
        db.select(QStringLiteral("SELECT name, type, pk, dflt_value FROM pragma_table_info(:NAME)"), table);
    // Only a table with exactly one primary key column can have that column alias the rowid; a
    // composite key never does.
    const bool onePrimaryKey =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(:NAME) WHERE pk > 0"), table)
            .toInt() == 1;
    QStringList condition;
    QStringList copied;
    for (int i = 0; i < columns.size(); ++i) {
        const QString name = columns.text(i, "name");
        const bool written = write.columns().contains(name, Qt::CaseInsensitive);
        // The single INTEGER primary key is the rowid itself: when the load writes it, the ids
        // come from the answer rather than from positions, so no plan.
        if (onePrimaryKey && columns.number(i, "pk") == 1 &&
            columns.text(i, "type").compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0) {
            if (written)
                return std::nullopt; // the load gives the ids
            continue;                // the rowid itself
        }
        copied << store::QuoteIdentifier(name);
        if (written)
            continue;
        // A NULL dflt_value means the column has no default, so a stored row matches only when
        // that column is NULL.
        const QVariant fallback = columns.value(i, QStringLiteral("dflt_value"));
        const QString value = fallback.isNull() ? QStringLiteral("NULL") : fallback.toString();
        if (!IsLiteralDefault(value))
            return std::nullopt;
        // IS rather than = so NULL matches NULL, and COLLATE BINARY so text compares byte for
        // byte. Example: an unwritten FLAG with default 'N' gives `"FLAG" IS 'N' COLLATE BINARY`.
        condition << QStringLiteral("%1 IS %2 COLLATE BINARY").arg(store::QuoteIdentifier(name), value);
    }
    return KeptRowsPlan{condition.join(QStringLiteral(" AND ")), copied.join(QLatin1Char(','))};
}

} // namespace

// The context is a copy; row updates its rowNumber for each row, so the caller's copy is never
// changed.
TableLoader::TableLoader(store::Database& db, const TableStep& step, ImportContext context,
                         RowProgress progress)
    : m_db(db), m_step(step), m_context(context), m_progress(std::move(progress))
{
}

// Only index 0 is accepted. The answer's column layout is copied into m_first, which later takes
// the first row.
void TableLoader::begin(int index, const DataSet& set)
{
    if (index > 0)
        NoDataSet(); // one dataset is expected
    m_begun = true;
    m_first = DataSet(set.name());
    for (const Column& column : set.columns())
        m_first.addColumn(column.name, column.type, column.size);
    // Binding the write to the dataset here makes a field missing from the answer fail before any
    // row is written or deleted.
    m_write.emplace(m_db, m_step.write(), set); // a missing field fails here, before any row
    // Only steps with readTableFirst (the stock step) can hold rows, and only when holdRows
    // agrees; a holding load then writes changed rows only.
    m_holding = m_step.readTableFirst &&
                m_write->holdRows(m_db, m_step.write(), QString::fromLatin1(m_step.reset.differs));
    // With a plan, a Match write with the plan's condition compares each accepted row with the
    // stored row at the same position, and nothing is deleted yet. Without one, A and B delete at
    // once, even for an answer with no rows; C waits for its first row.
    if (const std::optional<KeptRowsPlan> plan = PlanKeptRows(m_db, m_step, *m_write)) {
        m_sameWrite = m_step.write();
        m_sameWrite.kind = TableWrite::Kind::Match;
        m_same.emplace(m_db, m_sameWrite, set, ExtraCondition{plan->condition, 0});
        m_keptColumns = plan->columns;
    } else if (m_step.strategy == Strategy::A || m_step.strategy == Strategy::B) {
        DeleteStepRows(m_db, m_step); // whatever the answer holds
    }
    // CREATE TABLE AS SELECT with WHERE 0 copies the key columns with no rows. The index serves
    // the NOT EXISTS lookup in finish, and the table is dropped first in case an earlier run left
    // it.
    if (m_step.reset.assignments && !m_holding) {
        // The key columns with their types, so that the keys compare as the table's own do.
        const TableWrite& write = m_step.write();
        m_db.exec(
            QStringLiteral("DROP TABLE IF EXISTS temp.%1; CREATE TEMP TABLE %1 AS SELECT %2 FROM %3 WHERE 0")
                .arg(kReceivedKeys, KeyColumns(write).join(QLatin1Char(',')), write.table));
        m_db.exec(QStringLiteral("CREATE INDEX temp.%1_CHAVE ON %1 (%2)")
                      .arg(kReceivedKeys, KeyColumns(write).join(QLatin1Char(','))));
        // An insert-only write into the temp table, with the key map as its columns.
        m_keysWrite = {QStringLiteral("temp.") + kReceivedKeys, TableWrite::Kind::Insert, write.keys, {}};
        m_keys.emplace(m_db, m_keysWrite, set);
    }
}

// The first received row is appended to m_first, whether accepted or not.
void TableLoader::row(int, const DataSet& set, qsizetype row)
{
    if (m_rows == 0) {
        m_first.appendRowFrom(set, row);
        // C deletes only when the answer has rows, and only without a plan; with a plan the
        // trimming is left to keepRowsBefore.
        if (m_step.strategy == Strategy::C && !m_same)
            DeleteStepRows(m_db, m_step); // only when the answer has rows
    }
    // rowNumber counts every received row; position counts only accepted ones. Example: notices
    // whose first row is blank and second has text give rowNumber 2 and position 1 for the second.
    m_context.rowNumber = ++m_rows;
    if (!m_step.accept || m_step.accept(set, row, m_context)) {
        const qsizetype position = ++m_written;
        // While the matcher lives, a row equal to the stored row at rowid position is not written.
        // At the first mismatch keepRowsBefore drops the matcher and trims the table, so this row
        // and every later one are written normally.
        if (!m_same || !m_same->matches(set, row, m_context, position)) {
            if (m_same)
                keepRowsBefore(position);
            if (m_holding)
                m_write->writeChanged(set, row, m_context);
            else
                m_write->write(set, row, m_context);
        }
        // Keys are recorded for every accepted row, written or held, so finish resets only rows
        // the answer did not name.
        if (m_keys)
            m_keys->write(set, row, m_context);
    }
    // Reports the count of received rows, not of written ones.
    if (m_progress)
        m_progress(m_rows);
}

// The table keeps its rows at positions 1 to position - 1 (the same the load brought) and the
// load goes on from there as after the delete: the next insert takes rowid `position`.
void TableLoader::keepRowsBefore(qsizetype position)
{
    // From here on the load writes every row, so the matcher is dropped before the table changes.
    m_same.reset();
    // Position 1 means not one row matched: the table is emptied as if there had been no plan.
    if (position == 1)
        return DeleteStepRows(m_db, m_step); // nothing to keep
    const QString& table = m_step.table;
    const store::Params kept{{QStringLiteral(":KEPT"), qint64(position - 1)}};
    // The largest rowid stands for the count of stored rows, since a planned table numbers its
    // rows from 1.
    const qint64 stored =
        m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(rowid), 0) FROM %1").arg(table)).toLongLong();
    // Deleting rows one by one (their index entries with them) costs about a quarter of copying
    // one aside and back, and deleting the whole table nearly nothing: with few rows to keep and
    // many to take out, the kept rows are copied aside and the table emptied.
    if ((position - 1) * 4 < stored - (position - 1)) {
        // Example: 10 kept of 100 stored gives 40 < 90, so the 10 are copied aside; 30 kept gives
        // 120 < 70 false, so the 70 above are deleted in place.
        const QString aside = QStringLiteral("temp.%1_FICAM").arg(table);
        m_db.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(aside));
        // The rowid is copied as FICA_ROWID so the kept rows come back with the same rowids.
        m_db.run(
            QStringLiteral("CREATE TABLE %1 AS SELECT rowid AS FICA_ROWID, %2 FROM %3 WHERE rowid BETWEEN 1 "
                           "AND :KEPT")
                .arg(aside, m_keptColumns, table),
            kept);
        // This also resets the sequence when the step asks for it.
        DeleteStepRows(m_db, m_step);
        // Inserting explicit rowids 1 to kept raises any AUTOINCREMENT sequence to kept, so the
        // next insert takes rowid position.
        m_db.exec(
            QStringLiteral("INSERT INTO %1 (rowid, %2) SELECT FICA_ROWID, %2 FROM %3 ORDER BY FICA_ROWID; "
                           "DROP TABLE %3")
                .arg(table, m_keptColumns, aside));
        return;
    }
    // Keeps rowids 1 to kept; the second delete removes rows with rowid zero or below, which the
    // kept range leaves out.
    m_db.run(QStringLiteral("DELETE FROM %1 WHERE rowid > :KEPT").arg(table), kept);
    m_db.exec(QStringLiteral("DELETE FROM %1 WHERE rowid < 1").arg(table));
    // The next AUTOINCREMENT id becomes kept + 1, which is position; written only when SEQ
    // differs. A table with AUTOINCREMENT and no resetSequence never gets a plan.
    if (m_step.resetSequence)
        m_db.run(
            QStringLiteral("UPDATE sqlite_sequence SET SEQ = :KEPT WHERE NAME = :NAME AND SEQ IS NOT :KEPT"),
            {kept.first(), {QStringLiteral(":NAME"), table}});
}

// Nothing is needed when the dataset ends; finish does the closing work.
void TableLoader::end(int, qsizetype) {}

// Must follow the last row: it trims what the answer did not repeat and resets rows not received.
void TableLoader::finish()
{
    if (!m_begun)
        NoDataSet();
    // Every row the answer brought was held already: what follows them goes (C keeps the table
    // when the answer has no row).
    if (m_same && (m_step.strategy != Strategy::C || m_rows > 0))
        keepRowsBefore(m_written + 1);
    // If every accepted row matched, keepRowsBefore(m_written + 1) removes the stored rows beyond
    // them; e.g. 50 matched rows delete rowid 51 onwards. For C with an empty answer the table
    // stays as it was.
    m_same.reset();
    // A holding load leaves the resetting of unreceived rows to its writer.
    if (m_holding && m_step.reset.assignments)
        return m_write->resetRowsNotReceived(m_db, QString::fromLatin1(m_step.reset.assignments),
                                             QString::fromLatin1(m_step.reset.differs));
    // Only steps with reset assignments that were not holding built the key table.
    if (!m_keys)
        return;
    // Builds one `K.col = table.col` per key column. Example for stock: rows with ESTOQUE IS NOT 0
    // whose key is not in the temp table get ESTOQUE = 0.
    const TableWrite& write = m_step.write();
    QStringList sameKey;
    for (const QString& column : KeyColumns(write))
        sameKey << QStringLiteral("K.%1 = %2.%1").arg(column, write.table);
    m_db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE (%3) AND NOT EXISTS (SELECT 1 FROM temp.%4 K WHERE %5)")
                  .arg(write.table, QString::fromLatin1(m_step.reset.assignments),
                       QString::fromLatin1(m_step.reset.differs), kReceivedKeys,
                       sameKey.join(QStringLiteral(" AND "))));
    // The key writer is released before its table is dropped.
    m_keys.reset();
    m_db.exec(QStringLiteral("DROP TABLE temp.%1").arg(kReceivedKeys));
}

namespace {

// A partial index over only the product rows that still need settling, so finding them costs in
// proportion to how many there are.
const QString kUnsettledProductIndex = QStringLiteral("IDX_TB_PRODUTO_A_ACERTAR");

// A product row that a load would change: the same text in the index and in the statement that
// uses it, which is what lets the engine use the partial index.
const QString kUnsettledProduct = QStringLiteral("TEM_ESTOQUE_FILIAL IS NOT 'N' OR TEM_ESTOQUE_PADRAO IS NOT "
                                                 "(CASE WHEN ESTOQUE > 0 THEN 'S' ELSE 'N' END) "
                                                 "OR APLICACAO IS NULL");

} // namespace

// IF NOT EXISTS lets it be called before every settle at little cost.
void EnsureUnsettledProductIndex(store::Database& db)
{
    db.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON TB_PRODUTO (IDPRODUTO) WHERE %2")
                .arg(kUnsettledProductIndex, kUnsettledProduct));
}

// INDEXED BY makes SQLite fail the statement when the named index cannot be used, hence the ensure
// call first. After the update no row meets kUnsettledProduct, so the index is left empty until
// rows change again.
void SettleKeptProducts(store::Database& db)
{
    EnsureUnsettledProductIndex(db);
    db.exec(QStringLiteral("UPDATE TB_PRODUTO INDEXED BY %1 SET TEM_ESTOQUE_FILIAL = 'N', "
                           "TEM_ESTOQUE_PADRAO = CASE WHEN ESTOQUE > 0 THEN 'S' ELSE 'N' END, "
                           "APLICACAO = COALESCE(APLICACAO, '') WHERE %2")
                .arg(kUnsettledProductIndex, kUnsettledProduct));
}

// In an incremental load the highest id before the load separates old rows from the rows this load
// inserts.
ProductLoader::ProductLoader(store::Database& db, bool incremental, RowProgress progress)
    : m_db(db), m_incremental(incremental), m_progress(std::move(progress))
{
    // Rows inserted by this load get higher ids (the ids only grow), so they are never the old ones.
    if (m_incremental)
        m_lastIdBefore =
            m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(IDPRODUTO), 0) FROM TB_PRODUTO")).toLongLong();
}

// Only one dataset is accepted. An incremental load also deletes by the exclusion keys, limited to
// ids up to m_lastIdBefore, so rows inserted by this same load are never deleted.
void ProductLoader::begin(int index, const DataSet& set)
{
    if (index > 0)
        NoDataSet();
    m_begun = true;
    m_description = set.columnIndex("PR_DESCRI");
    m_insert.emplace(m_db, tables::Produto(), set);
    if (m_incremental)
        m_delete.emplace(m_db, tables::ProdutoExclusao(), set,
                         ExtraCondition{QStringLiteral("IDPRODUTO <= ?"), m_lastIdBefore});
}

// The delete runs for every row, so a row marked for removal takes the old product out; only the
// insert is skipped for it. Text columns are compared as trimmed UTF-8 bytes, others via their
// string value: " EXCLUIR " counts as a deletion.
void ProductLoader::row(int, const DataSet& set, qsizetype row)
{
    ImportContext context;
    context.rowNumber = ++m_rows;
    if (m_delete)
        m_delete->write(set, row, context);
    const bool deletion =
        IsTextType(set.column(m_description).type)
            ? TrimmedUtf8(set.textUtf8(row, m_description)) == "EXCLUIR"
            : set.field(row, m_description).asString().trimmed() == QLatin1String("EXCLUIR");
    if (!deletion)
        m_insert->write(set, row, context);
    if (m_progress)
        m_progress(m_rows);
}

void ProductLoader::end(int, qsizetype) {}

// Only checks that a dataset arrived; writing was done row by row.
void ProductLoader::finish() const
{
    if (!m_begun)
        NoDataSet();
}

// For a code the answer held twice among the new rows, only its highest id stays: a code inserted
// as ids 501 and 507 loses 501. An incremental load then sets an empty application text and the
// standard stock flag on the new rows only.
void ProductLoader::tidy()
{
    const store::Params last{{QStringLiteral(":ULTIMO"), m_lastIdBefore}};
    // The rows kept had one row per code, and the rows of a code this load brought were deleted:
    // a code held twice now has all its rows among the new ones.
    m_db.run(QStringLiteral("DELETE FROM TB_PRODUTO WHERE IDPRODUTO > :ULTIMO AND EXISTS (SELECT 1 FROM "
                            "TB_PRODUTO NEWER WHERE (NEWER.CODIGO = TB_PRODUTO.CODIGO) AND "
                            "(NEWER.IDPRODUTO > TB_PRODUTO.IDPRODUTO))"),
             last);
    if (!m_incremental)
        return; // a full load inserts every row with its final flags and application text
    m_db.run(QStringLiteral(
                 "UPDATE TB_PRODUTO SET APLICACAO = '' WHERE IDPRODUTO > :ULTIMO AND APLICACAO IS NULL"),
             last);
    m_db.run(QStringLiteral(
                 "UPDATE TB_PRODUTO SET TEM_ESTOQUE_PADRAO = 'S' WHERE IDPRODUTO > :ULTIMO AND ESTOQUE > 0"),
             last);
}

} // namespace datasync
