/*
 * Declares the seller chart window. The click handlers are public, and Months returns the months
 * behind the chart: empty before a successful search and after every clearResult. fillSellers and
 * updateState stay private to the window.
 */
#pragma once

#include "analytics/ui/SalesWindow.h"

class QComboBox;
namespace reports {
class ChartView;
}

// "Gráfico": one seller's sales of the last six months, a bar per month.
class TfrmGraficoVendedor : public SalesWindow
{
    Q_OBJECT

public:
    explicit TfrmGraficoVendedor(store::Database& db, QWidget* parent = nullptr);

    void btPesquisarClick();
    void btListagemClick();

    const std::vector<analytics::SellerMonth>& Months() const { return m_months; }

protected:
    void showEvent(QShowEvent* event) override;
    void clearResult() override;

private:
    void fillSellers();
    void updateState();

    std::vector<analytics::SellerMonth> m_months;
    QComboBox* cbVendedor;
    QPushButton* btPesquisar;
    reports::ChartView* dbcGrafico;
    QPushButton* btListagem;
};
