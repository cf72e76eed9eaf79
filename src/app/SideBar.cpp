/*
 * Holds two static lookup tables for the main window's side bar. The first lists the buttons in
 * display order, each with its group caption, object name, label, the window class it embeds and
 * its action. The second gives two widget names for each embedded window class. Both lookups scan
 * linearly with exact comparison and return pointers into static storage, which stay valid for the
 * rest of the program, or null when nothing matches.
 */
#include "app/SideBar.h"

#include <iterator>

const QList<SideBarButton>& SideBarButtons()
{
    using A = SideBarAction;
    // Built once on first use; labels keep their leading space. Three entries have an empty window
    // class and an action other than Embed.
    static const QList<SideBarButton> buttons = {
        {"Produtos", "btProdutos", " Geral", "TfrmConsultaProdutos", A::Embed},
        {"Produtos", "btPromocao", " Promoções", "TfrmConsultaPromocao", A::Embed},
        {"Produtos", "btLancamentos", " Lançamentos", "TfrmConsultaLancamentos", A::Embed},
        {"Pedidos", "btIncPed", " Inclusão", "TfrmCadastroPedidos", A::Embed},
        {"Pedidos", "btConsultaPedido", " Consulta", "TfrmConsultaPedidos", A::Embed},
        {"Clientes", "btConsultaClientes", " Consulta", "TfrmConsultaClientes", A::Embed},
        {"Clientes", "btConsultaCadastro", " Busca Cadastro", "TfrmConsultaCadastro", A::Embed},
        {"Relatórios", "btProdutosFaturados", " Produtos Faturados", "TfrmConsultaProdutoFaturado", A::Embed},
        {"Relatórios", "btPedidosMes", " Pedidos do Mês", "TfrmConsultaPedidosMes", A::Embed},
        {"Relatórios", "btTitulosAtrasados", " Títulos em Atraso", "", A::OverdueReport},
        {"Relatórios", "btMontagemPromocao", " Montagem Promoções", "TfrmMontagemPromocoes", A::Embed},
        {"Relatórios", "btRankingProdutos", " Ranking Produtos", "TfrmRankingProduto", A::Embed},
        {"Relatórios", "btRankingClientes", " Ranking Clientes", "TfrmRankingClientes", A::Embed},
        {"Relatórios", "btRankingVendedor", " Ranking Vendedores", "TfrmRankingVendedores", A::Embed},
        {"Relatórios", "btGrafico", " Gráfico", "TfrmGraficoVendedor", A::Embed},
        {"Relatórios", "btGrafico6meses", " Gráfico por Período", "TfrmGraficoVendedorGeral", A::Embed},
        {"Utilitários", "btAvisos", " Avisos para Empresa", "TfrmComunicacao", A::Embed},
        {"Utilitários", "btAtualizar", " Atualizar Base de Dados", "", A::Synchronise},
        {"Utilitários", "btSair", " Fechar a Aplicação", "", A::CloseProgram},
    };
    return buttons;
}

const SideBarButton* FindSideBarButton(const QString& name)
{
    // Exact, case-sensitive comparison of the object name; the first matching entry wins.
    for (const SideBarButton& button : SideBarButtons())
        if (name == QLatin1String(button.name))
            return &button;
    return nullptr;
}

const EmbeddedFocus* FindEmbeddedFocus(const QString& windowClass)
{
    // One entry for each class an Embed button names, with two widget object names. The second
    // name is empty for the order entry and the promotion assembly windows.
    static const EmbeddedFocus table[] = {
        {"TfrmConsultaProdutos", "dbgProdutos", "edCodigo"},
        {"TfrmConsultaPromocao", "dbgProdutos", "edCodigo"},
        {"TfrmConsultaLancamentos", "dbgProdutos", "edCodigo"},
        {"TfrmCadastroPedidos", "edCodCliente", ""},
        {"TfrmConsultaPedidos", "dbgBuscaPedido", "cbStatus"},
        {"TfrmConsultaClientes", "dbgClientes", "edCodigo"},
        {"TfrmConsultaCadastro", "dbgClientes", "edRazao"},
        {"TfrmConsultaProdutoFaturado", "dbgSaidas", "edCodCliente"},
        {"TfrmRankingProduto", "dbgSaidas", "edCodCliente"},
        {"TfrmConsultaPedidosMes", "dbgHistorico", "cbVendedor"},
        {"TfrmMontagemPromocoes", "dbgPromocao", ""},
        {"TfrmRankingClientes", "dbgRankingClientes", "cbVendedor"},
        {"TfrmRankingVendedores", "dbgRankingVendedores", "meDataI"},
        {"TfrmGraficoVendedor", "dbcGrafico", "cbVendedor"},
        {"TfrmGraficoVendedorGeral", "dbcGrafico", "meDataI"},
        {"TfrmComunicacao", "dbgComunicador", "cbStatus"},
    };
    // Null for any class not listed, including the empty class of the non-Embed buttons.
    for (const EmbeddedFocus& entry : table)
        if (windowClass == QLatin1String(entry.windowClass))
            return &entry;
    return nullptr;
}
