#pragma once

#include "orders/OrderDocument.h"
#include "orders/OrderMail.h"
#include "queries/ui/OrderListWindow.h"

#include <functional>

class QComboBox;

// What the local order list asks of the rest of the program. An action left empty tells the user
// it is not part of this version.
struct OrderListServices
{
    // The order window opened modally over `over` for one stored order.
    std::function<void(QWidget* over, qint64 orderId)> open;
    // Sends an open order to the server; true when the server took it.
    std::function<bool(QWidget* window, qint64 orderId)> transmit;
    // The main window's open-orders report, after an order was cancelled or deleted.
    std::function<void()> openOrdersChanged;
    // True when an order entry window (shown or kept hidden in the main window) holds that order;
    // empty: none does.
    std::function<bool(qint64 orderId)> heldByEntry;
    // The order's document: previewed modally over `window`, or written into the PDF folder under
    // its default name (before the order is deleted; empty: not written).
    std::function<TResultado(QWidget* window, qint64 orderId, bool preview)> document;
    // The order's mail, as the order window sends it (its PDF, then the e-mail window).
    std::function<void(QWidget* window, const orders::OrderMail& mail)> email;
};

// "Consulta de Pedidos": the orders of the local database by status, number, customer and typing
// date; from the list an order is opened, viewed, mailed, transmitted, cancelled or deleted.
class TfrmConsultaPedidos : public OrderListWindow
{
    Q_OBJECT

public:
    TfrmConsultaPedidos(store::Database& db, OrderListServices services = {}, QWidget* parent = nullptr);

    void btPesquisarClick();
    int RowCount() const;
    const queries::LocalOrderRow& Row(int row) const;
    // The order of the current row; 0 without rows.
    qint64 CurrentOrder() const;
    void SelectOrder(qint64 orderId);

protected:
    void showEvent(QShowEvent* event) override;
    void closeList() override;
    void rowActivated() override;

private:
    void buildGrid();
    // Runs the search of the criteria on screen; messages only when the user asked for it.
    bool search(bool userSearch);
    // Searches again when the list is open, keeping the current order when it is still listed.
    void refresh();
    void updateState();
    // The checks before a change: the order is not on the order entry window and is still open.
    bool mayChange(qint64 orderId);
    bool heldByEntry(qint64 orderId) const;
    const queries::LocalOrderRow* current() const;

    void btTransmitirClick();
    void btEmailClick();
    void btCancelarClick();
    void btExcluirClick();
    void btVisualizarClick();

    OrderListServices m_services;
    bool m_listOpen = false;
    QLineEdit* edNumeroPedido;
    QComboBox* cbStatus;
    QPushButton* btPesquisar;
    QTableView* dbgBuscaPedido;
    RowTableModel<queries::LocalOrderRow>* m_model;
    QPushButton* btTransmitir;
    QPushButton* btEmail;
    QPushButton* btCancelar;
    QPushButton* btExcluir;
    QPushButton* btVisualizar;
};
