#pragma once

#include "analytics/ui/SalesWindow.h"
#include "common/ui/RowTableModel.h"

class QComboBox;
class QLabel;
class QTableView;

// "Ranking Clientes": the customers of the last six months' sales ranked by value, for one seller
// or all, in a period; the list, a customer's chart and its order status.
class TfrmRankingClientes : public SalesWindow
{
    Q_OBJECT

public:
    // Opens the order status of a customer (its code, and the line "Cliente: " + CLIENTE). Left
    // empty, "&Status Pedidos" stays disabled.
    using OrderStatus = std::function<void(QWidget* from, qint64 customerCode, const QString& customerLine)>;

    explicit TfrmRankingClientes(store::Database& db, QWidget* parent = nullptr);

    void SetOrderStatus(OrderStatus status);

    void btPesquisarClick();
    void btListagemClick();
    void btGraficoClick();
    void btStatusClick();

    int RowCount() const;
    // The row as the grid shows it now (after a sort).
    const analytics::CustomerRankingRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void clearResult() override;

private:
    void updateState();
    const analytics::CustomerRankingRow* current() const;

    bool m_shown = false;
    OrderStatus m_orderStatus;
    QComboBox* cbVendedor;
    QPushButton* btPesquisar;
    QTableView* dbgRankingClientes;
    RowTableModel<analytics::CustomerRankingRow>* m_model;
    QLabel* lbTotal;
    QPushButton* btListagem;
    QPushButton* btGrafico;
    QPushButton* btStatus;
};
