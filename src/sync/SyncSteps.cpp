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

std::vector<TableStep> BuildSteps()
{
    std::vector<TableStep> steps;
    auto add = [&steps](TableStep step) { steps.push_back(std::move(step)); };

    TableStep company;
    company.name = QStringLiteral("AtualizaEmpresaJSON");
    company.method = QStringLiteral("AtualizaEmpresaJSON");
    company.table = QStringLiteral("TB_EMPRESA");
    company.strategy = Strategy::B;
    company.resetSequence = true;
    company.texts = {QStringLiteral("Atualizando dados da empresa"),
                     {},
                     {},
                     QStringLiteral("Fim da atualização dos dados da empresa"),
                     QStringLiteral("Erro na atualização dos dados da empresa")};
    company.write = tables::Empresa;
    company.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaEmpresaJSON(r.seller, kVendedor);
    };
    company.accept = FirstRowOnly;
    company.afterCommit = RefreshCompanySettings;
    add(company);

    TableStep states;
    states.name = QStringLiteral("AtualizaEstadoJSON");
    states.method = QStringLiteral("AtualizaEstadoJSON");
    states.table = QStringLiteral("TB_ESTADO");
    states.strategy = Strategy::C;
    states.resetSequence = true;
    states.texts = {QStringLiteral("Atualizando estados"), QStringLiteral(" estados encontrados"),
                    QStringLiteral("Nenhum estado encontrado"),
                    QStringLiteral("Fim da importação dos estados"),
                    QStringLiteral("Erro na importação dos estados ")};
    states.write = tables::Estado;
    states.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaEstadoJSON(r.seller, kV);
    };
    add(states);

    TableStep terms;
    terms.name = QStringLiteral("AtualizaPrazoJSON");
    terms.method = QStringLiteral("AtualizaPrazoJSON");
    terms.table = QStringLiteral("TB_PRAZO");
    terms.strategy = Strategy::A;
    terms.resetSequence = true;
    terms.texts = {QStringLiteral("Atualizando condições de pagamento"),
                   QStringLiteral(" condições de pagamento encontradas"),
                   QStringLiteral("Nenhuma condição de pagamento encontrada"),
                   QStringLiteral("Fim da importação das condições de pagamento"),
                   QStringLiteral("Erro na importação das condições de pagamento")};
    terms.write = tables::Prazo;
    terms.fetch = [](const TSMClient& c, const StepRequest& r) { return c.AtualizaPrazoJSON(r.seller); };
    add(terms);

    TableStep brands;
    brands.name = QStringLiteral("AtualizaMarcasJSON");
    brands.method = QStringLiteral("AtualizaMarcasJSON");
    brands.table = QStringLiteral("TB_MARCAS");
    brands.strategy = Strategy::A;
    brands.resetSequence = true;
    brands.texts = {QStringLiteral("Atualizando marcas"), QStringLiteral(" marcas para serem atualizadas"),
                    QStringLiteral("Nenhuma Marca Encontrada"),
                    QStringLiteral("Fim da importação das marcas"),
                    QStringLiteral("Erro na importação das marcas ")};
    brands.write = tables::Marcas;
    brands.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaMarcasJSON(r.seller, kVendedor);
    };
    add(brands);

    TableStep customers;
    customers.name = QStringLiteral("AtualizaClienteJSON");
    customers.method = QStringLiteral("AtualizaClienteJSON");
    customers.table = QStringLiteral("TB_CLIENTE");
    customers.strategy = Strategy::B;
    customers.resetSequence = true;
    customers.texts = {
        QStringLiteral("Atualizando Cliente(s)"), QStringLiteral(" cliente(s) para ser(em) atualizado(s)"),
        QStringLiteral("Nenhum cliente encontrado"), QStringLiteral("Fim da importação dos clientes"),
        QStringLiteral("Falha na atualização dos clientes, tente novamente: ")};
    customers.write = tables::Cliente;
    customers.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaClienteJSON(r.seller, kVendedor);
    };
    customers.afterRows = ClearZeroPurchaseDates;
    customers.afterCommit = NoteCustomersCommitted;
    customers.trimAfter = true;
    add(customers);

    TableStep carriers;
    carriers.name = QStringLiteral("AtualizaTransportadoraJSON");
    carriers.method = QStringLiteral("AtualizaTransportadoraJSON");
    carriers.table = QStringLiteral("TB_TRANSPORTADORA");
    carriers.strategy = Strategy::C;
    carriers.resetSequence = true;
    carriers.texts = {QStringLiteral("Atualizando transportadoras"),
                      QStringLiteral(" transportadoras para serem atualizadas "),
                      QStringLiteral("Nenhuma transportadora encontrada"),
                      QStringLiteral("Fim da importação das transportadoras"),
                      QStringLiteral("Erro importação das transportadoras ")};
    carriers.write = tables::Transportadora;
    carriers.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaTransportadoraJSON(r.seller, kV);
    };
    add(carriers);

    TableStep documents;
    documents.name = QStringLiteral("AtualizaDocumentosAbertosJSON");
    documents.method = QStringLiteral("AtualizaDocumentosJSON");
    documents.table = QStringLiteral("TB_DOCUMENTOS_ABERTOS");
    documents.strategy = Strategy::A;
    documents.resetSequence = true;
    documents.texts = {QStringLiteral("Atualizando documentos em aberto"),
                       QStringLiteral(" documentos em aberto para serem atualizados"),
                       QStringLiteral("Nenhum documento em aberto encontrado"),
                       QStringLiteral("Fim da importação dos documentos em aberto"),
                       QStringLiteral("Erro importação dos documentos em aberto ")};
    documents.write = tables::DocumentosAbertos;
    documents.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaDocumentosJSON(r.seller, kVendedor);
    };
    add(documents);

    TableStep cash;
    cash.name = QStringLiteral("AtualizaDescontosAVJSON");
    cash.method = QStringLiteral("AtualizaDescontoAvJSON");
    cash.table = QStringLiteral("TB_DESCONTO_AV");
    cash.strategy = Strategy::C;
    cash.resetSequence = true;
    cash.texts = {QStringLiteral("Atualizando Descontos Av"),
                  QStringLiteral(" descontos a vista encontrados"),
                  QStringLiteral("Nenhum desconto a vista encontrado"),
                  QStringLiteral("Fim da importação de Descontos AV"),
                  QStringLiteral("Erro importação dos descontos a vista ")};
    cash.write = tables::DescontoAv;
    cash.fetch = [](const TSMClient& c, const StepRequest& r) { return c.AtualizaDescontoAvJSON(r.seller); };
    add(cash);

    TableStep conversions;
    conversions.name = QStringLiteral("AtualizaTabConvClienteProdJSON");
    conversions.method = QStringLiteral("AtualizaTabConvClienteProdJSON");
    conversions.table = QStringLiteral("TB_CONVCLIENTEPROD");
    conversions.strategy = Strategy::A;
    conversions.resetSequence = true;
    conversions.texts = {QStringLiteral("Atualizando Tabela de Conversão Código Produtos"),
                         QStringLiteral(" Conversões de Produtos Encontrados"),
                         QStringLiteral("Nenhuma Conversão de Produto Encontrado"),
                         QStringLiteral("Fim da importação da tabela Conversão de Produtos"),
                         QStringLiteral("Erro na importação da tabela Conversão de Produtos ")};
    conversions.write = tables::ConvClienteProd;
    conversions.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaTabConvClienteProdJSON(r.seller, kVendedor);
    };
    add(conversions);

    TableStep competitors;
    competitors.name = QStringLiteral("AtualizaConcorrenteJSON");
    competitors.method = QStringLiteral("AtualizaConcorrenteJSON");
    competitors.table = QStringLiteral("TB_CONCORRENTES");
    competitors.strategy = Strategy::A;
    competitors.resetSequence = true;
    competitors.texts = {
        QStringLiteral("Atualizando concorrentes"), QStringLiteral(" concorrentes para serem atualizados"),
        QStringLiteral("Nenhum Concorrente Encontrado"), QStringLiteral("Fim da importação dos concorrentes"),
        QStringLiteral("Erro na importação dos concorrentes ")};
    competitors.write = tables::Concorrentes;
    competitors.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaConcorrenteJSON(r.seller, kVendedor);
    };
    add(competitors);

    TableStep competitorItems;
    competitorItems.name = QStringLiteral("AtualizaItensConcorrentesJSON");
    competitorItems.method = QStringLiteral("AtualizaItensConcorrenteJSON");
    competitorItems.table = QStringLiteral("TB_ITENS_CONCORRENTES");
    competitorItems.strategy = Strategy::A;
    competitorItems.resetSequence = true;
    competitorItems.texts = {QStringLiteral("Atualizando Itens Concorrentes"),
                             QStringLiteral(" itens concorrentes para serem atualizados"),
                             QStringLiteral("Nenhum item de concorrente encontrado"),
                             QStringLiteral("Fim da importação de itens dos concorrentes"),
                             QStringLiteral("Erro importação dos Itens dos Concorrentes ")};
    competitorItems.write = tables::ItensConcorrentes;
    // Always the whole table.
    competitorItems.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaItensConcorrenteJSON(r.seller, QStringLiteral("INICIAL"), 0, 0, 0, 0, kVendedor);
    };
    add(competitorItems);

    TableStep suppliers;
    suppliers.name = QStringLiteral("AtualizaFornecedorJSON");
    suppliers.method = QStringLiteral("AtualizaFornecedorJSON");
    suppliers.table = QStringLiteral("TB_FORNECEDOR_PRODUTO");
    suppliers.strategy = Strategy::B;
    suppliers.resetSequence = true;
    suppliers.texts = {
        QStringLiteral("Atualizando fornecedores"), QStringLiteral(" fornecedores encontrados"),
        QStringLiteral("Nenhum fornecedor encontrado"), QStringLiteral("Fim da importação dos fornecedores"),
        QStringLiteral("Erro na importação dos fornecedores ")};
    suppliers.write = tables::FornecedorProduto;
    suppliers.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaFornecedorJSON(r.seller);
    };
    add(suppliers);

    TableStep history;
    history.name = QStringLiteral("AtualizaHistoricoPedidoJSON");
    history.method = QStringLiteral("AtualizaHistoricoPedidosJSON");
    history.table = QStringLiteral("TB_HISTORICO_PEDIDOS");
    history.strategy = Strategy::A;
    history.resetSequence = true;
    history.texts = {QStringLiteral("Atualizando histórico de pedidos"),
                     QStringLiteral(" pedidos encontrados"),
                     QStringLiteral("Nenhum histórico de pedido encontrado"),
                     QStringLiteral("Fim da importação de histórico de pedidos"),
                     QStringLiteral("Erro na importação do histórico de pedidos ")};
    history.write = tables::HistoricoPedidos;
    history.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaHistoricoPedidosJSON(r.seller, kV);
    };
    add(history);

    TableStep sales;
    sales.name = QStringLiteral("AtualizaVendasJSON");
    sales.method = QStringLiteral("AtualizaVendasJSON");
    sales.table = QStringLiteral("TB_VENDAS");
    sales.strategy = Strategy::A;
    sales.resetSequence = true;
    sales.texts = {QStringLiteral("Atualizando vendas dos últimos 6 meses"),
                   QStringLiteral(" vendas dos últimos 6 meses para serem atualizadas"),
                   QStringLiteral("Nenhuma venda nos últimos 6 meses encontrada"),
                   QStringLiteral("Fim da importação das vendas dos últimos 6 meses"),
                   QStringLiteral("Erro importação das vendas dos últimos 6 meses")};
    sales.write = tables::Vendas;
    sales.fetch = [](const TSMClient& c, const StepRequest& r) { return c.AtualizaVendasJSON(r.seller, kV); };
    add(sales);

    TableStep billing;
    billing.name = QStringLiteral("AtualizaCodigoFatJSON");
    billing.method = QStringLiteral("AtualizaCodigoFatJSON");
    billing.table = QStringLiteral("TB_CODIGOS_FATURAMENTO");
    billing.strategy = Strategy::C;
    billing.resetSequence = true;
    billing.texts = {QStringLiteral("Atualizando códigos de faturamento"),
                     QStringLiteral(" códigos de faturamento encontrados"),
                     QStringLiteral("Nenhum códigos de faturamento encontrado"),
                     QStringLiteral("Fim da importação dos códigos de faturamento"),
                     QStringLiteral("Erro na importação dos códigos de faturamento ")};
    billing.write = tables::CodigosFaturamento;
    billing.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaCodigoFatJSON(r.seller);
    };
    add(billing);

    TableStep notices;
    notices.name = QStringLiteral("AtualizaAvisosJSON");
    notices.method = QStringLiteral("AtualizaAvisosJSON");
    notices.table = QStringLiteral("TB_AVISO");
    notices.strategy = Strategy::A;
    notices.resetSequence = true;
    notices.texts = {QStringLiteral("Atualizando avisos"), QStringLiteral(" avisos encontrados"),
                     QStringLiteral("Nenhum aviso encontrado"),
                     QStringLiteral("Fim da importação dos avisos"),
                     QStringLiteral("Erro na importação dos avisos ")};
    notices.write = tables::Avisos;
    notices.fetch = [](const TSMClient& c, const StepRequest& r) { return c.AtualizaAvisosJSON(r.seller); };
    notices.accept = NoticeHasText;
    notices.afterRows = AppendSalesMessage;
    add(notices);

    TableStep originals;
    originals.name = QStringLiteral("AtualizaCodigoOriginalJSON");
    originals.method = QStringLiteral("AtualizaCodigoOriginalJSON");
    originals.table = QStringLiteral("TB_CODIGO_ORIGINAL");
    originals.strategy = Strategy::C;
    originals.resetSequence = true;
    originals.texts = {QStringLiteral("Atualizando códigos originais"),
                       QStringLiteral(" códigos originais encontrados"),
                       QStringLiteral("Nenhum código original encontrado"),
                       QStringLiteral("Fim da importação dos códigos originais"),
                       QStringLiteral("Erro na importação dos códigos originais ")};
    originals.write = tables::CodigoOriginal;
    originals.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaCodigoOriginalJSON(r.seller);
    };
    add(originals);

    TableStep promotions;
    promotions.name = QStringLiteral("AtualizaPrecosPromocaoJSON");
    promotions.method = QStringLiteral("AtualizaPrecosPromocaoJSON");
    promotions.table = QStringLiteral("TB_PRODUTO");
    promotions.strategy = Strategy::Keep;
    promotions.texts = {QStringLiteral("Atualizando preços de promoção"),
                        QStringLiteral(" itens em promoção para serem atualizados"),
                        QStringLiteral("Nenhuma promoção encontrada"),
                        QStringLiteral("Fim dos preços de promoção"),
                        QStringLiteral("Erro importação dos preços de promoção")};
    promotions.write = tables::PrecosPromocao;
    promotions.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaPrecosPromocaoJSON(r.seller, kV);
    };
    // Every promotion price ends before the current ones are set, on all seven tables.
    promotions.prepareSql =
        "UPDATE TB_PRODUTO SET PROMOCAO = 0, PROMOCAO2 = 0, PROMOCAO3 = 0, PROMOCAO4 = 0, "
        "PROMOCAO5 = 0, PROMOCAO6 = 0, PROMOCAO7 = 0, DESCONTOAV = 'S'";
    add(promotions);

    TableStep stock;
    stock.name = QStringLiteral("AtualizaEstoqueJSON");
    stock.method = QStringLiteral("AtualizaEstoqueJSON");
    stock.table = QStringLiteral("TB_PRODUTO");
    stock.strategy = Strategy::Keep;
    stock.texts = {QStringLiteral("Atualizando estoque dos produtos"),
                   QStringLiteral(" estoques de produtos para serem atualizados"),
                   QStringLiteral("Nenhum estoque encontrado"),
                   QStringLiteral("Fim da atualização dos estoques"),
                   QStringLiteral("Erro importação dos estoques")};
    stock.write = tables::Estoque;
    stock.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaEstoqueJSON(r.seller, kV);
    };
    stock.prepareSql = "UPDATE TB_PRODUTO SET ESTOQUE = 0";
    add(stock);

    TableStep lastSales;
    lastSales.name = QStringLiteral("AtualizaUltimasVendasJSON");
    lastSales.method = QStringLiteral("AtualizaUltimasVendasJSON");
    lastSales.table = QStringLiteral("TB_ULTIMASVENDAS");
    lastSales.strategy = Strategy::A;
    lastSales.texts = {QStringLiteral("Atualizando Ultimas Compras(s)"),
                       QStringLiteral(" compra(s) para ser(em) atualizada(s)"),
                       QStringLiteral("Nenhuma compra encontrada"),
                       QStringLiteral("Fim da importação da(s) compra(s)"),
                       QStringLiteral("Falha na atualização das compras, tente novamente")};
    lastSales.write = tables::UltimasVendas;
    lastSales.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaUltimasVendasJSON(r.seller, kVendedor);
    };
    add(lastSales);

    TableStep protocols;
    protocols.name = QStringLiteral("AtualizaProtocolosJSON");
    protocols.method = QStringLiteral("AtualizaProtocolosJSON");
    protocols.table = QStringLiteral("TB_PROTOCOLOS");
    protocols.strategy = Strategy::C;
    protocols.texts = {QStringLiteral("Atualizando protocolos"), QStringLiteral(" protocolos encontrados"),
                       QStringLiteral("Nenhum protocolo encontrado"),
                       QStringLiteral("Fim da importação dos protocolos"),
                       QStringLiteral("Erro na importação dos protocolos ")};
    protocols.write = tables::Protocolos;
    protocols.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaProtocolosJSON(r.seller, kV);
    };
    add(protocols);

    TableStep negotiated;
    negotiated.name = QStringLiteral("AtualizaNegociadosJSON");
    negotiated.method = QStringLiteral("AtualizaPrecosNegociadosJSON");
    negotiated.table = QStringLiteral("TB_NEGOCIADO");
    negotiated.strategy = Strategy::A;
    negotiated.texts = {QStringLiteral("Atualizando preços negociados"),
                        QStringLiteral(" preços para serem atualizados"),
                        QStringLiteral("Nenhum preço negociado encontrado"),
                        QStringLiteral("Fim da importação dos preços negociados"),
                        QStringLiteral("Erro na importação dos preços negociados")};
    negotiated.write = tables::Negociado;
    negotiated.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaPrecosNegociadosJSON(r.seller, kVendedor);
    };
    negotiated.trimAfter = true;
    add(negotiated);

    TableStep kits;
    kits.name = QStringLiteral("AtualizaKitsJSON");
    kits.method = QStringLiteral("EstruturaKits");
    kits.table = QStringLiteral("TB_COMPONENTES");
    kits.strategy = Strategy::A;
    kits.texts = {QStringLiteral("Atualizando componentes dos kits"),
                  QStringLiteral(" componentes de kit para serem atualizados"),
                  QStringLiteral("Nenhum componente de kit encontrado"),
                  QStringLiteral("Fim da importação dos componentes de kit"),
                  QStringLiteral("Erro na importação dos componentes de kit")};
    kits.write = tables::Componentes;
    kits.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.EstruturaKits(
            QJsonObject{{QStringLiteral("Tipo"), kVendedor}, {QStringLiteral("Vendedor"), r.seller}});
    };
    add(kits);

    TableStep freight;
    freight.name = QStringLiteral("AtualizaFretes");
    freight.method = QStringLiteral("AtualizaFretes");
    freight.table = QStringLiteral("TB_FRETES");
    freight.strategy = Strategy::A;
    freight.texts = {QStringLiteral("Atualizando fretes"), QStringLiteral(" fretes para serem atualizadas"),
                     QStringLiteral("Nenhum frete para atualizar"),
                     QStringLiteral("Fim da importação dos fretes"),
                     QStringLiteral("Erro na importação dos fretes")};
    freight.write = tables::Fretes;
    freight.fetch = [](const TSMClient& c, const StepRequest& r) {
        return c.AtualizaFretes(
            QJsonObject{{QStringLiteral("Tipo"), kVendedor}, {QStringLiteral("Codigo"), r.seller}});
    };
    add(freight);

    return steps;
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
