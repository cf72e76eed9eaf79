#pragma once

#include "sync/ImportMapping.h"

// The column-by-column mappings of the synchronisation: one TableWrite per local table (or per
// update a step makes), declared as data in ImportTables.cpp.
namespace datasync::tables {

const TableWrite& Produto();            // TB_PRODUTO from AtualizaProdutoJSON
const TableWrite& ProdutoExclusao();    // DELETE of TB_PRODUTO by PR_CODPRO (incremental load)
const TableWrite& Empresa();            // TB_EMPRESA
const TableWrite& Estado();             // TB_ESTADO
const TableWrite& Prazo();              // TB_PRAZO
const TableWrite& Marcas();             // TB_MARCAS
const TableWrite& Ofertas();            // TB_OFERTAS (dataset 0 of the offers)
const TableWrite& ItensOfertas();       // TB_ITENS_OFERTAS (dataset 1 of the offers)
const TableWrite& Cliente();            // TB_CLIENTE
const TableWrite& Transportadora();     // TB_TRANSPORTADORA
const TableWrite& DocumentosAbertos();  // TB_DOCUMENTOS_ABERTOS
const TableWrite& DescontoAv();         // TB_DESCONTO_AV
const TableWrite& ConvClienteProd();    // TB_CONVCLIENTEPROD
const TableWrite& Concorrentes();       // TB_CONCORRENTES
const TableWrite& ItensConcorrentes();  // TB_ITENS_CONCORRENTES
const TableWrite& FornecedorProduto();  // TB_FORNECEDOR_PRODUTO
const TableWrite& HistoricoPedidos();   // TB_HISTORICO_PEDIDOS
const TableWrite& Vendas();             // TB_VENDAS
const TableWrite& CodigosFaturamento(); // TB_CODIGOS_FATURAMENTO
const TableWrite& Avisos();             // TB_AVISO
const TableWrite& ComunicacaoEnviada(); // UPDATE of TB_COMUNICACAO from RecebeComunicacaoJSON
const TableWrite& Respostas();          // TB_COMUNICACAO answers from RetornaComunicacaoJSON
const TableWrite& CodigoOriginal();     // TB_CODIGO_ORIGINAL
const TableWrite& PrecosPromocao();     // UPDATE of TB_PRODUTO promotion prices
const TableWrite& Estoque();            // UPDATE of TB_PRODUTO stock
const TableWrite& UltimasVendas();      // TB_ULTIMASVENDAS
const TableWrite& Protocolos();         // TB_PROTOCOLOS
const TableWrite& Negociado();          // TB_NEGOCIADO
const TableWrite& Componentes();        // TB_COMPONENTES
const TableWrite& Fretes();             // TB_FRETES

// Every table write above, for checks over all mappings.
std::vector<const TableWrite*> All();

// Conversions shared with the tests.
QString ProductDescription(const QString& text);       // PR_DESCRI2 -> DESCRICAO
QString ProductApplication(const QString& text);       // PR_APLICACAO -> APLICACAO
QString ProductShortDescription(const QString& text);  // PR_DESCRI -> DESCRICAO_RESUMIDA
QString ProductSearchDescription(const QString& text); // PR_DESCRICAOBUSCA -> DESCRICAO_BUSCA
QVariant CataloguePage(const QString& text);           // PR_PAGCAT -> PAGINA (NULL without digits)
QString MonthLabel(int month);                         // MESNOME: JAN, FEV, ... DEZ in any locale
QString CompanyAddress(const QString& street, const QString& number, const QString& complement);

} // namespace datasync::tables
