/*
 * Lists the order history for a seller, a customer and a date range, shows its total, and offers
 * two reports: a listing of the rows shown and a monthly sales chart for the current row's
 * customer. The seller combo is refilled from the history on every show, and changing the seller
 * empties the list. updateState() enables the listing and chart buttons only while rows are
 * listed. Both reports go through m_viewReport, which the constructor sets to the report preview,
 * with the company frame taken from the application context.
 */
#include "queries/ui/TfrmConsultaPedidosMes.h"

#include "catalogue/CustomerReports.h"
#include "catalogue/CustomerSearch.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/ui/ReportPreview.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Tooltip of the status button, which updateState() always keeps disabled.
const char* const kNotAvailableHint = "Disponível em uma próxima versão";

// A "dd/mm/yyyy" text as a date, so that the column sorts by the calendar; other texts as they are.
QVariant DateValue(const QString& text)
{
    // Leading and trailing spaces are trimmed first. A valid day/month/year text becomes a QDate,
    // so sorting follows the calendar instead of comparing text that starts with the day; an empty
    // or malformed text stays a string.
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return date.isValid() ? QVariant(date) : QVariant(text);
}

reports::FrameOptions ReportFrame()
{
    reports::FrameOptions frame;
    // Every report frame carries the company data read from App() at the time the report is made.
    frame.company = reports::ReportCompany::FromApp(App());
    return frame;
}

} // namespace

// m_viewReport opens the report preview over the given owner; the listing and chart both reach the
// screen through it.
TfrmConsultaPedidosMes::TfrmConsultaPedidosMes(store::Database& db, QWidget* parent)
    : OrderListWindow(db, 8, parent),
      m_viewReport([](const reports::ReportDocument& document, QWidget* owner) {
          reports::PreviewReport(document, owner);
      })
{
    setObjectName("TfrmConsultaPedidosMes");
    setWindowTitle(QStringLiteral("Pedidos do Mês"));

    cbVendedor = new QComboBox(this);
    cbVendedor->setObjectName("cbVendedor");
    cbVendedor->setMinimumWidth(260);
    // Changing the seller empties the list, as the status combo does in the local order list.
    connect(cbVendedor, &QComboBox::currentIndexChanged, this, [this] { closeList(); });
    btPesquisar = new QPushButton(QStringLiteral("&Pesquisar Pedidos"), this);
    btPesquisar->setObjectName("btPesquisar");
    btPesquisar->setMinimumHeight(48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmConsultaPedidosMes::btPesquisarClick);

    buildGrid();

    btStatus = new QPushButton(QStringLiteral("&Status Pedidos"), this);
    btStatus->setObjectName("btStatus");
    // The status button gets a tooltip but no click handler.
    btStatus->setToolTip(QString::fromUtf8(kNotAvailableHint));
    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmConsultaPedidosMes::btListagemClick);
    btGrafico = new QPushButton(QStringLiteral("&Gráfico"), this);
    btGrafico->setObjectName("btGrafico");
    connect(btGrafico, &QPushButton::clicked, this, &TfrmConsultaPedidosMes::btGraficoClick);

    auto* box = new QGroupBox(QStringLiteral("Parâmetros para busca"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Vendedor:"), this), 0, 0, Qt::AlignRight);
    auto* seller = new QHBoxLayout;
    seller->addWidget(cbVendedor);
    seller->addStretch(1);
    grid->addLayout(seller, 0, 1, 1, 2);
    // Row 0 holds the seller, so the inherited date and customer rows start at row 1.
    addDateAndCustomerRows(grid, 1);
    grid->addWidget(btPesquisar, 0, 3, 3, 1);
    grid->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btStatus, btListagem, btGrafico})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(dbgHistorico, 1);
    layout->addWidget(lbTotal);
    layout->addLayout(buttons);

    setTabOrder(cbVendedor, meDataInicial);
    setTabOrder(meDataInicial, meDataFinal);
    setTabOrder(meDataFinal, edCodCliente);
    setTabOrder(edCodCliente, btPesquisar);
    finishSetUp();
    updateState();
}

void TfrmConsultaPedidosMes::buildGrid()
{
    using R = queries::HistoryRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    // Writes a QDate back as dd/MM/yyyy; a text that DateValue could not parse is shown as it
    // came.
    const auto dateText = [](const QVariant& value) {
        return value.typeId() == QMetaType::QDate ? value.toDate().toString(QStringLiteral("dd/MM/yyyy"))
                                                  : value.toString();
    };
    m_model = new RowTableModel<R>({{.title = QStringLiteral("Número Pedido"),
                                     .name = "Pedido",
                                     .field = [](const R& r) -> QVariant { return r.Pedido; }},
                                    {.title = QStringLiteral("Cód. Cliente"),
                                     .name = "Codigo_Cliente",
                                     .field = [](const R& r) -> QVariant { return r.Codigo_Cliente; }},
                                    {.title = QStringLiteral("Nome Cliente"),
                                     .name = "Nome_Cliente",
                                     .field = [](const R& r) -> QVariant { return r.Nome_Cliente; }},
                                    {.title = QStringLiteral("Data"),
                                     .name = "Data",
                                     .field = [](const R& r) { return DateValue(r.Data); },
                                     .format = dateText,
                                     .alignment = centre},
                                    {.title = QStringLiteral("Data Faturado"),
                                     .name = "Faturado",
                                     .field = [](const R& r) { return DateValue(r.Faturado); },
                                     .format = dateText,
                                     .alignment = centre},
                                    {.title = QStringLiteral("Valor"),
                                     .name = "Valor",
                                     .field = [](const R& r) -> QVariant { return r.Valor; },
                                     .format = DecimalText(2),
                                     .alignment = right},
                                    {.title = QStringLiteral("Status"),
                                     .name = "Status",
                                     .field = [](const R& r) -> QVariant { return r.Status; }}},
                                   this);
    m_model->setAlternateRows(true);
    dbgHistorico = new QTableView(this);
    dbgHistorico->setObjectName("dbgHistorico");
    dbgHistorico->setModel(m_model);
    setUpGrid(dbgHistorico);
    // One width per column, in model order: there are seven entries for seven columns, so adding a
    // column needs a width here too.
    const int widths[] = {110, 95, 340, 95, 105, 110, 160};
    for (int c = 0; c < m_model->columnCount(); ++c)
        dbgHistorico->setColumnWidth(c, widths[c]);
    dbgHistorico->horizontalHeader()->setSectionsClickable(true);
    // A click on a title sorts by that column, ascending.
    connect(dbgHistorico->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_model->sort(column, Qt::AscendingOrder); });
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmConsultaPedidosMes::updateState);
}

void TfrmConsultaPedidosMes::showEvent(QShowEvent* event)
{
    OrderListWindow::showEvent(event);
    // Refilled on every show so that sellers added to the history since the last show appear.
    fillSellers();
    if (m_model->rowCount() == 0)
        cbVendedor->setFocus();
}

void TfrmConsultaPedidosMes::fillSellers()
{
    // The seller chosen before the refill is kept when it is still in the new list.
    const QString chosen = cbVendedor->currentText();
    QStringList sellers;
    try {
        sellers = queries::HistorySellers(m_db);
    } catch (const store::DbError& e) {
        qWarning() << "history sellers not read:" << e.what();
        // When the sellers cannot be read, the combo gets a single empty entry instead of failing.
        sellers = QStringList{QString()};
    }
    // The blocker keeps clear() and addItems() from firing currentIndexChanged, which would close
    // the list. The list is closed below only when the chosen seller is gone.
    const QSignalBlocker blocker(cbVendedor);
    cbVendedor->clear();
    cbVendedor->addItems(sellers);
    const int kept = int(sellers.indexOf(chosen));
    // A seller found at index 3 stays at index 3; a seller not found gives -1, so index 0 is
    // selected and the list closes.
    cbVendedor->setCurrentIndex(qMax(0, kept));
    if (kept < 0)
        closeList(); // the chosen seller left the history
}

int TfrmConsultaPedidosMes::RowCount() const
{
    return m_model->rowCount();
}

const queries::HistoryRow& TfrmConsultaPedidosMes::Row(int row) const
{
    return m_model->row(row);
}

void TfrmConsultaPedidosMes::closeList()
{
    if (m_model->rowCount() > 0)
        m_model->setRows({});
    // Unlike the order list, the total here is cleared explicitly, because updateState() does not
    // write it.
    lbTotal->clear();
    updateState();
}

void TfrmConsultaPedidosMes::updateState()
{
    const bool rows = m_model->rowCount() > 0;
    btListagem->setEnabled(rows);
    btGrafico->setEnabled(rows);
    btStatus->setEnabled(false); // the server's order status is not part of this version
}

void TfrmConsultaPedidosMes::btPesquisarClick()
{
    queries::HistoryFilter filter;
    filter.seller = cbVendedor->currentText();
    filter.customerCode = edCodCliente->text();
    filter.dateStart = meDataInicial->text();
    filter.dateEnd = meDataFinal->text();
    queries::HistorySearch found;
    try {
        found = queries::SearchOrderHistory(m_db, filter);
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na pesquisa dos pedidos: ") + e.message(),
                    DialogButton::Ok, this);
        return;
    }
    if (!acceptDates(found.invalidDate))
        return;
    // Read while `found` still holds its rows, because they are moved into the model on the next
    // line.
    const double total = found.total();
    m_model->setRows(std::move(found.rows));
    if (m_model->rowCount() == 0) {
        cbVendedor->setFocus();
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum pedido encontrado."), DialogButton::Ok,
                    this);
        // An empty result returns before the total line is written.
        return;
    }
    lbTotal->setText(queries::OrdersTotalText(total, m_model->rowCount()));
    dbgHistorico->setCurrentIndex(m_model->index(0, 0));
    dbgHistorico->setFocus();
}

void TfrmConsultaPedidosMes::btListagemClick()
{
    // The rows are copied in the grid's current order, so the listing follows any column sort. The
    // current index is restored after the preview returns.
    const QModelIndex kept = dbgHistorico->currentIndex();
    std::vector<queries::HistoryRow> rows;
    for (int i = 0; i < m_model->rowCount(); ++i)
        rows.push_back(m_model->row(i));
    m_viewReport(queries::OrderHistoryReport(rows, ReportFrame()), this);
    dbgHistorico->setCurrentIndex(kept);
    dbgHistorico->setFocus();
}

void TfrmConsultaPedidosMes::btGraficoClick()
{
    // The chart needs a current row within the model. Its customer code selects the monthly sales
    // to load.
    const int row = dbgHistorico->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return;
    std::vector<MonthSales> sales;
    try {
        sales = LoadMonthlySales(m_db, m_model->row(row).Codigo_Cliente);
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QString::fromUtf8("Erro na leitura das vendas: ") + e.message(),
                    DialogButton::Ok, this);
        return;
    }
    // No sales leads to a message instead of an empty chart, and focus goes back to the grid in
    // both cases.
    if (sales.empty()) {
        ShowMessage(MessageKind::Information,
                    QString::fromUtf8("Nenhuma venda encontrada nos últimos 6 meses."), DialogButton::Ok,
                    this);
    } else {
        m_viewReport(CustomerChartReport(sales, ReportFrame()), this);
    }
    dbgHistorico->setFocus();
}
