/*
 * Shows how far each order of one customer has got at the distributor, and lists the items of the
 * selected order that had no stock. The caller sets CodigoCliente before showing the window;
 * showEvent then queues the search. The server answer is kept whole in m_answer. Each change of
 * the current order filters m_answer.items into the lower grid. "Gerar Pedido" creates a local
 * order for the customer and passes the items with a balance to OrderStatusServices::openOrder.
 * While a query runs, busyChanged freezes the items grid and disables that button; updateButtons
 * enables it again afterwards.
 */
#include "queries/ui/TfrmConsultaStatusPedidos.h"

#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "server/TSMClient.h"
#include "store/Database.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using queries::OrderStage;
using queries::StatusItem;
using queries::StatusOrder;

// Background of the stock cell when the item has stock; the text on it is white.
const QColor kInStock(56, 146, 97);

// One check-mark column per stage: the cell shows ✔ only when StageReached says the order got that
// far, and otherwise stays empty.
TableColumn<StatusOrder> StageColumn(const char* title, const char* name, OrderStage stage)
{
    return {.title = QString::fromUtf8(title),
            .name = QString::fromLatin1(name),
            .field = [stage](const StatusOrder& o) -> QVariant {
                return queries::StageReached(o, stage) ? QStringLiteral("\u2714") : QString();
            },
            .alignment = Qt::AlignCenter,
            .colour = [](const StatusOrder&) { return QColor(56, 146, 97); }};
}

} // namespace

TfrmConsultaStatusPedidos::TfrmConsultaStatusPedidos(store::Database& db, TClientModule& server,
                                                     OrderStatusServices services, QWidget* parent)
    : ServerQueryWindow(db, server, parent), m_services(std::move(services))
{
    setObjectName("TfrmConsultaStatusPedidos");
    setWindowTitle(QStringLiteral("Status dos Pedidos"));
    // This window's own texts for the server being unreachable and for a failed query.
    setQueryTexts(QString::fromUtf8(queries::kStatusOfflineText),
                  QString::fromUtf8(queries::kStatusFailedText));

    m_caption = new QLabel(this);
    m_caption->setObjectName("lbCliente");
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    // The caption stays hidden until SetCaption gives it a text.
    m_caption->setVisible(false);

    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar Pedidos"), this);
    m_pesquisar->setObjectName("btPesquisar");
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaStatusPedidos::btPesquisarClick);
    m_gerarPedido = new QPushButton(QStringLiteral("&Gerar Pedido"), this);
    m_gerarPedido->setObjectName("btGerarPedido");
    // Disabled until updateButtons finds items listed for the current order.
    m_gerarPedido->setEnabled(false);
    connect(m_gerarPedido, &QPushButton::clicked, this, &TfrmConsultaStatusPedidos::btGerarPedidoClick);
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);

    m_pedidosModel = new RowTableModel<StatusOrder>(
        {{.title = QStringLiteral("Pedido"),
          .name = "SEQUENCIA",
          .field = [](const StatusOrder& o) -> QVariant { return o.SEQUENCIA; }},
         {.title = QStringLiteral("Valor"),
          .name = "VALOR",
          .field = [](const StatusOrder& o) -> QVariant { return o.VALOR; },
          .format = DecimalText(2),
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QStringLiteral("Data"),
          .name = "DATA_RECEBIDO",
          .field = [](const StatusOrder& o) -> QVariant {
              return o.DATA_RECEBIDO.isValid() ? QVariant(o.DATA_RECEBIDO) : QVariant();
          },
          .format = DateText()},
         StageColumn("Recebido", "Recebido", OrderStage::Recebido),
         StageColumn("Processado", "Processado", OrderStage::Processado),
         StageColumn("Crédito", "Credito", OrderStage::Credito),
         StageColumn("Vendas", "Liberacao_vendas", OrderStage::LiberacaoVendas),
         StageColumn("Separação", "Sep", OrderStage::Separacao),
         StageColumn("Conferência", "Conf", OrderStage::Conferencia),
         StageColumn("Faturamento", "Faturamento", OrderStage::Faturamento),
         {.title = QStringLiteral("Status"),
          .name = "STATUS",
          .field = [](const StatusOrder& o) -> QVariant { return o.STATUS.trimmed(); }}},
        this);
    m_pedidosModel->setAlternateRows(true);
    m_pedidos = new QTableView(this);
    m_pedidos->setObjectName("dbgPedidos");
    m_pedidos->setModel(m_pedidosModel);
    SetUpResultGrid(m_pedidos);
    m_pedidos->setSelectionMode(QAbstractItemView::SingleSelection);
    // Ten widths for eleven columns: the last one, Status, takes the remaining space instead.
    const int widths[] = {100, 100, 90, 82, 82, 82, 82, 82, 92, 92};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_pedidos->setColumnWidth(c, widths[c]);
    m_pedidos->horizontalHeader()->setStretchLastSection(true);
    // This connection must follow setModel, because setModel replaces the view's selection model.
    connect(m_pedidos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmConsultaStatusPedidos::showItemsOfCurrentOrder);

    m_itensModel = new RowTableModel<StatusItem>(
        {{.title = QStringLiteral("Código"),
          .name = "CODIGO",
          .field = [](const StatusItem& i) -> QVariant { return i.CODIGO; }},
         {.title = QStringLiteral("Saldo"),
          .name = "SALDO",
          .field = [](const StatusItem& i) -> QVariant { return i.SALDO; },
          .format = DecimalText(0),
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QStringLiteral("Estoque"),
          .name = "infEstoque",
          .field = [](const StatusItem& i) -> QVariant { return i.infEstoque; },
          .alignment = Qt::AlignCenter,
          .style =
              [](const StatusItem& i) {
                  // Zero or negative ESTOQUE gets the alert style; any positive stock gets the
                  // green style.
                  return i.ESTOQUE <= 0 ? AlertCell() : CellStyle{kInStock, QColor(Qt::white), true};
              }},
         {.title = QString::fromUtf8("Descrição"),
          .name = "DESRICAO",
          .field = [](const StatusItem& i) -> QVariant { return i.DESRICAO; }},
         {.title = QString::fromUtf8("Aplicação"),
          .name = "APLICACAO",
          .field = [](const StatusItem& i) -> QVariant { return i.APLICACAO; }}},
        this);
    m_itensModel->setAlternateRows(true);
    m_itens = new QTableView(this);
    m_itens->setObjectName("dbgItens");
    m_itens->setModel(m_itensModel);
    SetUpResultGrid(m_itens);
    m_itens->setColumnWidth(0, 110);
    m_itens->setColumnWidth(1, 70);
    m_itens->setColumnWidth(2, 120);
    m_itens->setColumnWidth(3, 380);
    m_itens->horizontalHeader()->setStretchLastSection(true);
    setControls(m_pesquisar, m_fechar, m_pedidos);
    // While busy, the items grid stops repainting and the button is disabled. Enabling it again is
    // left to updateButtons after the query.
    connect(this, &ServerQueryWindow::busyChanged, this, [this](bool busy) {
        m_itens->setUpdatesEnabled(!busy);
        if (busy)
            m_gerarPedido->setEnabled(false);
    });

    SearchBox parameters(this);
    parameters.grid()->addWidget(m_caption, 0, 0);
    parameters.grid()->setColumnStretch(0, 1);
    parameters.addSearchButton(m_pesquisar);
    m_parametros = parameters.box();

    m_corpo = new QWidget(this);
    auto* body = new QVBoxLayout(m_corpo);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_pedidos, 1);
    auto* itemsBox =
        new QGroupBox(QString::fromUtf8("PRODUTOS SEM ESTOQUE DISPONÍVEL NA DATA DA COMPRA"), m_corpo);
    itemsBox->setObjectName("gbItens");
    auto* itemsLayout = new QVBoxLayout(itemsBox);
    itemsLayout->addWidget(m_itens);
    auto* itemsButtons = new QHBoxLayout;
    itemsButtons->addStretch(1);
    itemsButtons->addWidget(m_gerarPedido);
    itemsLayout->addLayout(itemsButtons);
    body->addWidget(itemsBox, 1);
    layOut(m_parametros, m_corpo);
    // Tab goes from the search button through both grids and the order button to Fechar.
    const QList<QWidget*> chain{m_pesquisar, m_pedidos, m_itens, m_gerarPedido, m_fechar};
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

// Also makes the caption visible, so calling this with an empty text still shows an empty line.
void TfrmConsultaStatusPedidos::SetCaption(const QString& text)
{
    m_caption->setText(text);
    m_caption->setVisible(true);
}

void TfrmConsultaStatusPedidos::showEvent(QShowEvent* event)
{
    ServerQueryWindow::showEvent(event);
    // The search is queued so it starts after the window is on screen. It runs on every show with
    // a positive customer code and no query running, including when btGerarPedidoClick shows the
    // window again, which reloads the orders.
    if (CodigoCliente > 0 && !Querying())
        QMetaObject::invokeMethod(this, &TfrmConsultaStatusPedidos::btPesquisarClick, Qt::QueuedConnection);
}

int TfrmConsultaStatusPedidos::OrderCount() const
{
    return m_pedidosModel->rowCount();
}

const queries::StatusOrder& TfrmConsultaStatusPedidos::Order(int row) const
{
    return m_pedidosModel->row(row);
}

int TfrmConsultaStatusPedidos::ItemCount() const
{
    return m_itensModel->rowCount();
}

const queries::StatusItem& TfrmConsultaStatusPedidos::Item(int row) const
{
    return m_itensModel->row(row);
}

void TfrmConsultaStatusPedidos::SelectOrder(int row)
{
    // Making a row current emits currentRowChanged, which fills the items grid for that order.
    m_pedidos->setCurrentIndex(m_pedidosModel->index(row, 0));
}

void TfrmConsultaStatusPedidos::btPesquisarClick()
{
    if (!canStartQuery())
        return;
    // The old answer and both grids are emptied first, so a failed query leaves nothing from the
    // previous customer on screen.
    m_answer = {};
    m_pedidosModel->setRows({});
    m_itensModel->setRows({});
    // The server job writes into this shared object and the completion reads it. Sharing keeps it
    // alive whichever of the two finishes with it last.
    auto answer = std::make_shared<queries::OrderStatusAnswer>();
    const double customer = CodigoCliente;
    runQuery(serverJob([answer, customer](const TSMClient& client, const AppContext& app) {
                 *answer = queries::ConsultaPedidos(client, customer, app);
             }),
             [this, answer] {
                 // The answer moves into m_answer, so later order selections filter items from it
                 // without asking the server again.
                 m_answer = std::move(*answer);
                 m_pedidosModel->setRows(m_answer.orders);
                 if (!m_answer.orders.empty())
                     SelectOrder(0);
                 // Also runs when the answer has no orders and no selection signal fires, so the
                 // items grid and the button are still refreshed.
                 showItemsOfCurrentOrder();
             });
}

void TfrmConsultaStatusPedidos::showItemsOfCurrentOrder()
{
    // With no current order the items grid is empty and the button ends up disabled.
    const QModelIndex current = m_pedidos->currentIndex();
    if (!current.isValid())
        m_itensModel->setRows({});
    else
        m_itensModel->setRows(queries::ItemsOf(m_answer.items, m_pedidosModel->row(current.row())));
    updateButtons();
}

void TfrmConsultaStatusPedidos::updateButtons()
{
    // Enabled only when no query runs and the current order lists at least one item.
    m_gerarPedido->setEnabled(!Querying() && m_itensModel->rowCount() > 0);
}

void TfrmConsultaStatusPedidos::btGerarPedidoClick()
{
    if (Querying() || m_itensModel->rowCount() == 0)
        return;
    if (ShowMessage(MessageKind::Confirmation, QString::fromUtf8("Confirma a geração do pedido?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // Parameters and grids are disabled while the order is created in the database, then enabled
    // again whatever the outcome.
    m_itens->setFocus();
    m_parametros->setEnabled(false);
    m_corpo->setEnabled(false);
    m_gerarPedido->setEnabled(false);
    const queries::NewOrderOutcome created =
        queries::CreateOrderForCustomer(db(), CodigoCliente, App().LastUpdate, QDate::currentDate());
    m_parametros->setEnabled(true);
    m_corpo->setEnabled(true);
    // A non-positive id means the order was not created; the error text from
    // CreateOrderForCustomer is shown, and no order window opens.
    if (created.id <= 0) {
        ShowMessage(MessageKind::Error,
                    QString::fromUtf8("Não foi possível gerar o pedido: ") + created.error, DialogButton::Ok,
                    this);
        updateButtons();
        return;
    }
    // Only items with a balance are passed on, taken from the items of the order selected now.
    const std::vector<queries::OwedLine> lines = queries::LinesWithBalance(m_itensModel->rows());
    if (m_services.openOrder) {
        // A window of its own steps aside for the order and comes back when it closes.
        const bool stepAside = isWindow() && isVisible();
        // Only a visible top-level window hides. A window embedded in another one stays put under
        // the modal order window.
        if (stepAside)
            hide();
        m_services.openOrder(this, created.id, lines);
        if (stepAside)
            show();
    }
    updateButtons();
}
