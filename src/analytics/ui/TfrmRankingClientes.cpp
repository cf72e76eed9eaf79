/*
 * Ranks customers by sales value in a period, passing the seller combo's text to the query, blank
 * included. The first show loads the period and the seller list, and later shows keep the criteria
 * and the result. A search validates the period and hands the rows to showRanking. The model's
 * reset signal runs updateState, so the buttons follow whether the grid has rows. The listing
 * reports every row, Gráfico charts the current customer's months, and Status Pedidos passes the
 * customer's code to the OrderStatus callback once an internet connection is confirmed.
 */
#include "analytics/ui/TfrmRankingClientes.h"

#include "analytics/RankingReports.h"
#include "analytics/ui/RankingGrid.h"
#include "catalogue/CustomerReports.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using analytics::CustomerRankingRow;

TfrmRankingClientes::TfrmRankingClientes(store::Database& db, QWidget* parent) : SalesWindow(db, parent)
{
    setObjectName("TfrmRankingClientes");
    setWindowTitle(QStringLiteral("Ranking Clientes"));

    cbVendedor = new QComboBox(this);
    cbVendedor->setObjectName("cbVendedor");
    cbVendedor->setMinimumWidth(300);
    connect(cbVendedor, &QComboBox::currentIndexChanged, this, [this] { clearResult(); });
    btPesquisar = makeSearchButton(QStringLiteral("&Pesquisar Clientes"), 48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmRankingClientes::btPesquisarClick);

    QGroupBox* box = parameterBox();
    auto* grid = new QGridLayout(box);
    auto* seller = new QHBoxLayout;
    seller->addWidget(new QLabel(QStringLiteral("Vendedor:"), this));
    seller->addWidget(cbVendedor);
    seller->addStretch(1);
    grid->addLayout(seller, 0, 0);
    grid->addWidget(periodRow(), 1, 0);
    // The search button spans both rows in column 1, and column 0 takes the spare width.
    grid->addWidget(btPesquisar, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);

    using R = CustomerRankingRow;
    // Columns: position, customer, total right-aligned with two decimals, and order count; the
    // widths below follow this order.
    m_model = new RowTableModel<R>({PositionColumn<R>(),
                                    {.title = QStringLiteral("Cliente"),
                                     .name = "CLIENTE",
                                     .field = [](const R& r) -> QVariant { return r.CLIENTE; }},
                                    {.title = QStringLiteral("Total"),
                                     .name = "TOTAL",
                                     .field = [](const R& r) -> QVariant { return r.TOTAL; },
                                     .format = DecimalText(2),
                                     .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                    {.title = QStringLiteral("Pedidos"),
                                     .name = "PEDIDOS",
                                     .field = [](const R& r) -> QVariant { return r.PEDIDOS; },
                                     .alignment = Qt::AlignRight | Qt::AlignVCenter}},
                                   this);
    m_model->setAlternateRows(true);
    dbgRankingClientes = new QTableView(this);
    dbgRankingClientes->setObjectName("dbgRankingClientes");
    SetUpRankingGrid(dbgRankingClientes, m_model, {80, 460, 130, 80});
    // Every setRows resets the model, so the buttons are re-evaluated after each fill or clear.
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmRankingClientes::updateState);

    lbTotal = makeTotalLabel();
    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmRankingClientes::btListagemClick);
    btGrafico = new QPushButton(QStringLiteral("&Gráfico"), this);
    btGrafico->setObjectName("btGrafico");
    connect(btGrafico, &QPushButton::clicked, this, &TfrmRankingClientes::btGraficoClick);
    btStatus = new QPushButton(QStringLiteral("&Status Pedidos"), this);
    btStatus->setObjectName("btStatus");
    connect(btStatus, &QPushButton::clicked, this, &TfrmRankingClientes::btStatusClick);

    layOut(dbgRankingClientes, lbTotal, {btListagem, btGrafico, btStatus});
    finishSetUp({cbVendedor, meDataI, btDataI, meDataF, btDataF, btPesquisar, dbgRankingClientes, btListagem,
                 btGrafico, btStatus});
    updateState();
}

void TfrmRankingClientes::SetOrderStatus(OrderStatus status)
{
    m_orderStatus = std::move(status);
    updateState();
}

void TfrmRankingClientes::showEvent(QShowEvent* event)
{
    SalesWindow::showEvent(event);
    // Only the first show loads the lists; later shows keep what the user set and found.
    if (m_shown)
        return;
    m_shown = true;
    readPeriod();
    // One blank entry stays if reading the sellers fails, so the combo still offers a choice.
    QStringList sellers{QString()};
    try {
        sellers = analytics::SalesSellers(m_db);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na leitura dos vendedores: "), error);
    }
    // The blocker lasts until the end of the function, so refilling the combo does not call
    // clearResult.
    const QSignalBlocker blocker(cbVendedor);
    cbVendedor->clear();
    cbVendedor->addItems(sellers);
    cbVendedor->setFocus();
}

int TfrmRankingClientes::RowCount() const
{
    return m_model->rowCount();
}

const CustomerRankingRow& TfrmRankingClientes::Row(int row) const
{
    return m_model->row(row);
}

const CustomerRankingRow* TfrmRankingClientes::current() const
{
    const int row = dbgRankingClientes->currentIndex().row();
    // Returns null when the grid has no current row or the index lies outside the model.
    return row >= 0 && row < m_model->rowCount() ? &m_model->row(row) : nullptr;
}

void TfrmRankingClientes::clearResult()
{
    // Skips the reset when the model is already empty.
    if (m_model->rowCount() > 0)
        m_model->setRows({});
    lbTotal->clear();
    updateState();
}

void TfrmRankingClientes::updateState()
{
    const bool rows = m_model->rowCount() > 0;
    btListagem->setEnabled(rows);
    btGrafico->setEnabled(rows);
    // Status Pedidos also needs an OrderStatus callback to have been set.
    btStatus->setEnabled(rows && m_orderStatus);
}

void TfrmRankingClientes::btPesquisarClick()
{
    const std::optional<analytics::CheckedPeriod> period = checkPeriod();
    if (!period)
        return;
    std::vector<CustomerRankingRow> rows;
    try {
        rows = analytics::RankCustomers(m_db, cbVendedor->currentText(), *period);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na pesquisa dos clientes: "), error);
        return;
    }
    // Empty rows go to tellNoneFound, which clears the window and focuses the seller combo.
    // Otherwise the first row becomes current.
    showRanking(*m_model, dbgRankingClientes, lbTotal, std::move(rows), analytics::CustomerTotalsText,
                cbVendedor);
}

void TfrmRankingClientes::btListagemClick()
{
    // The current row is saved and restored around the preview.
    const QModelIndex kept = dbgRankingClientes->currentIndex();
    const std::vector<CustomerRankingRow>& rows = m_model->rows();
    // Editing a date or changing the seller clears the result and disables this button, so the
    // texts read here are those the rows were found with.
    const QString title =
        analytics::CustomerRankingTitle(cbVendedor->currentText(), meDataI->text(), meDataF->text());
    m_viewReport(analytics::CustomerRankingReport(rows, title, reportFrame()), this);
    dbgRankingClientes->setCurrentIndex(kept);
    dbgRankingClientes->setFocus();
}

void TfrmRankingClientes::btGraficoClick()
{
    const CustomerRankingRow* row = current();
    if (!row)
        return;
    std::vector<MonthSales> sales;
    try {
        sales = analytics::CustomerMonths(m_db, row->CLIENTE);
    } catch (const store::DbError& error) {
        showError(QStringLiteral("Erro na leitura das vendas: "), error);
        return;
    }
    // The lambda captures `sales` by reference. viewMonthsChart calls it, if at all, before
    // returning, while `sales` is still alive.
    viewMonthsChart(
        sales.empty(), [&] { return CustomerChartReport(sales, reportFrame()); }, dbgRankingClientes);
}

void TfrmRankingClientes::btStatusClick()
{
    const CustomerRankingRow* row = current();
    if (!row || !m_orderStatus)
        return;
    // Without a connection, the callback is not called and a message explains why.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Necessário conexão com a internet para consultar status dos pedidos."),
                    DialogButton::Ok, this);
        return;
    }
    // Copied so the values passed stay valid even if the callback changes the model's rows.
    const CustomerRankingRow chosen = *row;
    m_orderStatus(this, analytics::CustomerCodeOf(chosen.CLIENTE),
                  QStringLiteral("Cliente: ") + chosen.CLIENTE);
    dbgRankingClientes->setFocus();
}
