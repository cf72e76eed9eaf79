#include "sync/SyncSteps.h"

#include "sync/ImportTables.h"
#include "sync/SyncRun.h"

#include <QJsonObject>

namespace datasync {

namespace {

const QString kVendedor = QStringLiteral("VENDEDOR");
const QString kV = QStringLiteral("V");

bool FirstRowOnly(const DataSet&, qsizetype row)
{
    return row == 0;
}

bool NoticeHasText(const DataSet& set, qsizetype row)
{
    return !set.field(row, "AVISOREP").asString().trimmed().isEmpty();
}

// The company step also refreshes the settings the program reads from the AppContext.
void RefreshCompanySettings(StepScope& scope)
{
    if (scope.answer.isEmpty())
        return;
    const DataSet& set = scope.answer;
    auto text = [&set](const char* field) { return set.field(0, field).asString(); };
    auto flag = [&text](const char* field) { return text(field).trimmed() == QLatin1String("S"); };
    AppContext& app = scope.app;
    app.ValidaEntradaFlag = flag("VALIDAENTRADA");
    app.UsaAdicionalEstadoFlag = flag("USAADICIONALESTADO");
    app.DescontoPromocaoFlag = flag("DESCONTOPROMOCAO");
    app.PrazoLivreFlag = flag("PRAZOLIVRE");
    app.ShowInactiveCustomers = flag("VERCLIENTES");
    app.MostraEstoqueReal = text("MOSTRAESTOQUEREAL");
    app.ProductCodeLength = set.field(0, "TAMANHOCODIGOPRODUTO").asInt();
    app.RoundingDecimals = set.field(0, "DECIMAISARRED").asInt();
    app.AccessLimit = set.field(0, "LIMITEACESSOS").asInt();
    app.OrderLayout = quint8(set.field(0, "LAYOUTPEDIDOS").asInt());
    app.OffersLink = text("CT_LINKOFERTAS");
    const QString address =
        tables::CompanyAddress(text("CT_ENDERE"), text("CT_NUMEND"), text("CT_COMPLEMENTO"));
    app.CompanyAddressLine = address + QLatin1Char(' ') + LeftText(text("CT_BAIRRO"), 40) +
                             QStringLiteral(" - ") + LeftText(text("CT_CIDADE"), 40) + QStringLiteral(" - ") +
                             LeftText(text("CT_ESTADO"), 2) + QStringLiteral(" - CEP ") +
                             LeftText(text("CT_CEP"), 9);
    QString contact = QStringLiteral("Fone: ") + LeftText(text("CT_FONECTR"), 30);
    if (!text("CT_0800").trimmed().isEmpty())
        contact += QStringLiteral(" - DDG: ") + text("CT_0800").trimmed();
    contact += QStringLiteral(" - E-mail: ") + text("CT_EMAILVENDAS") + QStringLiteral(" Site: ") +
               LeftText(text("CT_SITE"), 50);
    app.CompanyContactLine = contact;
}

// Dates the server sent as its zero date are cleared.
void ClearZeroPurchaseDates(StepScope& scope)
{
    scope.db.exec(QStringLiteral("UPDATE TB_CLIENTE SET ULTIMACOMPRA = '', ULTIMACOMPRABUSCA = '' "
                                 "WHERE (ULTIMACOMPRA = '30/12/1899')"));
}

void NoteCustomersCommitted(StepScope& scope)
{
    scope.run.NoteCustomersCommitted();
}

// After the company's notices, the company's sales message.
void AppendSalesMessage(StepScope& scope)
{
    const QString message = LeftText(scope.app.SalesMessage, 100);
    if (scope.answer.isEmpty() || message.trimmed().isEmpty())
        return;
    scope.db.run(QStringLiteral("INSERT INTO TB_AVISO (AVISO) VALUES (:AVISO)"),
                 {{QStringLiteral(":AVISO"), message}});
}

// Every step of the common procedure, in no particular order (RunOrder gives the order).
std::vector<TableStep> BuildSteps()
{
    using C = const TSMClient&;
    using R = const StepRequest&;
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
         .fetch = [](C c, R r) { return c.AtualizaEmpresaJSON(r.seller, kVendedor); },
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
         .fetch = [](C c, R r) { return c.AtualizaEstadoJSON(r.seller, kV); }},
        {.name = "AtualizaPrazoJSON",
         .method = "AtualizaPrazoJSON",
         .table = "TB_PRAZO",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando condições de pagamento", " condições de pagamento encontradas",
                   "Nenhuma condição de pagamento encontrada", "Fim da importação das condições de pagamento",
                   "Erro na importação das condições de pagamento"},
         .write = tables::Prazo,
         .fetch = [](C c, R r) { return c.AtualizaPrazoJSON(r.seller); }},
        {.name = "AtualizaMarcasJSON",
         .method = "AtualizaMarcasJSON",
         .table = "TB_MARCAS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando marcas", " marcas para serem atualizadas", "Nenhuma Marca Encontrada",
                   "Fim da importação das marcas", "Erro na importação das marcas "},
         .write = tables::Marcas,
         .fetch = [](C c, R r) { return c.AtualizaMarcasJSON(r.seller, kVendedor); }},
        {.name = "AtualizaClienteJSON",
         .method = "AtualizaClienteJSON",
         .table = "TB_CLIENTE",
         .strategy = Strategy::B,
         .resetSequence = true,
         .texts = {"Atualizando Cliente(s)", " cliente(s) para ser(em) atualizado(s)",
                   "Nenhum cliente encontrado", "Fim da importação dos clientes",
                   "Falha na atualização dos clientes, tente novamente: "},
         .write = tables::Cliente,
         .fetch = [](C c, R r) { return c.AtualizaClienteJSON(r.seller, kVendedor); },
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
         .fetch = [](C c, R r) { return c.AtualizaTransportadoraJSON(r.seller, kV); }},
        {.name = "AtualizaDocumentosAbertosJSON",
         .method = "AtualizaDocumentosJSON",
         .table = "TB_DOCUMENTOS_ABERTOS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando documentos em aberto", " documentos em aberto para serem atualizados",
                   "Nenhum documento em aberto encontrado", "Fim da importação dos documentos em aberto",
                   "Erro importação dos documentos em aberto "},
         .write = tables::DocumentosAbertos,
         .fetch = [](C c, R r) { return c.AtualizaDocumentosJSON(r.seller, kVendedor); }},
        {.name = "AtualizaDescontosAVJSON",
         .method = "AtualizaDescontoAvJSON",
         .table = "TB_DESCONTO_AV",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando Descontos Av", " descontos a vista encontrados",
                   "Nenhum desconto a vista encontrado", "Fim da importação de Descontos AV",
                   "Erro importação dos descontos a vista "},
         .write = tables::DescontoAv,
         .fetch = [](C c, R r) { return c.AtualizaDescontoAvJSON(r.seller); }},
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
         .fetch = [](C c, R r) { return c.AtualizaTabConvClienteProdJSON(r.seller, kVendedor); }},
        {.name = "AtualizaConcorrenteJSON",
         .method = "AtualizaConcorrenteJSON",
         .table = "TB_CONCORRENTES",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando concorrentes", " concorrentes para serem atualizados",
                   "Nenhum Concorrente Encontrado", "Fim da importação dos concorrentes",
                   "Erro na importação dos concorrentes "},
         .write = tables::Concorrentes,
         .fetch = [](C c, R r) { return c.AtualizaConcorrenteJSON(r.seller, kVendedor); }},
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
         .fetch =
             [](C c, R r) {
                 return c.AtualizaItensConcorrenteJSON(r.seller, "INICIAL", 0, 0, 0, 0, kVendedor);
             }},
        {.name = "AtualizaFornecedorJSON",
         .method = "AtualizaFornecedorJSON",
         .table = "TB_FORNECEDOR_PRODUTO",
         .strategy = Strategy::B,
         .resetSequence = true,
         .texts = {"Atualizando fornecedores", " fornecedores encontrados", "Nenhum fornecedor encontrado",
                   "Fim da importação dos fornecedores", "Erro na importação dos fornecedores "},
         .write = tables::FornecedorProduto,
         .fetch = [](C c, R r) { return c.AtualizaFornecedorJSON(r.seller); }},
        {.name = "AtualizaHistoricoPedidoJSON",
         .method = "AtualizaHistoricoPedidosJSON",
         .table = "TB_HISTORICO_PEDIDOS",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando histórico de pedidos", " pedidos encontrados",
                   "Nenhum histórico de pedido encontrado", "Fim da importação de histórico de pedidos",
                   "Erro na importação do histórico de pedidos "},
         .write = tables::HistoricoPedidos,
         .fetch = [](C c, R r) { return c.AtualizaHistoricoPedidosJSON(r.seller, kV); }},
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
         .fetch = [](C c, R r) { return c.AtualizaVendasJSON(r.seller, kV); }},
        {.name = "AtualizaCodigoFatJSON",
         .method = "AtualizaCodigoFatJSON",
         .table = "TB_CODIGOS_FATURAMENTO",
         .strategy = Strategy::C,
         .resetSequence = true,
         .texts = {"Atualizando códigos de faturamento", " códigos de faturamento encontrados",
                   "Nenhum códigos de faturamento encontrado", "Fim da importação dos códigos de faturamento",
                   "Erro na importação dos códigos de faturamento "},
         .write = tables::CodigosFaturamento,
         .fetch = [](C c, R r) { return c.AtualizaCodigoFatJSON(r.seller); }},
        {.name = "AtualizaAvisosJSON",
         .method = "AtualizaAvisosJSON",
         .table = "TB_AVISO",
         .strategy = Strategy::A,
         .resetSequence = true,
         .texts = {"Atualizando avisos", " avisos encontrados", "Nenhum aviso encontrado",
                   "Fim da importação dos avisos", "Erro na importação dos avisos "},
         .write = tables::Avisos,
         .fetch = [](C c, R r) { return c.AtualizaAvisosJSON(r.seller); },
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
         .fetch = [](C c, R r) { return c.AtualizaCodigoOriginalJSON(r.seller); }},
        // Every promotion price ends before the current ones are set, on all seven tables.
        {.name = "AtualizaPrecosPromocaoJSON",
         .method = "AtualizaPrecosPromocaoJSON",
         .table = "TB_PRODUTO",
         .strategy = Strategy::Keep,
         .texts = {"Atualizando preços de promoção", " itens em promoção para serem atualizados",
                   "Nenhuma promoção encontrada", "Fim dos preços de promoção",
                   "Erro importação dos preços de promoção"},
         .write = tables::PrecosPromocao,
         .fetch = [](C c, R r) { return c.AtualizaPrecosPromocaoJSON(r.seller, kV); },
         .prepareSql = "UPDATE TB_PRODUTO SET PROMOCAO = 0, PROMOCAO2 = 0, PROMOCAO3 = 0, PROMOCAO4 = 0, "
                       "PROMOCAO5 = 0, PROMOCAO6 = 0, PROMOCAO7 = 0, DESCONTOAV = 'S'"},
        {.name = "AtualizaEstoqueJSON",
         .method = "AtualizaEstoqueJSON",
         .table = "TB_PRODUTO",
         .strategy = Strategy::Keep,
         .texts = {"Atualizando estoque dos produtos", " estoques de produtos para serem atualizados",
                   "Nenhum estoque encontrado", "Fim da atualização dos estoques",
                   "Erro importação dos estoques"},
         .write = tables::Estoque,
         .fetch = [](C c, R r) { return c.AtualizaEstoqueJSON(r.seller, kV); },
         .prepareSql = "UPDATE TB_PRODUTO SET ESTOQUE = 0"},
        {.name = "AtualizaUltimasVendasJSON",
         .method = "AtualizaUltimasVendasJSON",
         .table = "TB_ULTIMASVENDAS",
         .strategy = Strategy::A,
         .texts = {"Atualizando Ultimas Compras(s)", " compra(s) para ser(em) atualizada(s)",
                   "Nenhuma compra encontrada", "Fim da importação da(s) compra(s)",
                   "Falha na atualização das compras, tente novamente"},
         .write = tables::UltimasVendas,
         .fetch = [](C c, R r) { return c.AtualizaUltimasVendasJSON(r.seller, kVendedor); }},
        {.name = "AtualizaProtocolosJSON",
         .method = "AtualizaProtocolosJSON",
         .table = "TB_PROTOCOLOS",
         .strategy = Strategy::C,
         .texts = {"Atualizando protocolos", " protocolos encontrados", "Nenhum protocolo encontrado",
                   "Fim da importação dos protocolos", "Erro na importação dos protocolos "},
         .write = tables::Protocolos,
         .fetch = [](C c, R r) { return c.AtualizaProtocolosJSON(r.seller, kV); }},
        {.name = "AtualizaNegociadosJSON",
         .method = "AtualizaPrecosNegociadosJSON",
         .table = "TB_NEGOCIADO",
         .strategy = Strategy::A,
         .texts = {"Atualizando preços negociados", " preços para serem atualizados",
                   "Nenhum preço negociado encontrado", "Fim da importação dos preços negociados",
                   "Erro na importação dos preços negociados"},
         .write = tables::Negociado,
         .fetch = [](C c, R r) { return c.AtualizaPrecosNegociadosJSON(r.seller, kVendedor); },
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
             [](C c, R r) {
                 return c.EstruturaKits(QJsonObject{{"Tipo", kVendedor}, {"Vendedor", r.seller}});
             }},
        {.name = "AtualizaFretes",
         .method = "AtualizaFretes",
         .table = "TB_FRETES",
         .strategy = Strategy::A,
         .texts = {"Atualizando fretes", " fretes para serem atualizadas", "Nenhum frete para atualizar",
                   "Fim da importação dos fretes", "Erro na importação dos fretes"},
         .write = tables::Fretes,
         .fetch =
             [](C c, R r) {
                 return c.AtualizaFretes(QJsonObject{{"Tipo", kVendedor}, {"Codigo", r.seller}});
             }},
    };
}

} // namespace

const std::vector<TableStep>& TableSteps()
{
    static const std::vector<TableStep> steps = BuildSteps();
    return steps;
}

const TableStep& Step(const QString& name)
{
    for (const TableStep& step : TableSteps())
        if (step.name == name)
            return step;
    throw std::out_of_range("unknown synchronisation step");
}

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

const QStringList& LateSteps()
{
    static const QStringList steps{QStringLiteral("AtualizaKitsJSON"), QStringLiteral("AtualizaFretes")};
    return steps;
}

QString ConnectionFailureText()
{
    return QStringLiteral("Falha na conexão ao servidor. Tente novamente");
}

} // namespace datasync
