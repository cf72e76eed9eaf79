#pragma once

#include "queries/ui/OrderListWindow.h"

#include <functional>

class QComboBox;
namespace reports {
class ReportDocument;
}

// "Pedidos do Mês": the customers' order history downloaded by the synchronisation, by seller,
// customer and date, with its listing and a customer's sales chart.
class TfrmConsultaPedidosMes : public OrderListWindow
{
    Q_OBJECT

public:
    using ReportViewer = std::function<void(const reports::ReportDocument& document, QWidget* owner)>;

    explicit TfrmConsultaPedidosMes(store::Database& db, QWidget* parent = nullptr);

    // The listing and the chart are previewed by this (tests record them instead).
    void SetReportViewer(ReportViewer viewer) { m_viewReport = std::move(viewer); }

    void btPesquisarClick();
    void btListagemClick();
    void btGraficoClick();
    int RowCount() const;
    // The row as the grid shows it now (after a sort).
    const queries::HistoryRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeList() override;

private:
    void buildGrid();
    void updateState();
    void fillSellers();

    ReportViewer m_viewReport;
    QComboBox* cbVendedor;
    QPushButton* btPesquisar;
    QTableView* dbgHistorico;
    RowTableModel<queries::HistoryRow>* m_model;
    QPushButton* btStatus;
    QPushButton* btListagem;
    QPushButton* btGrafico;
};
