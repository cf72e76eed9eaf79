/*
 * Lists the orders of the local database that match the number, status, customer and date
 * criteria, and runs per-order actions on the current row. A search fills a RowTableModel from
 * SearchLocalOrders and sets m_listOpen, so refresh() can search again after each action and
 * reselect the order that was current. closeList() empties the grid whenever a criterion changes.
 * updateState() runs on every row change and model reset: it enables transmit, cancel and delete
 * only for a current row with an open status, and it rewrites the total. Changing actions must
 * pass mayChange() first, and an action whose OrderListServices callback is empty shows the "not
 * available" message instead.
 */
#include "queries/ui/TfrmConsultaPedidos.h"

#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "orders/Order.h"
#include "orders/OrderStore.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Shown whenever the OrderListServices callback an action needs is empty.
const char* const kNotAvailable = "Disponível em uma próxima versão";
// Shown when heldByEntry() reports the order as held; it blocks opening the order and every change
// that goes through mayChange().
const char* const kHeldByEntry = "Esse pedido já aberto na tela de digitação.";

} // namespace

// The services are taken by value and moved into m_services. The criteria controls and the grid
// are created before the layout that places them, and updateState() at the end sets the buttons
// and the total line for the still empty model.
TfrmConsultaPedidos::TfrmConsultaPedidos(store::Database& db, OrderListServices services, QWidget* parent)
    : OrderListWindow(db, 6, parent), m_services(std::move(services))
{
    setObjectName("TfrmConsultaPedidos");
    setWindowTitle(QStringLiteral("Consulta de Pedidos"));

    edNumeroPedido = new QLineEdit(this);
    edNumeroPedido->setObjectName("edNumeroPedido");
    // The validator's pattern \d{0,5} matches the length limit and also accepts an empty text, so
    // a search may leave the number blank.
    edNumeroPedido->setMaxLength(5);
    edNumeroPedido->setFixedWidth(90);
    edNumeroPedido->setValidator(
        new QRegularExpressionValidator(QRegularExpression("\\d{0,5}"), edNumeroPedido));
    TintWhenFocused(edNumeroPedido);
    closesListOnEdit(edNumeroPedido);
    cbStatus = new QComboBox(this);
    cbStatus->setObjectName("cbStatus");
    // Adding items to an empty combo makes the first one current, so a new window starts on the
    // open status.
    cbStatus->addItems({QString::fromLatin1(orders::kStatusAberto),
                        QString::fromLatin1(orders::kStatusTransmitido),
                        QString::fromLatin1(orders::kStatusCancelado)});
    cbStatus->setFixedWidth(130);
    // Any change of status empties the list, so the grid never shows rows found under other
    // criteria.
    connect(cbStatus, &QComboBox::currentIndexChanged, this, [this] { closeList(); });
    btPesquisar = new QPushButton(QStringLiteral("&Pesquisar Pedidos"), this);
    btPesquisar->setObjectName("btPesquisar");
    btPesquisar->setMinimumHeight(48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmConsultaPedidos::btPesquisarClick);

    buildGrid();

    // Creates a named button and connects its click to the given member slot, so the five action
    // buttons are wired the same way.
    const auto button = [this](const char* name, const QString& caption,
                               void (TfrmConsultaPedidos::*click)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, click);
        return b;
    };
    btTransmitir =
        button("btTransmitir", QStringLiteral("&Transmitir Pedido"), &TfrmConsultaPedidos::btTransmitirClick);
    btEmail = button("btEmail", QStringLiteral("En&viar E-mail"), &TfrmConsultaPedidos::btEmailClick);
    btCancelar =
        button("btCancelar", QStringLiteral("&Cancelar Pedido"), &TfrmConsultaPedidos::btCancelarClick);
    btExcluir = button("btExcluir", QStringLiteral("&Excluir Pedido"), &TfrmConsultaPedidos::btExcluirClick);
    btVisualizar =
        button("btVisualizar", QStringLiteral("Visua&lizar Pedido"), &TfrmConsultaPedidos::btVisualizarClick);

    auto* box = new QGroupBox(QStringLiteral("Parâmetros para busca"), this);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Número do pedido:"), this), 0, 0, Qt::AlignRight);
    auto* numberAndStatus = new QHBoxLayout;
    numberAndStatus->addWidget(edNumeroPedido);
    numberAndStatus->addSpacing(16);
    numberAndStatus->addWidget(new QLabel(QStringLiteral("Status:"), this));
    numberAndStatus->addWidget(cbStatus);
    numberAndStatus->addStretch(1);
    grid->addLayout(numberAndStatus, 0, 1, 1, 2);
    // Row 0 holds the number and the status, so the inherited date and customer rows start at row
    // 1; the search button spans rows 0 to 2 in column 3.
    addDateAndCustomerRows(grid, 1);
    grid->addWidget(btPesquisar, 0, 3, 3, 1);
    grid->setColumnStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btTransmitir, btEmail, btCancelar, btExcluir, btVisualizar})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(dbgBuscaPedido, 1);
    layout->addWidget(lbTotal);
    layout->addLayout(buttons);

    // The tab chain follows the criteria in screen order and ends on the search button.
    setTabOrder(edNumeroPedido, cbStatus);
    setTabOrder(cbStatus, meDataInicial);
    setTabOrder(meDataInicial, meDataFinal);
    setTabOrder(meDataFinal, edCodCliente);
    setTabOrder(edCodCliente, btPesquisar);
    finishSetUp();
    updateState();
}

// Each column reads one field of LocalOrderRow. The `name` is what columnOf() looks columns up by,
// so the width settings below depend on these names.
void TfrmConsultaPedidos::buildGrid()
{
    using R = queries::LocalOrderRow;
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    m_model = new RowTableModel<R>({{.title = QStringLiteral("Número Pedido"),
                                     .name = "IDPEDIDO",
                                     .field = [](const R& r) -> QVariant { return r.IDPEDIDO; },
                                     .alignment = right},
                                    {.title = QStringLiteral("Número Interno"),
                                     .name = "NUMERO",
                                     .field = [](const R& r) -> QVariant {
                                         // An order with no internal number yet (0 or less) shows
                                         // an empty cell rather than 0.
                                         return r.NUMERO > 0 ? QVariant(qint64(r.NUMERO)) : QVariant();
                                     },
                                     .alignment = right},
                                    {.title = QStringLiteral("Status"),
                                     .name = "STATUS_PEDIDO",
                                     .field = [](const R& r) -> QVariant { return r.STATUS_PEDIDO; }},
                                    {.title = QStringLiteral("Data Cadastro"),
                                     .name = "DATAPEDIDO",
                                     .field = [](const R& r) -> QVariant { return r.DATAPEDIDO; },
                                     .alignment = centre},
                                    {.title = QStringLiteral("Cliente"),
                                     .name = "Cliente",
                                     .field = [](const R& r) -> QVariant { return r.Cliente(); }},
                                    {.title = QStringLiteral("Última Alteração"),
                                     .name = "DATA_ALTERACAO",
                                     .field = [](const R& r) -> QVariant { return r.DATA_ALTERACAO; },
                                     .alignment = centre},
                                    {.title = QStringLiteral("Valor R$"),
                                     .name = "VALOR",
                                     .field = [](const R& r) -> QVariant { return r.VALOR; },
                                     .format = DecimalText(2),
                                     .alignment = right},
                                    {.title = QStringLiteral("E-mail envio"),
                                     .name = "EMAIL_ENVIADO",
                                     .field = [](const R& r) -> QVariant { return r.EMAIL_ENVIADO; }},
                                    {.title = QStringLiteral("Data E-mail"),
                                     .name = "DATA_ENVIO",
                                     .field = [](const R& r) -> QVariant { return r.DATA_ENVIO; },
                                     .alignment = centre},
                                    {.title = QStringLiteral("Transportadora"),
                                     .name = "Transportadora",
                                     .field = [](const R& r) -> QVariant { return r.Transportadora(); }}},
                                   this);
    m_model->setAlternateRows(true);
    dbgBuscaPedido = new QTableView(this);
    dbgBuscaPedido->setObjectName("dbgBuscaPedido");
    dbgBuscaPedido->setModel(m_model);
    setUpGrid(dbgBuscaPedido);
    // Each column is as wide as its title plus 16 pixels, and never narrower than 80. For example,
    // a title that measures 120 pixels gives a width of 136.
    const QFontMetrics titles(dbgBuscaPedido->horizontalHeader()->font());
    for (int c = 0; c < m_model->columnCount(); ++c)
        dbgBuscaPedido->setColumnWidth(c,
                                       qMax(80, titles.horizontalAdvance(m_model->columns()[c].title) + 16));
    // The three long text columns then get fixed widths that replace the title-based ones.
    dbgBuscaPedido->setColumnWidth(m_model->columnOf(QStringLiteral("Cliente")), 260);
    dbgBuscaPedido->setColumnWidth(m_model->columnOf(QStringLiteral("EMAIL_ENVIADO")), 180);
    dbgBuscaPedido->setColumnWidth(m_model->columnOf(QStringLiteral("Transportadora")), 220);
    // Buttons and total follow both the current row and every replacement of the rows.
    connect(dbgBuscaPedido->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmConsultaPedidos::updateState);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmConsultaPedidos::updateState);
}

void TfrmConsultaPedidos::showEvent(QShowEvent* event)
{
    OrderListWindow::showEvent(event);
    // Focus moves to the status combo only when no list is showing, so reshowing a window with
    // results does not pull focus away from the grid.
    if (!m_listOpen)
        cbStatus->setFocus();
}

int TfrmConsultaPedidos::RowCount() const
{
    return m_model->rowCount();
}

const queries::LocalOrderRow& TfrmConsultaPedidos::Row(int row) const
{
    return m_model->row(row);
}

// Returns null when there is no current index (row -1) or when the index lies beyond the model's
// rows.
const queries::LocalOrderRow* TfrmConsultaPedidos::current() const
{
    const int row = dbgBuscaPedido->currentIndex().row();
    return row >= 0 && row < m_model->rowCount() ? &m_model->row(row) : nullptr;
}

qint64 TfrmConsultaPedidos::CurrentOrder() const
{
    const queries::LocalOrderRow* row = current();
    return row ? row->IDPEDIDO : 0;
}

// Makes the first row with that id current. When no row has the id, the current index stays as it
// was; after refresh() that is row 0, which search() selected.
void TfrmConsultaPedidos::SelectOrder(qint64 orderId)
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->row(i).IDPEDIDO == orderId) {
            dbgBuscaPedido->setCurrentIndex(m_model->index(i, 0));
            return;
        }
}

// The model is reset only when it has rows. updateState() is called directly because an empty
// model emits no reset signal here.
void TfrmConsultaPedidos::closeList()
{
    m_listOpen = false;
    if (m_model->rowCount() > 0)
        m_model->setRows({});
    updateState();
}

void TfrmConsultaPedidos::updateState()
{
    // E-mail and view need only some rows, and they act on the current row. Transmit, cancel and
    // delete also need that row to have an open status.
    const bool rows = m_model->rowCount() > 0;
    btEmail->setEnabled(rows);
    btVisualizar->setEnabled(rows);
    const queries::LocalOrderRow* row = current();
    const bool open = row && orders::IsOpenStatus(row->STATUS_PEDIDO);
    for (QPushButton* b : {btTransmitir, btCancelar, btExcluir})
        b->setEnabled(open);
    // The total covers every listed row. For example, rows of 10.50 and 4.50 give 15.00 over 2
    // orders.
    double total = 0;
    for (const queries::LocalOrderRow& r : m_model->rows())
        total += r.VALOR;
    lbTotal->setText(queries::OrdersTotalText(total, m_model->rowCount()));
}

bool TfrmConsultaPedidos::search(bool userSearch)
{
    // All five criteria are read as text from the screen.
    queries::LocalOrderFilter filter;
    filter.status = cbStatus->currentText();
    filter.orderNumber = edNumeroPedido->text();
    filter.customerCode = edCodCliente->text();
    filter.dateStart = meDataInicial->text();
    filter.dateEnd = meDataFinal->text();
    queries::LocalOrderSearch found;
    try {
        found = queries::SearchLocalOrders(m_db, filter);
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na pesquisa dos pedidos: ") + e.message(),
                    DialogButton::Ok, this);
        return false;
    }
    // When acceptDates refuses the invalid date the search found, the grid is not replaced.
    if (!acceptDates(found.invalidDate))
        return false;
    m_model->setRows(std::move(found.rows));
    // Set even when nothing was found, so refresh() keeps searching with these criteria after
    // later actions.
    m_listOpen = true;
    if (m_model->rowCount() > 0) {
        dbgBuscaPedido->setCurrentIndex(m_model->index(0, 0));
        dbgBuscaPedido->setFocus();
    } else if (userSearch) {
        cbStatus->setFocus();
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum pedido encontrado."), DialogButton::Ok,
                    this);
    }
    updateState();
    return true;
}

void TfrmConsultaPedidos::btPesquisarClick()
{
    search(true);
}

// Does nothing until a list has been searched, and after closeList(). If the search fails,
// SelectOrder still runs over the old rows.
void TfrmConsultaPedidos::refresh()
{
    if (!m_listOpen)
        return;
    const qint64 kept = CurrentOrder();
    search(false);
    SelectOrder(kept);
    dbgBuscaPedido->setFocus();
}

bool TfrmConsultaPedidos::heldByEntry(qint64 orderId) const
{
    // Ids of 0 or less are never held, and an empty callback means no entry window holds any
    // order.
    return orderId > 0 && m_services.heldByEntry && m_services.heldByEntry(orderId);
}

bool TfrmConsultaPedidos::mayChange(qint64 orderId)
{
    if (heldByEntry(orderId)) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(kHeldByEntry), DialogButton::Ok, this);
        dbgBuscaPedido->setFocus();
        return false;
    }
    std::optional<orders::Refusal> refused;
    try {
        // A database error becomes an error refusal, so a change is never allowed when the order
        // could not be read.
        refused = orders::CheckOrderOpen(m_db, orderId);
    } catch (const store::DbError& e) {
        refused =
            orders::Refusal{MessageKind::Error, QStringLiteral("Erro na leitura do pedido: ") + e.message()};
    }
    if (refused) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
        // The list is searched again so that an order whose status changed elsewhere shows its new
        // status and loses its change buttons.
        refresh();
        dbgBuscaPedido->setFocus();
        return false;
    }
    return true;
}

// Opening has no open-status check; only the entry window's hold blocks it. The list is searched
// again after the open callback returns.
void TfrmConsultaPedidos::rowActivated()
{
    const qint64 id = CurrentOrder();
    if (id <= 0)
        return;
    if (heldByEntry(id)) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(kHeldByEntry), DialogButton::Ok, this);
        return;
    }
    if (!m_services.open) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    m_services.open(this, id);
    refresh();
}

void TfrmConsultaPedidos::btVisualizarClick()
{
    const qint64 id = CurrentOrder();
    bool hasLines = false;
    try {
        // When there is no current order (id 0), the database is not queried and the order counts
        // as having no lines, so the user gets the no-items message.
        hasLines = id > 0 && queries::OrderHasLines(m_db, id);
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QString::fromUtf8("Erro na visualização do pedido: ") + e.message(),
                    DialogButton::Ok, this);
        return;
    }
    if (!hasLines) {
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum item lançado no pedido."),
                    DialogButton::Ok, this);
        return;
    }
    if (!m_services.document) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // `true` asks for a preview. A false Resultado brings its Mensagem into the error shown.
    const TResultado result = m_services.document(this, id, true);
    if (!result.Resultado)
        ShowMessage(MessageKind::Error,
                    QString::fromUtf8("Erro na visualização do pedido: ") + result.Mensagem, DialogButton::Ok,
                    this);
}

void TfrmConsultaPedidos::btEmailClick()
{
    // Needs only a current row, whatever its status. The row's Mail() goes to the service, and the
    // list is searched again afterwards.
    const queries::LocalOrderRow* found = current();
    if (!found)
        return;
    if (!m_services.email) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    m_services.email(this, found->Mail());
    refresh();
}

void TfrmConsultaPedidos::btTransmitirClick()
{
    const qint64 id = CurrentOrder();
    if (id <= 0 || !mayChange(id))
        return;
    if (!m_services.transmit) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The transmission reprices and totals the order itself before it is sent.
    m_services.transmit(this, id);
    refresh();
}

void TfrmConsultaPedidos::btCancelarClick()
{
    const qint64 id = CurrentOrder();
    if (id <= 0 || !mayChange(id))
        return;
    if (ShowMessage(MessageKind::Confirmation, QStringLiteral("Tem certeza que deseja cancelar o pedido?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // The cancel is stamped with today's date. The main window's open-orders report is told only
    // when no refusal came back, and the list refreshes in both cases.
    if (const std::optional<orders::Refusal> refused = orders::CancelOrder(m_db, id, QDate::currentDate())) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
    } else if (m_services.openOrdersChanged) {
        m_services.openOrdersChanged();
    }
    refresh();
}

void TfrmConsultaPedidos::btExcluirClick()
{
    const qint64 id = CurrentOrder();
    if (id <= 0 || !mayChange(id))
        return;
    if (ShowMessage(MessageKind::Confirmation, QStringLiteral("Tem certeza que deseja excluir o pedido?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // The order's document stays in the PDF folder after the order is gone.
    if (m_services.document)
        m_services.document(this, id, false);
    if (const std::optional<orders::Refusal> refused = orders::DeleteOrder(m_db, id)) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
    } else if (m_services.openOrdersChanged) {
        m_services.openOrdersChanged();
    }
    refresh();
}
