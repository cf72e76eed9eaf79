#pragma once

#include "analytics/ui/SalesWindow.h"
#include "common/ui/RowTableModel.h"

class QLabel;
class QTableView;

// "Ranking Vendedores": the sellers of the last six months' sales ranked by value in a period,
// with their orders and customers; the list and a seller's monthly chart.
class TfrmRankingVendedores : public SalesWindow
{
    Q_OBJECT

public:
    explicit TfrmRankingVendedores(store::Database& db, QWidget* parent = nullptr);

    void btPesquisarClick();
    void btListagemClick();
    void btGraficoClick();

    int RowCount() const;
    const analytics::SellerRankingRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    void clearResult() override;

private:
    void updateState();

    bool m_shown = false;
    QPushButton* btPesquisar;
    QTableView* dbgRankingVendedores;
    RowTableModel<analytics::SellerRankingRow>* m_model;
    QLabel* lbTotal;
    QPushButton* btListagem;
    QPushButton* btGrafico;
};
