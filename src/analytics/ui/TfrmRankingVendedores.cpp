/*
 * Builds the seller ranking window on top of SalesWindow. A period row and search button sit above
 * a grid of seller rows, with a total label and buttons for a printed list and a per-seller
 * monthly chart. A search checks the period, takes the rows from analytics::RankSellers and hands
 * them to the shared showRanking helper. Each model reset then enables or disables the list and
 * chart buttons through updateState. The list reuses the rows already in the model. The chart
 * reads the monthly sales of the seller in the grid's current row.
 */
#include "analytics/ui/TfrmRankingVendedores.h"

#include "analytics/RankingReports.h"
#include "analytics/ui/RankingGrid.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using analytics::SellerRankingRow;

TfrmRankingVendedores::TfrmRankingVendedores(store::Database& db, QWidget* parent) : SalesWindow(db, parent)
{
    setObjectName("TfrmRankingVendedores");
    setWindowTitle(QStringLiteral("Ranking Vendedores"));

    btPesquisar = makeSearchButton(QStringLiteral("&Pesquisar Vendedores"), 48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmRankingVendedores::btPesquisarClick);

    QGroupBox* box = parameterBox();
    auto* grid = new QGridLayout(box);
    grid->addWidget(periodRow(), 0, 0);
    grid->addWidget(btPesquisar, 0, 1);
    grid->setColumnStretch(0, 1);

    using R = SellerRankingRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // The column order here is position, seller, total, orders, customers, and the widths {80,
    // 380, 130, 80, 80} given to SetUpRankingGrid follow the same order, so both must change
    // together.
    m_model = new RowTableModel<R>({PositionColumn<R>(),
                                    {.title = QStringLiteral("Vendedor"),
                                     .name = "VENDEDOR",
                                     .field = [](const R& r) -> QVariant { return r.VENDEDOR; }},
                                    {.title = QStringLiteral("Total"),
                                     .name = "TOTAL",
                                     .field = [](const R& r) -> QVariant { return r.TOTAL; },
                                     .format = DecimalText(2),
                                     .alignment = right},
                                    {.title = QStringLiteral("Pedidos"),
                                     .name = "PEDIDOS",
                                     .field = [](const R& r) -> QVariant { return r.PEDIDOS; },
                                     .alignment = right},
                                    {.title = QStringLiteral("Clientes"),
                                     .name = "CLIENTES",
                                     .field = [](const R& r) -> QVariant { return r.CLIENTES; },
                                     .alignment = right}},
                                   this);
    m_model->setAlternateRows(true);
    dbgRankingVendedores = new QTableView(this);
    dbgRankingVendedores->setObjectName("dbgRankingVendedores");
    SetUpRankingGrid(dbgRankingVendedores, m_model, {80, 380, 130, 80, 80});
    // Any setRows resets the model, so the button states follow every new result without each
    // caller updating them.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmRankingVendedores::updateState);

    lbTotal = makeTotalLabel();
    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmRankingVendedores::btListagemClick);
    btGrafico = new QPushButton(QStringLiteral("&Gráfico"), this);
    btGrafico->setObjectName("btGrafico");
    connect(btGrafico, &QPushButton::clicked, this, &TfrmRankingVendedores::btGraficoClick);

    layOut(dbgRankingVendedores, lbTotal, {btListagem, btGrafico});
    finishSetUp(
        {meDataI, btDataI, meDataF, btDataF, btPesquisar, dbgRankingVendedores, btListagem, btGrafico});
    // The model starts empty, so the list and chart buttons start disabled.
    updateState();
}

void TfrmRankingVendedores::showEvent(QShowEvent* event)
{
    SalesWindow::showEvent(event);
    // Only the first showing reads the period and focuses the start date; later showings keep
    // whatever the user typed.
    if (m_shown)
        return;
    m_shown = true;
    readPeriod();
    meDataI->setFocus();
}

int TfrmRankingVendedores::RowCount() const
{
    return m_model->rowCount();
}

const SellerRankingRow& TfrmRankingVendedores::Row(int row) const
{
    return m_model->row(row);
}

void TfrmRankingVendedores::clearResult()
{
    // An empty model is not reset again, so no needless reset signal is sent; the explicit
    // updateState below covers both cases.
    if (m_model->rowCount() > 0)
        m_model->setRows({});
    lbTotal->clear();
    updateState();
}

void TfrmRankingVendedores::updateState()
{
    const bool rows = m_model->rowCount() > 0;
    btListagem->setEnabled(rows);
    btGrafico->setEnabled(rows);
}

void TfrmRankingVendedores::btPesquisarClick()
{
    const std::optional<analytics::CheckedPeriod> period = checkPeriod();
    // A period that checkPeriod rejects stops the search with the current rows left as they were.
    if (!period)
        return;
    std::vector<SellerRankingRow> rows;
    try {
        rows = analytics::RankSellers(m_db, *period);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na pesquisa dos vendedores: "), error);
        return;
    }
    // showRanking fills the model, grid and total label, with the total text built by
    // SellerTotalsText; meDataI is handed in with them.
    showRanking(*m_model, dbgRankingVendedores, lbTotal, std::move(rows), analytics::SellerTotalsText,
                meDataI);
}

void TfrmRankingVendedores::btListagemClick()
{
    // The report preview is given this window as owner, so the current row and focus are saved
    // here and put back once the preview returns.
    const QModelIndex kept = dbgRankingVendedores->currentIndex();
    const std::vector<SellerRankingRow>& rows = m_model->rows();
    // The title is built from the raw text of both date fields, so it shows the dates as typed.
    m_viewReport(analytics::SellerRankingReport(
                     rows, analytics::SellerRankingTitle(meDataI->text(), meDataF->text()), reportFrame()),
                 this);
    dbgRankingVendedores->setCurrentIndex(kept);
    dbgRankingVendedores->setFocus();
}

void TfrmRankingVendedores::btGraficoClick()
{
    const int row = dbgRankingVendedores->currentIndex().row();
    // With no current row the index row is -1, and an index past the end is also refused, so
    // nothing is read or shown.
    if (row < 0 || row >= m_model->rowCount())
        return;
    std::vector<analytics::SellerMonth> months;
    try {
        // The VENDEDOR value of the current row selects which monthly sales are read.
        months = analytics::SalesBySellerMonth(m_db, m_model->row(row).VENDEDOR);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na leitura das vendas: "), error);
        return;
    }
    // viewMonthsChart is told whether the months are empty, and it gets a lambda that builds the
    // chart report only when called. The lambda captures months by reference, which stays valid
    // for this call.
    viewMonthsChart(
        months.empty(), [&] { return analytics::SellerChartReport(months, reportFrame()); },
        dbgRankingVendedores);
}
