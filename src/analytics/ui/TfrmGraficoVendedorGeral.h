#pragma once

#include "analytics/ui/SalesWindow.h"

namespace reports {
class ChartView;
}

// "Gráfico por Período": every seller's share of the sales of a period, the 25 largest and the
// others together.
class TfrmGraficoVendedorGeral : public SalesWindow
{
    Q_OBJECT

public:
    explicit TfrmGraficoVendedorGeral(store::Database& db, QWidget* parent = nullptr);

    void btPesquisarClick();
    void btListagemClick();

    const analytics::SellerShares& Shares() const { return m_shares; }

protected:
    void showEvent(QShowEvent* event) override;
    void clearResult() override;

private:
    void updateState();

    analytics::SellerShares m_shares;
    QPushButton* btPesquisar;
    reports::ChartView* dbcGrafico;
    QPushButton* btListagem;
};
