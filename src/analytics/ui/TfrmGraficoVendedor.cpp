/*
 * Charts one seller's monthly sales. Each show reloads the seller list and clears the chart, and a
 * change of seller clears it too. A search stores the months found in m_months and draws them, and
 * the listing previews a report built from the same months. updateState keeps the listing enabled
 * only while m_months holds rows.
 */
#include "analytics/ui/TfrmGraficoVendedor.h"

#include "analytics/RankingReports.h"
#include "common/ui/MessageBox.h"
#include "reports/ui/ChartView.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TfrmGraficoVendedor::TfrmGraficoVendedor(store::Database& db, QWidget* parent) : SalesWindow(db, parent)
{
    setObjectName("TfrmGraficoVendedor");
    setWindowTitle(QStringLiteral("Gráfico"));

    cbVendedor = new QComboBox(this);
    cbVendedor->setObjectName("cbVendedor");
    cbVendedor->setMinimumWidth(320);
    // Any change of seller empties the chart, so the chart and the listing always belong to the
    // seller shown.
    connect(cbVendedor, &QComboBox::currentIndexChanged, this, [this] { clearResult(); });
    btPesquisar = makeSearchButton(QStringLiteral("&Pesquisar Vendedor"), 36);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmGraficoVendedor::btPesquisarClick);

    QGroupBox* box = parameterBox();
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("Vendedor:"), this));
    row->addWidget(cbVendedor);
    row->addStretch(1);
    row->addWidget(btPesquisar);

    dbcGrafico = makeChart();

    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmGraficoVendedor::btListagemClick);
    layOut(dbcGrafico, nullptr, {btListagem});
    finishSetUp({cbVendedor, btPesquisar, dbcGrafico, btListagem});
    clearResult();
}

void TfrmGraficoVendedor::showEvent(QShowEvent* event)
{
    SalesWindow::showEvent(event);
    // Runs on every show, not only the first, so the seller list is reread each time.
    fillSellers();
}

void TfrmGraficoVendedor::fillSellers()
{
    // Starts as one blank entry and stays that way when the query fails. This leaves a single
    // blank choice, which the search refuses.
    QStringList sellers{QString()};
    try {
        sellers = analytics::SalesSellers(m_db);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na leitura dos vendedores: "), error);
    }
    {
        const QSignalBlocker blocker(cbVendedor);
        cbVendedor->clear();
        cbVendedor->addItems(sellers);
        // A table of exactly one seller chooses it.
        cbVendedor->setCurrentIndex(sellers.size() == 2 ? 1 : 0);
    }
    // The refill ran with signals blocked, so the result is cleared here explicitly.
    clearResult();
    cbVendedor->setFocus();
}

void TfrmGraficoVendedor::clearResult()
{
    m_months.clear();
    dbcGrafico->setChart(analytics::SellerMonthsChart({}));
    updateState();
}

void TfrmGraficoVendedor::updateState()
{
    btListagem->setEnabled(!m_months.empty());
}

void TfrmGraficoVendedor::btPesquisarClick()
{
    const QString seller = cbVendedor->currentText().trimmed();
    if (seller.isEmpty()) {
        cbVendedor->setFocus();
        ShowMessage(MessageKind::Information, QStringLiteral("Necessário selecionar um vendedor."),
                    DialogButton::Ok, this);
        return;
    }
    std::vector<analytics::SellerMonth> months;
    try {
        months = analytics::SalesBySellerMonth(m_db, seller);
    } catch (const store::DbError& error) {
        // On an error the chart already shown is kept.
        showError(QStringLiteral("Erro na leitura das vendas: "), error);
        return;
    }
    // When no months are found, the chart and m_months are emptied before the message, which also
    // disables the listing.
    if (months.empty()) {
        clearResult();
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhuma venda encontrada nos últimos 6 meses."),
                    DialogButton::Ok, this);
        return;
    }
    m_months = std::move(months);
    dbcGrafico->setChart(analytics::SellerMonthsChart(m_months));
    updateState();
    dbcGrafico->setFocus();
}

void TfrmGraficoVendedor::btListagemClick()
{
    // Guards direct calls; the button itself is disabled while there are no months.
    if (m_months.empty())
        return;
    m_viewReport(analytics::SellerChartReport(m_months, reportFrame()), this);
    dbcGrafico->setFocus();
}
