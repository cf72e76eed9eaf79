/*
 * Charts every seller's share of the sales in a typed period. Each show resets the date boxes to
 * the available period and clears the chart. A search validates the dates with checkPeriod,
 * queries the shares and draws them, and the listing previews a report of the same shares. Shares
 * with no slices mean nothing was found and keep the listing disabled.
 */
#include "analytics/ui/TfrmGraficoVendedorGeral.h"

#include "analytics/RankingReports.h"
#include "common/ui/MessageBox.h"
#include "reports/ui/ChartView.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TfrmGraficoVendedorGeral::TfrmGraficoVendedorGeral(store::Database& db, QWidget* parent)
    : SalesWindow(db, parent)
{
    setObjectName("TfrmGraficoVendedorGeral");
    setWindowTitle(QStringLiteral("Gráfico por Período"));

    btPesquisar = makeSearchButton(QStringLiteral("&Pesquisar Valores"), 36);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmGraficoVendedorGeral::btPesquisarClick);

    QGroupBox* box = parameterBox();
    auto* row = new QHBoxLayout(box);
    row->addWidget(periodRow(), 1);
    row->addWidget(btPesquisar);

    dbcGrafico = makeChart();

    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmGraficoVendedorGeral::btListagemClick);
    layOut(dbcGrafico, nullptr, {btListagem});
    finishSetUp({meDataI, btDataI, meDataF, btDataF, btPesquisar, dbcGrafico, btListagem});
    clearResult();
}

void TfrmGraficoVendedorGeral::showEvent(QShowEvent* event)
{
    SalesWindow::showEvent(event);
    // Every show, not just the first, restores the full available period and drops the chart.
    readPeriod();
    clearResult();
    meDataI->setFocus();
}

void TfrmGraficoVendedorGeral::clearResult()
{
    // Default-constructed shares have no slices, so the chart is drawn empty.
    m_shares = {};
    dbcGrafico->setChart(analytics::SellerSharesChart(m_shares));
    updateState();
}

void TfrmGraficoVendedorGeral::updateState()
{
    btListagem->setEnabled(!m_shares.slices.empty());
}

void TfrmGraficoVendedorGeral::btPesquisarClick()
{
    const std::optional<analytics::CheckedPeriod> period = checkPeriod();
    // checkPeriod has already shown the error and focused the box at fault.
    if (!period)
        return;
    analytics::SellerShares shares;
    try {
        shares = analytics::ShareBySeller(m_db, *period);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na leitura das vendas: "), error);
        return;
    }
    // When there are no slices, the chart is emptied and the focus returns to the start date
    // before the message.
    if (shares.slices.empty()) {
        clearResult();
        meDataI->setFocus();
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhuma venda encontrada."), DialogButton::Ok,
                    this);
        return;
    }
    m_shares = std::move(shares);
    dbcGrafico->setChart(analytics::SellerSharesChart(m_shares));
    updateState();
    dbcGrafico->setFocus();
}

void TfrmGraficoVendedorGeral::btListagemClick()
{
    // Guards direct calls; the button is disabled while there are no slices.
    if (m_shares.slices.empty())
        return;
    m_viewReport(analytics::SellerSharesReport(m_shares, reportFrame()), this);
    dbcGrafico->setFocus();
}
