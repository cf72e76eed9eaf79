#pragma once

#include "common/ui/ServerQueryWindow.h"
#include "queries/OrderStatus.h"

class QLabel;
template <typename Row> class RowTableModel;

// What the order status window asks of other windows.
struct OrderStatusServices
{
    // Opens the new local order `orderId` in the order consultation window, modal over `over`,
    // and includes `lines` into it; returns when that window closed.
    std::function<void(QWidget* over, qint64 orderId, const std::vector<queries::OwedLine>& lines)>
        openOrder{};
};

// "Status dos Pedidos": where a customer's orders stand at the distributor (stage by stage), the
// items not delivered for lack of stock, and a new local order made of those items.
class TfrmConsultaStatusPedidos : public ServerQueryWindow
{
    Q_OBJECT

public:
    TfrmConsultaStatusPedidos(store::Database& db, TClientModule& server, OrderStatusServices services,
                              QWidget* parent = nullptr);

    // The customer whose orders are asked for; the query runs when the window is shown.
    double CodigoCliente = 0;
    // The line above the grids ("Cliente: " + code + "-" + name).
    void SetCaption(const QString& text);

    void btPesquisarClick();
    void btGerarPedidoClick();

    bool RecebeuPedidos() const { return RecebeuCadastro(); }
    int OrderCount() const;
    const queries::StatusOrder& Order(int row) const;
    // The items shown: those of the current order.
    int ItemCount() const;
    const queries::StatusItem& Item(int row) const;
    void SelectOrder(int row);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showItemsOfCurrentOrder();
    void updateButtons();

    OrderStatusServices m_services;
    queries::OrderStatusAnswer m_answer;
    QLabel* m_caption = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QPushButton* m_gerarPedido = nullptr;
    QPushButton* m_fechar = nullptr;
    QTableView* m_pedidos = nullptr;
    QTableView* m_itens = nullptr;
    QWidget* m_parametros = nullptr;
    QWidget* m_corpo = nullptr;
    RowTableModel<queries::StatusOrder>* m_pedidosModel = nullptr;
    RowTableModel<queries::StatusItem>* m_itensModel = nullptr;
};
