/*
 * The order entry window. The header panel holds the customer, flags, cash payment and
 * installments; the product panel holds the line being typed; below them are the lines grid, the
 * totals and two rows of buttons. Header changes call markEdited, and on a stored open order some
 * also call RecalculaPedido, which saves the header, reprices the lines, totalises the order,
 * reloads the grid and starts the PDF. A product typed goes through ValidaProduto, then
 * CalculaPrecoItem, then gravaLinhaDigitada. m_loading is set while the code changes boxes itself
 * and mutes their handlers. ChooserOpen counts the modal windows opened from here, and grid
 * updates wait until the last one closes.
 */
#include "TfrmCadastroPedidos.h"

#include "DecimalKeyFilter.h"
#include "ImprimePedido.h"
#include "OrderEntryWidgets.h"
#include "OrderHeaderPanel.h"
#include "OrderMail.h"
#include "ProductEntryPanel.h"
#include "TfrmCondicaoPagamento.h"
#include "TfrmPrecoDigitado.h"
#include "TfrmProdutosPedido.h"
#include "catalogue/ItemImport.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/PriceHelpers.h"
#include "common/Rounding.h"
#include "common/ui/CustomerField.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/CustomerPrice.h"
#include "orders/OrderRepricing.h"
#include "orders/OrderStore.h"
#include "orders/OrderTotals.h"
#include "orders/PaymentTerms.h"
#include "orders/PriceCheck.h"
#include "store/RecordLookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using namespace orders;

// Shown whenever an action's service callback in m_services is empty.
const char* const kNotAvailable = "Disponível em uma próxima versão";
const QColor kPromotionColour(255, 140, 0);
const QColor kEditingTint(255, 255, 200);

QString decimal(double value, int decimals)
{
    return FormatNumber(decimals, true, false, value);
}

// Text that cannot be parsed reads as 0; the installments handler relies on this and clamps such a
// count to 1.
double readNumber(const QString& text)
{
    try {
        return ParseNumber(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

using orderwidgets::kDiscountShape;

// The database's order settings with the session's company flags and price-list date.
OrderSettings sessionSettings(store::Database& db)
{
    // The session's values override what the database holds for rounding and these flags; the
    // price-list date is overridden only when the session has one.
    OrderSettings settings = ReadOrderSettings(db);
    const AppContext& app = App();
    settings.roundingDecimals = app.RoundingDecimals;
    settings.descontoPromocao = app.DescontoPromocaoFlag;
    settings.usaAdicionalEstado = app.UsaAdicionalEstadoFlag;
    settings.prazoLivre = app.PrazoLivreFlag;
    settings.validaEntrada = app.ValidaEntradaFlag;
    if (!app.LastUpdate.isEmpty())
        settings.lastUpdate = app.LastUpdate;
    return settings;
}

} // namespace

// The requested order number is only kept here; it is loaded in showEvent on the first show, so
// that any message has a visible window behind it.
TfrmCadastroPedidos::TfrmCadastroPedidos(store::Database& db, OrderWindowServices services, QWidget* parent,
                                         qint64 numeroPedido)
    : QWidget(parent), m_db(db), m_services(std::move(services)),
      m_entry(db, sessionSettings(db), store::ProductFieldSettings::FromApp(App())),
      m_requestedOrder(numeroPedido)
{
    setObjectName("TfrmCadastroPedidos");
    setWindowTitle(QStringLiteral("Pedidos"));

    pnCabecalho = new OrderHeaderPanel(this);
    pnProduto = new ProductEntryPanel(this);
    // A double click on a price opens the price verification.
    for (QLabel* price : {pnProduto->lbBruto, pnProduto->lbLiquido, pnProduto->lbComImposto})
        price->installEventFilter(this);

    buildGrid();
    buildButtons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pnCabecalho);
    layout->addWidget(pnProduto);
    layout->addWidget(dbgItensPedido, 1);
    auto* totals = new QHBoxLayout;
    // Items and weight keep their minimum widths; the two totals share the spare width equally.
    for (QLabel* label : {lbItens, lbPeso, lbTotal, lbTotalImposto})
        totals->addWidget(label, label == lbItens || label == lbPeso ? 0 : 1);
    layout->addLayout(totals);
    auto* buttons = new QGridLayout;
    const QList<QPushButton*> row1{btSalvar, btCancelarAlteracao, btPagamento, btAplicar,
                                   btImp,    btEstruturaKit};
    const QList<QPushButton*> row2{btTransmitir,     btVisualizar, btEmail, btTotalFornecedor,
                                   btCancelarPedido, btExcluir,    btFechar};
    for (int i = 0; i < row1.size(); ++i)
        buttons->addWidget(row1[i], 0, i);
    for (int i = 0; i < row2.size(); ++i)
        buttons->addWidget(row2[i], 1, i);
    layout->addLayout(buttons);
    // Order matters: the handlers need every widget built, the controls are hidden before the
    // first show so layout sizes ignore them, and setEditing(false) sets the first button states.
    connectHeaderChanges();
    setFocusOrder();
    hideUnusedControls();
    setEditing(false);
}

void TfrmCadastroPedidos::hideUnusedControls()
{
    // Hidden before the first show: the window is laid out for what it shows, never wider than
    // the main window's panel because of controls it hides.
    // Hidden in this version: carrier, freight type, billing code and the unused flags.
    for (QWidget* w : std::initializer_list<QWidget*>{
             pnCabecalho->lbFrete, pnCabecalho->cbTipoFrete, pnCabecalho->lbCodFat, pnCabecalho->edCodFat,
             pnCabecalho->cbMiff, pnCabecalho->cbManga, pnCabecalho->cbComplemento, pnCabecalho->cbRetira,
             pnCabecalho->cbPicado})
        w->hide();
    // With a free payment term the installments are typed in the header, so the payment window's
    // button is hidden.
    btPagamento->setVisible(!m_settings.prazoLivre);
    for (QLineEdit* day : pnCabecalho->edParcela) {
        // The day boxes can be typed in only when the payment term is free.
        day->setReadOnly(!m_settings.prazoLivre);
        day->hide(); // the installments of the order show them
    }
    for (QWidget* w : std::initializer_list<QWidget*>{pnProduto->lbAdicionalUF, pnProduto->edAdicionalUF,
                                                      pnCabecalho->cbAdicionalUF})
        w->setVisible(m_settings.usaAdicionalEstado);
    // The freight shows when the order has one; the cash-payment term when "A vista?" is ticked.
    for (QWidget* w : std::initializer_list<QWidget*>{pnCabecalho->cbUsarFrete, pnCabecalho->lbValorFrete,
                                                      pnCabecalho->lbPrazo, pnCabecalho->cbDescontoAvista,
                                                      pnCabecalho->lbPercentualAvista})
        w->hide();
}

void TfrmCadastroPedidos::setFocusOrder()
{
    // Header left to right and top to bottom, then the product area, the lines and the buttons.
    QList<QWidget*> order{
        cliente().codeBox(),          pnCabecalho->cbCotacao,        pnCabecalho->cbAplicarPromocao,
        pnCabecalho->cbAdicionalUF,   pnCabecalho->cbRetira,         pnCabecalho->cbPicado,
        pnCabecalho->cbComplemento,   pnCabecalho->cbMiff,           pnCabecalho->cbManga,
        pnCabecalho->cbAvista,        pnCabecalho->cbDescontoAvista, pnCabecalho->cbUsarFrete,
        pnCabecalho->edPedidoCliente, pnCabecalho->edParcelas};
    for (QLineEdit* day : pnCabecalho->edParcela)
        order << day;
    order << pnCabecalho->edObservacoes << pnProduto->edCodigo << pnProduto->edQuantidade;
    for (QLineEdit* d : pnProduto->edDesconto)
        order << d;
    order << pnProduto->btAdicionar << dbgItensPedido << btSalvar << btCancelarAlteracao << btPagamento
          << btAplicar << btImp << btEstruturaKit << btTransmitir << btVisualizar << btEmail
          << btTotalFornecedor << btCancelarPedido << btExcluir << btFechar;
    // Chains each widget to the next, so Tab follows the list exactly; hidden widgets in it are
    // skipped by Qt.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // F5 in a code box opens its picker; Tab reaches the pickers beside the boxes.
    cliente().attachPicker(pnCabecalho->btInfoCliente);
    AttachPickerButton(pnProduto->edCodigo, pnProduto->btBuscaProduto);
}

TfrmCadastroPedidos::~TfrmCadastroPedidos()
{
    // The children outlive this object's fields: a field losing the focus while they are torn
    // down must not reach the handlers.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

void TfrmCadastroPedidos::buildGrid()
{
    dbgItensPedido = new QTableView(this);
    dbgItensPedido->setObjectName("dbgItensPedido");
    using Row = OrderLineRow;
    auto number = [](int decimals) { return DecimalText(decimals); };
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // The model owns its rows as OrderLineRow values; setRows in CarregaItensPedido replaces them
    // all at once.
    m_lines = new RowTableModel<Row>(
        {{.title = "Código",
          .name = "CODIGOPRODUTO",
          .field = [](const Row& r) -> QVariant { return r.productCode; }},
         {.title = "Cod. Prod. Fornecedor",
          .name = "IDFORNECEDOR",
          .field = [](const Row& r) -> QVariant { return r.supplierCode; }},
         {.title = "Descrição",
          .name = "DESCRICAO",
          .field = [](const Row& r) -> QVariant { return r.description; }},
         {.title = "Prom",
          .name = "CampoPromocao",
          .field = [](const Row& r) -> QVariant { return r.inPromotion ? QStringLiteral("S") : QString(); },
          .colour = [](const Row& r) { return r.inPromotion ? kPromotionColour : QColor(); }},
         {.title = "Quant.",
          .name = "QUANTIDADE",
          .field = [](const Row& r) -> QVariant { return r.quantity; },
          .format = number(2),
          .alignment = right},
         {.title = "Vlr. Unit.",
          .name = "VALORLIQUIDO",
          .field = [](const Row& r) -> QVariant { return r.unitNet; },
          .format = number(4),
          .alignment = right},
         {.title = "",
          .name = "NEGOCIADO",
          .field = [](const Row& r) -> QVariant { return r.negotiated ? QStringLiteral("S") : QString(); },
          .colour = [](const Row& r) { return r.negotiated ? kPromotionColour : QColor(); }},
         {.title = "Vlr. Total",
          .name = "ValorTotal",
          .field = [](const Row& r) -> QVariant { return r.total(); },
          .format = number(2),
          .alignment = right},
         {.title = "Unit.C/Imp.",
          .name = "UnitarioST",
          .field = [](const Row& r) -> QVariant { return r.unitWithTaxes(); },
          .format = number(4),
          .alignment = right},
         {.title = "Total c/Imp.",
          .name = "TotalST",
          .field = [](const Row& r) -> QVariant { return r.totalWithTaxes(); },
          .format = number(2),
          .alignment = right},
         {.title = "Código Cliente",
          .name = "CODPRODCLIN",
          .field = [](const Row& r) -> QVariant { return r.customerProductCode; }},
         {.title = "Fornecedor",
          .name = "FORNECEDOR",
          .field = [](const Row& r) -> QVariant { return r.supplier; }},
         {.title = "Peso Unit.",
          .name = "PESO",
          .field = [](const Row& r) -> QVariant { return r.weight; },
          .format = number(3),
          .alignment = right},
         {.title = "Descontos",
          .name = "Descontos",
          .field = [](const Row& r) -> QVariant { return r.discountSummary(); }}},
        this);
    dbgItensPedido->setModel(m_lines);
    SetUpResultGrid(
        dbgItensPedido,
        {.rowHeight = 20, .singleSelection = true, .alternatingRows = true, .tabLeavesGrid = true});
    // Every column at least as wide as its title.
    for (int column = 0; column < m_lines->columnCount(); ++column)
        dbgItensPedido->setColumnWidth(column,
                                       std::max(dbgItensPedido->columnWidth(column),
                                                dbgItensPedido->horizontalHeader()->sectionSizeHint(column)));
    // The description column is set to a fixed 260 pixels, whatever its title needs.
    dbgItensPedido->setColumnWidth(2, 260);
    // The discounts of a line whole, at their longest.
    const QString longestDiscount = kDiscountShape.longestText();
    // Width of three longest discounts joined with '+': with each text W pixels wide and '+' P
    // pixels wide, the column gets 3W + 2P pixels plus twice (focus-frame margin + 1).
    dbgItensPedido->setColumnWidth(
        13,
        dbgItensPedido->fontMetrics().horizontalAdvance(
            QStringList{longestDiscount, longestDiscount, longestDiscount}.join(u'+')) +
            2 * (dbgItensPedido->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dbgItensPedido) +
                 1));
    // The grid's keys go through eventFilter: Enter edits the current line, Delete removes it,
    // Ctrl+D toggles the maximum discounts and Escape closes.
    dbgItensPedido->installEventFilter(this);
    connect(dbgItensPedido, &QTableView::doubleClicked, this,
            [this](const QModelIndex& i) { EditaItem(i.row()); });
    // A change of current line only updates the buttons; linhaAtualMudou skips even that while a
    // chooser is open.
    connect(dbgItensPedido->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmCadastroPedidos::linhaAtualMudou);

    // Both totals start with their captions alone; refreshTotals fills them only for a stored
    // order with lines.
    lbTotal = new QLabel(TotalCaption(), this);
    lbTotal->setObjectName("lbTotal");
    lbTotalImposto = new QLabel(TotalWithTaxesCaption(), this);
    lbTotalImposto->setObjectName("lbTotalImposto");
    lbItens = new QLabel(this);
    lbItens->setObjectName("lbItens");
    lbPeso = new QLabel(this);
    lbPeso->setObjectName("lbPeso");
    lbItens->setMinimumWidth(200);
    lbPeso->setMinimumWidth(200);
    QFont bold = lbTotal->font();
    bold.setBold(true);
    lbTotal->setFont(bold);
    lbTotalImposto->setFont(bold);
    lbTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbTotalImposto->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A long total takes the room its row has; it never widens the window.
    for (QLabel* total : {lbTotal, lbTotalImposto})
        total->setMinimumWidth(total->minimumSizeHint().width());
}

void TfrmCadastroPedidos::buildButtons()
{
    btCancelarAlteracao = MakeButton(this, QStringLiteral("Ca&ncelar Alteração"), "btCancelarAlteracao");
    btSalvar = MakeButton(this, QStringLiteral("&Salvar Pedido"), "btSalvar");
    btAplicar = MakeButton(this, QStringLiteral("Aplica&r"), "btAplicar");
    btVisualizar = MakeButton(this, QStringLiteral("Visua&lizar Pedido"), "btVisualizar");
    btEmail = MakeButton(this, QStringLiteral("En&viar E-mail"), "btEmail");
    btTotalFornecedor = MakeButton(this, QStringLiteral("T&otal Fornecedor"), "btTotalFornecedor");
    btFechar = MakeButton(this, QStringLiteral("&Fechar"), "btFechar");
    btExcluir = MakeButton(this, QStringLiteral("&Excluir Pedido"), "btExcluir");
    btCancelarPedido = MakeButton(this, QStringLiteral("&Cancelar Pedido"), "btCancelarPedido");
    btTransmitir = MakeButton(this, QStringLiteral("&Transmitir Pedido"), "btTransmitir");
    btPagamento = MakeButton(this, QStringLiteral("&Pagamento"), "btPagamento");
    btImp = MakeButton(this, QStringLiteral("&Imp"), "btImp");
    btEstruturaKit = MakeButton(this, QStringLiteral("Estrutura Kit"), "btEstruturaKit");

    connect(pnProduto->btAdicionar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btAdicionarClick);
    connect(btSalvar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btSalvarClick);
    connect(btCancelarAlteracao, &QPushButton::clicked, this, &TfrmCadastroPedidos::btCancelarAlteracaoClick);
    // Deleting and cancelling share one handler, told apart by its flag.
    connect(btExcluir, &QPushButton::clicked, this, [this] { btExcluirCancelarClick(false); });
    connect(btCancelarPedido, &QPushButton::clicked, this, [this] { btExcluirCancelarClick(true); });
    connect(btAplicar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btAplicarClick);
    connect(btFechar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btFecharClick);
    connect(btPagamento, &QPushButton::clicked, this, &TfrmCadastroPedidos::btPagamentoClick);
    connect(btVisualizar, &QPushButton::clicked, this, &TfrmCadastroPedidos::btVisualizarClick);
    connect(btEmail, &QPushButton::clicked, this, &TfrmCadastroPedidos::btEmailClick);
    connect(btTotalFornecedor, &QPushButton::clicked, this,
            [this] { runService(m_services.supplierTotals, true); });
    connect(btImp, &QPushButton::clicked, this, &TfrmCadastroPedidos::btImpClick);
    connect(btEstruturaKit, &QPushButton::clicked, this, &TfrmCadastroPedidos::btEstruturaKitClick);
    connect(btTransmitir, &QPushButton::clicked, this, [this] {
        // The order is checked in the database before transmitting; a refusal shows its message
        // and may reset the window.
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
        if (!m_services.transmit) {
            ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
            return;
        }
        // A successful transmission clears the window to a new order before closing it.
        if (m_services.transmit(this, m_order.id)) {
            NovoPedido();
            close();
        }
    });
}

void TfrmCadastroPedidos::connectHeaderChanges()
{
    // textEdited fires only for typing, not for setText, so loading a code never marks the order
    // as edited.
    connect(cliente().codeBox(), &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    connect(cliente().codeBox(), &QLineEdit::editingFinished, this, [this] { customerLeft(); });
    // Picked customers come back as numeric codes, and the picker is this window's pickCustomer,
    // which opens the new-customer form for code 0.
    cliente().setPickedAsNumber(true);
    cliente().setPicker([this](QWidget* anchor) { return pickCustomer(anchor); });
    cliente().searchButton()->setToolTip(QStringLiteral("Buscar cliente (F5; código 0: novo cliente)"));
    connect(&cliente(), &CustomerField::picked, this, &TfrmCadastroPedidos::customerPicked);
    connect(pnCabecalho->btInfoCliente, &QPushButton::clicked, this,
            &TfrmCadastroPedidos::btInfoClienteClick);
    connect(pnProduto->btBuscaProduto, &QPushButton::clicked, this, &TfrmCadastroPedidos::runProductSearch);
    // Picking a similar product replaces the typed code and validates it with messages; only an
    // accepted product moves the focus to the quantity.
    connect(pnProduto->cbSimilar, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        pnProduto->edCodigo->setText(pnProduto->cbSimilar->itemText(index));
        if (ValidaProduto(true))
            pnProduto->edQuantidade->setFocus();
    });
    connect(pnCabecalho->cbUsarFrete, &QCheckBox::toggled, this, [this] {
        // Programmatic ticks while loading do not count as edits.
        if (m_loading)
            return;
        markEdited();
        refreshTotals();
    });
    connect(pnCabecalho->edCodFat, &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    connect(pnCabecalho->edObservacoes, &QPlainTextEdit::textChanged, this, [this] {
        // Notes longer than kNotesLength are cut back with the cursor at the end; setPlainText
        // fires this handler once more, but the text then fits, so it only marks the edit.
        if (pnCabecalho->edObservacoes->toPlainText().size() > orders::kNotesLength) {
            QString text = pnCabecalho->edObservacoes->toPlainText().left(orders::kNotesLength);
            pnCabecalho->edObservacoes->setPlainText(text);
            pnCabecalho->edObservacoes->moveCursor(QTextCursor::End);
        }
        markEdited();
    });
    connect(pnCabecalho->edPedidoCliente, &QLineEdit::textEdited, this, &TfrmCadastroPedidos::markEdited);
    for (QCheckBox* box : {pnCabecalho->cbCotacao, pnCabecalho->cbRetira, pnCabecalho->cbPicado,
                           pnCabecalho->cbComplemento, pnCabecalho->cbMiff, pnCabecalho->cbManga})
        connect(box, &QCheckBox::toggled, this, &TfrmCadastroPedidos::markEdited);
    // State addition and promotion change every line's price: a stored open order is repriced, and
    // the product typed is validated again silently so that its shown prices follow.
    for (QCheckBox* box : {pnCabecalho->cbAdicionalUF, pnCabecalho->cbAplicarPromocao})
        connect(box, &QCheckBox::toggled, this, [this] {
            if (m_loading)
                return;
            markEdited();
            if (m_order.isStored() && m_order.isOpen())
                RecalculaPedido(false);
            pnProduto->lbDescricao->clear();
            ValidaProduto(false);
            pnProduto->edCodigo->setFocus();
        });
    connect(pnCabecalho->cbAvista, &QCheckBox::toggled, this, &TfrmCadastroPedidos::cashToggled);
    connect(pnCabecalho->cbDescontoAvista, &QComboBox::currentIndexChanged, this,
            &TfrmCadastroPedidos::cashChoiceApplied);
    connect(pnCabecalho->edParcelas, &QLineEdit::editingFinished, this, [this] {
        // Unreadable text reads as 0, so "", "0" or "abc" all become 1, and any count above
        // kMaxInstallments becomes kMaxInstallments.
        int count = int(readNumber(pnCabecalho->edParcelas->text()));
        count = std::clamp(count, 1, kMaxInstallments);
        pnCabecalho->edParcelas->setText(QString::number(count));
        // Day boxes are shown only for unticked cash and only up to the count, e.g. a count of 3
        // shows boxes 0 to 2.
        for (int i = 0; i < kMaxInstallments; ++i)
            pnCabecalho->edParcela[size_t(i)]->setVisible(!pnCabecalho->cbAvista->isChecked() && i < count);
    });
    connect(pnCabecalho->edParcelas, &QLineEdit::textEdited, this, [this] {
        // Marks the installments as typed by the user; collectHeader passes this flag on when
        // building the payment condition.
        m_installmentsTouched = true;
        markEdited();
    });
    for (QLineEdit* day : pnCabecalho->edParcela)
        connect(day, &QLineEdit::textEdited, this, [this] {
            m_installmentsTouched = true;
            markEdited();
        });

    // These widgets are filtered only so that Page Down does nothing in them.
    for (QWidget* w : std::initializer_list<QWidget*>{pnCabecalho->cbDescontoAvista, pnProduto->cbSimilar,
                                                      pnCabecalho->edObservacoes})
        w->installEventFilter(this);
    // The code, quantity and discount boxes are filtered for Enter, Tab and Ctrl+D.
    pnProduto->edCodigo->installEventFilter(this);
    pnProduto->edQuantidade->installEventFilter(this);
    for (QLineEdit* d : pnProduto->edDesconto)
        d->installEventFilter(this);
    // Leaving the quantity or any discount runs its check; a refused box keeps the focus through
    // boxRefused.
    connect(pnProduto->edQuantidade, &QLineEdit::editingFinished, this, &TfrmCadastroPedidos::quantityLeft);
    for (QLineEdit* d : pnProduto->edDesconto)
        connect(d, &QLineEdit::editingFinished, this, [this, d] { discountLeft(d); });
}

int TfrmCadastroPedidos::LineCount() const
{
    return m_lines->rowCount();
}

void TfrmCadastroPedidos::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading happens on the first show only; later shows keep whatever the window holds.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    if (m_requestedOrder > 0)
        CarregaPedido(m_requestedOrder);
    else
        NovoPedido();
    // A closed order disables the header panel, so the focus goes to the lines instead of the
    // customer code.
    if (pnCabecalho->isEnabled())
        cliente().codeBox()->setFocus();
    else
        dbgItensPedido->setFocus();
}

// ---------------------------------------------------------------- header

void TfrmCadastroPedidos::NovoPedido()
{
    // Kept true while the header is shown, so the boxes set by showHeader do not mark the new
    // order as edited or reprice it.
    m_loading = true;
    m_entry.startNew();
    m_customerName.clear();
    m_installmentsTouched = false;
    showHeader();
    m_loading = false;
    // The lines, the product area and the button states are refreshed after m_loading is cleared,
    // so their handlers run normally.
    CarregaItensPedido();
    LimpaDadosProdutos();
    setEditing(false);
}

void TfrmCadastroPedidos::CarregaPedido(qint64 id)
{
    const std::optional<LoadedOrder> loaded = m_entry.load(id);
    // An order that cannot be loaded leaves the window on a new order after the message.
    if (!loaded) {
        ShowMessage(MessageKind::Error, QStringLiteral("Pedido não localizado."), DialogButton::Ok, this);
        NovoPedido();
        return;
    }
    m_loading = true;
    m_installmentsTouched = false;
    showHeader();
    // Loads the customer's name and state discount without the not-found message, while the
    // handlers are still muted.
    CarregaCliente(false);
    m_loading = false;
    // A held order is shown as it went to the server, and says why it cannot be changed.
    const bool held = loaded->held;
    // Orders that need repricing are repriced on loading; the others only have their lines
    // reloaded.
    if (loaded->reprice)
        RecalculaPedido(true);
    else
        CarregaItensPedido();
    LimpaDadosProdutos();
    setEditing(false);
    // The held-order message comes last, after the window shows the order.
    if (held)
        ShowMessage(MessageKind::Information, QString::fromUtf8(kHeldOrderText), DialogButton::Ok, this);
}

void TfrmCadastroPedidos::showHeader()
{
    const bool stored = m_order.isStored();
    pnCabecalho->lbNumeroPedido->setText(stored ? FormatOrderNumber(m_order.id) : QString());
    // An unsaved order shows today's date as dd/MM/yyyy.
    pnCabecalho->lbDataPedido->setText(stored ? m_order.date
                                              : QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    pnCabecalho->lbStatus->setText(m_order.status);
    // Numeric codes lose leading zeros: "00123" is shown as "123", while "0" and an empty code
    // stay as they are.
    cliente().codeBox()->setText(m_order.customerCode == QLatin1String("0") || m_order.customerCode.isEmpty()
                                     ? m_order.customerCode
                                     : QString::number(m_order.customerCode.toLongLong()));
    // A code that is not a number converts to 0; e.g. "ABC" would be shown as "0", so the stored
    // text is put back.
    if (cliente().codeBox()->text() == QLatin1String("0") && m_order.customerCode != QLatin1String("0"))
        cliente().codeBox()->setText(m_order.customerCode);
    pnCabecalho->showFields(m_order);
    fillCashChoice();
    pnCabecalho->cbAvista->setChecked(m_order.cash);
    // setChecked emits toggled only on a change, so the cash boxes are set explicitly in case the
    // box already had this state.
    cashToggled(m_order.cash);
    if (m_order.cash && m_order.cashDiscountCode)
        pnCabecalho->cbDescontoAvista->setCurrentIndex(
            std::max(0, pnCabecalho->cbDescontoAvista->findData(*m_order.cashDiscountCode)));
    showInstallments(m_order.paymentCondition);
    // The freight tick and value are shown only for an order that already carries freight.
    const bool freight = m_order.freight > 0;
    pnCabecalho->cbUsarFrete->setChecked(freight);
    pnCabecalho->cbUsarFrete->setVisible(freight);
    pnCabecalho->lbValorFrete->setVisible(freight);
    m_entry.setOfferedFreight(m_order.freight);
    pnCabecalho->lbValorFrete->setText(decimal(m_entry.offeredFreight(), 2));
    cliente().showName(m_order.customerCode.isEmpty() ? QString() : m_customerName);
    // Only an open order can be changed: a closed one has both panels disabled.
    pnCabecalho->setEnabled(m_order.isOpen());
    pnProduto->setEnabled(m_order.isOpen());
}

void TfrmCadastroPedidos::showInstallments(const QString& condition)
{
    const InstallmentDays days = SplitPaymentCondition(condition);
    pnCabecalho->edParcelas->setText(QString::number(days.count));
    for (int i = 0; i < kMaxInstallments; ++i) {
        // Boxes beyond the condition's days are cleared; e.g. a condition with two days fills
        // boxes 0 and 1 and clears the rest.
        pnCabecalho->edParcela[size_t(i)]->setText(i < days.days.size() ? days.days[i] : QString());
        pnCabecalho->edParcela[size_t(i)]->setVisible(!pnCabecalho->cbAvista->isChecked() && i < days.count);
    }
}

void TfrmCadastroPedidos::collectHeader()
{
    pnCabecalho->collectFields(m_order);
    // Index 0 is the empty entry, so the order gets a cash-discount code only when cash is ticked
    // and a real option is chosen.
    m_order.cashDiscountCode.reset();
    if (m_order.cash && pnCabecalho->cbDescontoAvista->currentIndex() > 0)
        m_order.cashDiscountCode = pnCabecalho->cbDescontoAvista->currentData().toDouble();
    m_entry.useFreight(pnCabecalho->cbUsarFrete->isChecked());
    QStringList days;
    // Only visible day boxes count, except while the window itself is hidden, when every box
    // reports not visible and all are taken.
    for (QLineEdit* day : pnCabecalho->edParcela)
        if (day->isVisible() || !isVisible())
            days << day->text();
    // The cash choice's text is passed only for a real option; the installments count read from
    // the box is 0 when unreadable.
    m_entry.collectPaymentCondition(
        m_order.cash,
        pnCabecalho->cbDescontoAvista->currentIndex() > 0 ? pnCabecalho->cbDescontoAvista->currentText()
                                                          : QString(),
        days, int(readNumber(pnCabecalho->edParcelas->text())), m_installmentsTouched);
}

CustomerProfile TfrmCadastroPedidos::customer() const
{
    return m_entry.customer();
}

bool TfrmCadastroPedidos::CarregaCliente(bool showMissing)
{
    const QString code = cliente().code();
    const CustomerProfile profile =
        LoadCustomerProfile(m_db, code, m_order.novoCliente, pnCabecalho->cbAdicionalUF->isChecked(),
                            m_settings.representativeState);
    m_customerName = profile.name;
    // The name is blanked for an empty code even when a profile name was found.
    cliente().showName(code.isEmpty() ? QString() : profile.name);
    pnProduto->edAdicionalUF->setText(decimal(profile.stateDiscount, 2));
    // A new-customer code never counts as missing; any other code without a profile returns false,
    // and the message is shown only when asked for.
    if (!IsNewCustomerCode(code) && !profile.found) {
        if (showMissing)
            cliente().tellNotFound();
        return false;
    }
    return true;
}

void TfrmCadastroPedidos::customerLeft(bool dataChanged)
{
    if (m_loading)
        return;
    // The previous code is kept so that the repricing decision can tell a change of customer.
    const QString before = m_order.customerCode;
    m_order.customerCode = cliente().code();
    // An unknown customer stops here, before any repricing.
    if (!CarregaCliente(true))
        return;
    // Another customer, or the new customer's data confirmed again (its state may be another):
    // the state discount and the taxes of the stored lines follow.
    if (m_entry.repricesForCustomer(before, dataChanged))
        RecalculaPedido(true);
    // A product already shown (its description set) gets its price again for the new customer.
    if (!pnProduto->lbDescricao->text().isEmpty())
        CalculaPrecoItem();
}

void TfrmCadastroPedidos::InformaCliente(const QString& code)
{
    // A closed order ignores codes handed in from outside.
    if (!m_order.isOpen())
        return;
    cliente().codeBox()->setText(code.trimmed());
    markEdited();
    customerLeft();
    // edCodFat is hidden by hideUnusedControls, so the focus goes back to the customer code unless
    // it has been shown again.
    if (pnCabecalho->edCodFat->isVisible() && pnCabecalho->edCodFat->isEnabled())
        pnCabecalho->edCodFat->setFocus();
    else
        cliente().codeBox()->setFocus();
}

std::optional<LookupChoice> TfrmCadastroPedidos::pickCustomer(QWidget* anchor)
{
    // The code "0" is the new customer: its form instead of the list.
    if (cliente().code() == QLatin1String("0")) {
        editNewCustomer();
        return std::nullopt;
    }
    TfrmBuscaCadastro picker(store::CustomerRecords(m_db), anchor);
    std::optional<LookupChoice> choice;
    {
        // The chooser counts as open for exactly this scope, so current-row changes wait until it
        // closes.
        const ChooserOpen open(*this);
        choice = picker.Choose();
    }
    // A cancelled choice or a code of 0 or below counts as nothing picked.
    if (!choice || choice->LookupCode <= 0)
        cliente().codeBox()->setFocus(); // nothing picked: back to the code as it was
    return choice;
}

void TfrmCadastroPedidos::customerPicked()
{
    markEdited();
    customerLeft();
    cliente().codeBox()->setFocus();
}

void TfrmCadastroPedidos::editNewCustomer()
{
    if (!m_services.newCustomer) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The form edits a copy; the order's new-customer data changes only when the form reports a
    // change.
    TDadosNovoCliente dados = m_order.novoCliente;
    {
        const ChooserOpen open(*this);
        m_services.newCustomer(this, dados);
    }
    if (dados.Alterou) {
        m_order.novoCliente = dados;
        cliente().showName(dados.RazaoSocial);
        markEdited();
        // Passing true makes customerLeft treat the confirmed data as changed, so the lines can be
        // repriced for the new customer's state.
        customerLeft(true);
    }
    cliente().codeBox()->setFocus();
}

CustomerField& TfrmCadastroPedidos::cliente() const
{
    return *pnCabecalho->cliente;
}

void TfrmCadastroPedidos::fillCashChoice()
{
    // The previous m_loading is restored afterwards, so a call made while loading leaves it set.
    const bool loading = m_loading;
    m_loading = true;
    pnCabecalho->cbDescontoAvista->clear();
    // Index 0 is always the empty entry, with no data; real options start at index 1.
    pnCabecalho->cbDescontoAvista->addItem(QString(), QVariant());
    for (const CashOption& option : m_entry.cashOptions()) {
        // Each option stores its code as a double in the item data and its percent in the role
        // after UserRole, which cashChoiceApplied and cashOptions read back.
        pnCabecalho->cbDescontoAvista->addItem(option.prazo, double(option.codigo));
        pnCabecalho->cbDescontoAvista->setItemData(pnCabecalho->cbDescontoAvista->count() - 1,
                                                   option.desconto, Qt::UserRole + 1);
    }
    pnCabecalho->cbDescontoAvista->setCurrentIndex(0);
    pnCabecalho->lbPercentualAvista->setText(QStringLiteral("0,00%"));
    m_loading = loading;
}

void TfrmCadastroPedidos::cashToggled(bool checked)
{
    for (QWidget* w : std::initializer_list<QWidget*>{pnCabecalho->lbPrazo, pnCabecalho->cbDescontoAvista,
                                                      pnCabecalho->lbPercentualAvista})
        w->setVisible(checked);
    // Cash payment means one installment: the count is set to 1 and locked, and the day boxes are
    // hidden.
    if (checked) {
        pnCabecalho->edParcelas->setText(QStringLiteral("1"));
        pnCabecalho->edParcelas->setReadOnly(true);
        for (QLineEdit* day : pnCabecalho->edParcela)
            day->hide();
        // When the user ticks the box, the payment term is dropped from the order.
        if (!m_loading)
            m_entry.dropPaymentTerm();
    } else {
        // When the user unticks it, the choice goes back to the empty entry; this emits
        // currentIndexChanged, so cashChoiceApplied runs with index 0.
        if (!m_loading)
            pnCabecalho->cbDescontoAvista->setCurrentIndex(0);
        pnCabecalho->edParcelas->setReadOnly(!App().PrazoLivreFlag);
        // The day boxes come back from the order's stored payment condition.
        showInstallments(m_order.paymentCondition);
    }
    if (m_loading)
        return;
    markEdited();
    m_installmentsTouched = true;
    // Only unticking reprices: a stored open order is priced again without the cash discount, and
    // the open-orders listeners are told.
    if (!checked && m_order.isStored() && m_order.isOpen()) {
        RecalculaPedido(true);
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
    }
    CalculaPrecoItem();
    updateButtons();
}

void TfrmCadastroPedidos::markEdited()
{
    // Edits during loading, and edits to a closed order, are ignored.
    if (m_loading || !m_order.isOpen())
        return;
    setEditing(true);
}

void TfrmCadastroPedidos::setEditing(bool editing)
{
    m_editing = editing;
    // Also kept as the widget property "PedidoEmDigitacao", which other code can read.
    setProperty("PedidoEmDigitacao", editing);
    updateButtons();
}

void TfrmCadastroPedidos::updateButtons()
{
    // Which buttons may be used follows from the order, the editing flag, whether the grid has
    // lines and whether cash is ticked.
    const EntryActions actions =
        AvailableActions(m_order, m_editing, m_lines->rowCount() > 0, pnCabecalho->cbAvista->isChecked());
    btCancelarAlteracao->setEnabled(actions.cancelChanges);
    btSalvar->setEnabled(actions.save);
    btAplicar->setEnabled(actions.apply);
    for (QPushButton* b : {btVisualizar, btEmail, btTotalFornecedor})
        b->setEnabled(actions.print);
    btFechar->setEnabled(actions.close);
    for (QPushButton* b : {btExcluir, btCancelarPedido, btTransmitir})
        b->setEnabled(actions.finish);
    btPagamento->setEnabled(actions.payment);
    btImp->setEnabled(actions.import);
    // The kit button needs either a selected line or a typed code.
    btEstruturaKit->setEnabled(dbgItensPedido->currentIndex().isValid() ||
                               !pnProduto->edCodigo->text().trimmed().isEmpty());
}

// Always returns false, so callers can write `return refusal(...)` when a step is refused.
bool TfrmCadastroPedidos::refusal(const Refusal& r)
{
    ShowMessage(r.kind, r.message, DialogButton::Ok, this);
    // When the order is gone from the database, the window is reset to a new order and no field
    // takes the focus.
    if (r.orderGone) {
        NovoPedido();
        return false;
    }
    switch (r.field) {
    case OrderField::Customer:
        cliente().codeBox()->setFocus();
        break;
    case OrderField::BillingCode:
        // The billing code takes the focus only when visible.
        if (pnCabecalho->edCodFat->isVisible())
            pnCabecalho->edCodFat->setFocus();
        break;
    case OrderField::CashDiscount:
        pnCabecalho->cbDescontoAvista->setFocus();
        break;
    case OrderField::ProductCode:
        pnProduto->edCodigo->setFocus();
        break;
    case OrderField::Quantity:
        pnProduto->edQuantidade->setFocus();
        break;
    default:
        break;
    }
    return false;
}

bool TfrmCadastroPedidos::GravaPedido()
{
    // Saving from the Save button requires a cash option when cash is ticked; RecalculaPedido
    // saves with MayBeEmpty instead.
    return gravaCabecalho(CashChoice::Required);
}

bool TfrmCadastroPedidos::gravaCabecalho(CashChoice cash)
{
    // The boxes are copied into m_order first, so SaveOrder sees the header as shown.
    collectHeader();
    if (auto refused = SaveOrder(m_db, m_order, m_settings, QDate::currentDate(), cash))
        return refusal(*refused);
    // After the save, the header shows the number, date and status the order now has.
    pnCabecalho->lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
    pnCabecalho->lbDataPedido->setText(m_order.date);
    pnCabecalho->lbStatus->setText(m_order.status);
    CarregaItensPedido();
    return true;
}

void TfrmCadastroPedidos::CarregaItensPedido()
{
    // The current line's product code is read before the rows are replaced, so the selection can
    // follow it.
    const QString current = dbgItensPedido->currentIndex().isValid()
                                ? m_lines->row(dbgItensPedido->currentIndex().row()).productCode
                                : QString();
    m_lines->setRows(m_entry.lines(customer()));
    // If several lines have that product code, the last of them ends up current.
    for (int i = 0; i < m_lines->rowCount(); ++i)
        if (m_lines->row(i).productCode == current)
            dbgItensPedido->setCurrentIndex(m_lines->index(i, 0));
    // A value wider than its column widens the column: values are never cut.
    FitColumnsToContents(dbgItensPedido);
    refreshTotals();
    updateButtons();
}

void TfrmCadastroPedidos::refreshTotals()
{
    // An unsaved order or one without lines shows only the captions, and the item and weight
    // labels are cleared.
    if (!m_order.isStored() || m_lines->rowCount() == 0) {
        lbTotal->setText(TotalCaption());
        lbTotalImposto->setText(TotalWithTaxesCaption());
        lbItens->clear();
        lbPeso->clear();
        return;
    }
    OrderTotals totals = m_entry.lineTotals(customer());
    // Freight enters the totals only when its box is ticked.
    totals.frete = pnCabecalho->cbUsarFrete->isChecked() ? m_entry.offeredFreight() : 0;
    const TotalsLabels labels = FormatTotalsLabels(totals);
    lbTotal->setText(labels.total);
    lbTotalImposto->setText(labels.comImposto);
    lbItens->setText(labels.itens);
    lbPeso->setText(labels.peso);
}

void TfrmCadastroPedidos::TotalizaPedido(bool carregandoDados)
{
    // The lines first (VALOR), then the freight from that value, then the labels with that freight.
    const TotalsRun run = m_entry.totalise(pnCabecalho->cbUsarFrete->isChecked());
    if (run.ran)
        showFreight(run.freight);
    if (!run.error.isEmpty())
        ShowMessage(MessageKind::Error, run.error, DialogButton::Ok, this);
    refreshTotals();
    // When the totals call for the installments to be chosen again, the day boxes are emptied
    // while the handlers are muted, and the order counts them as set by the user.
    if (m_entry.installmentsChosenAgain(carregandoDados)) {
        const bool loading = m_loading;
        m_loading = true;
        showInstallments(QString());
        m_installmentsTouched = true;
        m_loading = loading;
    }
}

void TfrmCadastroPedidos::showFreight(const FreightDecision& freight)
{
    const bool loading = m_loading;
    m_loading = true;
    // The freight type is always shown as decided, never chosen here.
    pnCabecalho->cbTipoFrete->setEnabled(false);
    // Without a freight rule the value is zeroed and both the value and its tick box are hidden
    // and disabled.
    if (!freight.hasRule) {
        pnCabecalho->lbValorFrete->setText(decimal(0, 2));
        pnCabecalho->lbValorFrete->hide();
        pnCabecalho->cbUsarFrete->hide();
        pnCabecalho->cbUsarFrete->setEnabled(false);
    } else {
        pnCabecalho->cbTipoFrete->setCurrentText(freight.tipoFrete);
        pnCabecalho->lbValorFrete->setText(decimal(m_entry.offeredFreight(), 2));
        // With a rule, the freight can be ticked only when it charges something above zero.
        const bool charged = freight.freight > 0;
        pnCabecalho->lbValorFrete->setVisible(charged);
        pnCabecalho->cbUsarFrete->setVisible(charged);
        pnCabecalho->cbUsarFrete->setEnabled(charged);
    }
    m_loading = loading;
}

void TfrmCadastroPedidos::startPdf()
{
    // Only stored orders have a PDF; parenting the returned object to this window makes the window
    // delete it on close.
    if (m_order.isStored())
        GeraPDFPedido(m_db, m_order.id)->setParent(this);
}

void TfrmCadastroPedidos::RecalculaPedido(bool carregandoDados, std::optional<SevenDiscounts> descontoPadrao)
{
    // A closed order is never repriced or totalised.
    if (!m_order.isOpen())
        return;
    if (m_order.isStored()) {
        // Priced as the header stands, also with "A vista?" ticked and its choice emptied.
        if (!gravaCabecalho(CashChoice::MayBeEmpty)) {
            ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar os dados do pedido."),
                        DialogButton::Ok, this);
            return;
        }
        // The panels are disabled for the length of the repricing, one progress step per line.
        showUpdatingPanel(m_lines->rowCount());
        const RepricingResult result = m_entry.reprice(
            descontoPadrao, pnCabecalho->cbUsarFrete->isChecked(), [this](int done, int total) {
                pbAtualizando->setRange(0, total);
                pbAtualizando->setValue(done);
                pbAtualizando->repaint(); // only the gauge: nothing else may run inside the repricing
            });
        hideUpdatingPanel();
        if (!result.ok)
            ShowMessage(MessageKind::Error, result.error, DialogButton::Ok, this);
    }
    // An unsaved order skips the repricing and is only totalised and reloaded.
    TotalizaPedido(carregandoDados);
    CarregaItensPedido();
    startPdf();
}

void TfrmCadastroPedidos::showUpdatingPanel(int maximum)
{
    // Created on first use and reused afterwards.
    if (!pnAtualizando) {
        pnAtualizando = new QWidget(this);
        pnAtualizando->setObjectName("pnAtualizando");
        pnAtualizando->setAutoFillBackground(true);
        pnAtualizando->setStyleSheet(
            "#pnAtualizando { background: rgb(255,255,221); border: 1px solid gray; }");
        auto* row = new QHBoxLayout(pnAtualizando);
        row->addWidget(new QLabel(QStringLiteral("Atualizando Pedido:"), pnAtualizando));
        pbAtualizando = new QProgressBar(pnAtualizando);
        pbAtualizando->setObjectName("pbAtualizando");
        row->addWidget(pbAtualizando, 1);
        pnAtualizando->resize(420, 44);
    }
    // Centred in the window: a 1000 × 600 window puts the 420 × 44 panel at (290, 278).
    pnAtualizando->move((width() - pnAtualizando->width()) / 2, (height() - pnAtualizando->height()) / 2);
    // A negative maximum becomes 0.
    pbAtualizando->setRange(0, std::max(0, maximum));
    pbAtualizando->setValue(0);
    pnAtualizando->show();
    pnAtualizando->raise();
    pnCabecalho->setEnabled(false);
    pnProduto->setEnabled(false);
}

void TfrmCadastroPedidos::hideUpdatingPanel()
{
    pnAtualizando->hide();
    // Each panel is enabled again only if the order is still open.
    pnCabecalho->setEnabled(m_order.isOpen());
    pnProduto->setEnabled(m_order.isOpen());
}

void TfrmCadastroPedidos::cashChoiceApplied(int index)
{
    // The entry's percent is the order's cash discount; the empty entry is none.
    const double percent =
        index > 0 ? pnCabecalho->cbDescontoAvista->itemData(index, Qt::UserRole + 1).toDouble() : 0;
    // The label follows the choice even while loading; the rest of the handler runs only for the
    // user's choice.
    pnCabecalho->lbPercentualAvista->setText(decimal(percent, 2) + '%');
    if (m_loading)
        return;
    markEdited();
    // A stored open order is repriced with the new cash discount and the open-orders listeners are
    // told; an unsaved one only updates the product shown.
    if (m_order.isStored() && m_order.isOpen()) {
        RecalculaPedido(false);
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
    }
    CalculaPrecoItem();
}

void TfrmCadastroPedidos::VerificaDescontoAvista()
{
    // The cash options follow the order's value; a chosen one whose minimum is no longer reached
    // is dropped, and the empty entry left is applied as if chosen.
    const qint64 chosen = pnCabecalho->cbDescontoAvista->currentIndex() > 0
                              ? qint64(pnCabecalho->cbDescontoAvista->currentData().toDouble())
                              : 0;
    fillCashChoice();
    if (!pnCabecalho->cbAvista->isChecked() || chosen == 0)
        return;
    const int index = pnCabecalho->cbDescontoAvista->findData(double(chosen));
    // The same option found again is chosen while muted, so the order is not repriced for it.
    if (index > 0) {
        const bool loading = m_loading;
        m_loading = true;
        pnCabecalho->cbDescontoAvista->setCurrentIndex(index);
        m_loading = loading;
        return;
    }
    // The chosen option is no longer offered: the empty entry is applied as a user choice, which
    // reprices a stored open order.
    cashChoiceApplied(0);
}

QList<CashOption> TfrmCadastroPedidos::cashOptions() const
{
    QList<CashOption> options;
    // Starts at 1 to skip the empty entry; the options are rebuilt from each item's code, text and
    // percent.
    for (int i = 1; i < pnCabecalho->cbDescontoAvista->count(); ++i) {
        CashOption option;
        option.codigo = qint64(pnCabecalho->cbDescontoAvista->itemData(i).toDouble());
        option.prazo = pnCabecalho->cbDescontoAvista->itemText(i);
        option.desconto = pnCabecalho->cbDescontoAvista->itemData(i, Qt::UserRole + 1).toDouble();
        options << option;
    }
    return options;
}

// ---------------------------------------------------------------- product area

const ColumnValues* TfrmCadastroPedidos::currentProduct() const
{
    return m_entry.product();
}

LinePricingContext TfrmCadastroPedidos::pricingContext() const
{
    // A copy of the order with the header boxes as they stand now, without collecting them into
    // m_order.
    Order header = m_order;
    header.customerCode = cliente().code();
    header.stateAddition = pnCabecalho->cbAdicionalUF->isChecked();
    header.applyPromotion = pnCabecalho->cbAplicarPromocao->isChecked();
    header.cash = pnCabecalho->cbAvista->isChecked();
    header.cashDiscountCode.reset();
    if (header.cash && pnCabecalho->cbDescontoAvista->currentIndex() > 0)
        header.cashDiscountCode = pnCabecalho->cbDescontoAvista->currentData().toDouble();
    header.billingCode = pnCabecalho->edCodFat->text().trimmed();
    // The customer profile is loaded again for this copy, with its state-addition flag.
    const CustomerProfile profile = LoadCustomerProfile(m_db, header.customerCode, header.novoCliente,
                                                        header.stateAddition, m_settings.representativeState);
    return PricingContextFor(m_db, header, profile, m_settings);
}

SevenDiscounts TfrmCadastroPedidos::typedDiscounts() const
{
    SevenDiscounts d{};
    // Unreadable discount text counts as 0.
    for (int i = 0; i < 7; ++i)
        d[size_t(i)] = readNumber(pnProduto->edDesconto[size_t(i)]->text());
    return d;
}

void TfrmCadastroPedidos::LimpaDadosProdutos()
{
    // Clearing the product also drops any refusal still held, so Add is no longer sent back to a
    // refused box.
    m_refusedBox = nullptr;
    for (QLineEdit* d : pnProduto->edDesconto)
        d->setReadOnly(false);
    pnProduto->lbDescricao->clear();
    // The quantity goes back to 1 only when no code is typed or the code is the selected line's; a
    // typed code keeps its quantity.
    const bool editingSelected =
        dbgItensPedido->currentIndex().isValid() &&
        m_lines->row(dbgItensPedido->currentIndex().row()).productCode == pnProduto->edCodigo->text();
    if (pnProduto->edCodigo->text().isEmpty() || editingSelected)
        pnProduto->edQuantidade->setText(QStringLiteral("1"));
    for (QLabel* l : {pnProduto->lbBruto, pnProduto->lbLiquido, pnProduto->lbComImposto})
        l->setText(QStringLiteral("0,00 "));
    pnProduto->edAdicionalUF->setText(QStringLiteral("0,00"));
    pnProduto->lbEmbalagem->setText(QStringLiteral("1 "));
    pnProduto->lbUnidade->clear();
    pnProduto->lbEstoque->clear();
    // Resets the stock label and the code box to the window's palette, which removes the red stock
    // warning and the editing tint.
    pnProduto->lbEstoque->setPalette(palette());
    // A fresh item number is shown only when no code is typed.
    if (pnProduto->edCodigo->text().isEmpty())
        pnProduto->edItem->setText(QString::number(m_entry.nextItemNumber()));
    pnProduto->edCodigo->setPalette(palette());
    m_entry.clearProduct();
    pnProduto->cbSimilar->clear();
    // With the key cleared, the next fillSimilar always reloads the list.
    m_similarKey.clear();
    pnProduto->showPictures(QString());
}

void TfrmCadastroPedidos::fillSimilar(const ColumnValues& product, const CustomerProfile& profile)
{
    const QString group = product.text("SIMILAR").trimmed();
    const QString code = product.text("CODIGO").trimmed();
    // The list depends on the similar group, the product code and the customer's state; e.g. group
    // "G", code "P" and state "S" make the key "G\nP\nS".
    const QString key = group + QLatin1Char('\n') + code + QLatin1Char('\n') + profile.tax.state;
    if (key == m_similarKey && pnProduto->cbSimilar->count() > 0)
        return;
    m_similarKey = key;
    pnProduto->cbSimilar->clear();
    pnProduto->cbSimilar->addItems(SimilarProductCodes(m_db, group, code));
    pnProduto->cbSimilar->setCurrentIndex(pnProduto->cbSimilar->count() > 0 ? 0 : -1);
}

bool TfrmCadastroPedidos::offerSimilar(const ColumnValues& product, const CustomerProfile& profile)
{
    // A product without stock: its similar products are offered instead.
    if (!m_entry.offersSimilar() || pnProduto->cbSimilar->count() == 0 || m_productSearchOpen ||
        !m_services.similarProducts)
        return false;
    SimilarProductsOffer offer;
    offer.productCode = product.text("CODIGO").trimmed();
    offer.similarGroup = product.text("SIMILAR").trimmed();
    offer.customer = profile;
    offer.pricing = pricingContext();
    offer.maximumDiscounts = m_entry.maximumDiscounts();
    QString chosen;
    {
        const ChooserOpen open(*this);
        chosen = m_services.similarProducts(this, offer).trimmed();
    }
    // An empty answer keeps the original product.
    if (chosen.isEmpty())
        return false;
    // The chosen code is loaded in place of the original product, and its similar list is
    // refreshed.
    m_entry.loadProduct(profile, chosen);
    pnProduto->edCodigo->setText(chosen);
    if (const ColumnValues* replaced = currentProduct())
        fillSimilar(*replaced, profile);
    return true;
}

bool TfrmCadastroPedidos::ValidaProduto(bool mostraMensagem)
{
    const QString typed = pnProduto->edCodigo->text().trimmed();
    // An empty code is rejected without a message.
    if (typed.isEmpty())
        return false;
    // The order takes the customer and state addition from the header before the profile is read,
    // so the product is priced for them.
    m_order.customerCode = cliente().code();
    m_order.stateAddition = pnCabecalho->cbAdicionalUF->isChecked();
    const CustomerProfile profile = customer();
    // Several products match the typed text: the user picks one in a chooser.
    if (m_entry.findProducts(profile, typed, CodeMatch::Contains) == ProductMatch::Several) {
        const ChooserOpen open(*this);
        m_entry.chooseProduct(TfrmProdutosPedido::Escolhe(m_entry.products(), typed, this));
    }
    if (const ColumnValues* found = currentProduct()) {
        fillSimilar(*found, profile);
        offerSimilar(*found, profile);
    }
    // A refused product clears the product area's description and the loaded product, and sends
    // the focus back to the code.
    if (const auto refused = m_entry.productRefusal()) {
        if (mostraMensagem)
            ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
        pnProduto->lbDescricao->clear();
        m_entry.clearProduct();
        pnProduto->edCodigo->setFocus();
        return false;
    }
    const ColumnValues* product = currentProduct();
    if (const auto notice = m_entry.productNotice(); notice && mostraMensagem)
        ShowMessage(MessageKind::Information, *notice, DialogButton::Ok, this);

    const QString code = product->text("CODIGO").trimmed();
    // The product is the selected line's when the codes match and the code box has the editing
    // tint that EditaItem sets; its quantity and discounts are then left for EditaItem to fill.
    const bool selectedLine = dbgItensPedido->currentIndex().isValid() &&
                              m_lines->row(dbgItensPedido->currentIndex().row()).productCode == code &&
                              pnProduto->edCodigo->palette().color(QPalette::Base) == kEditingTint;
    // The typed text is replaced with the product's own code.
    pnProduto->edCodigo->setText(code);
    pnProduto->lbDescricao->setText(product->text("DESCRICAO") + ' ' + product->text("APLICACAO"));
    const LineDefaults defaults =
        m_entry.lineDefaults(m_lines->rows(), pnCabecalho->cbAplicarPromocao->isChecked());
    pnProduto->lbBruto->setText(decimal(CustomerPriceOf(*product).list, 4) + ' ');
    pnProduto->lbBruto->setStyleSheet(defaults.promotionPrice ? QStringLiteral("color: rgb(255,140,0)")
                                                              : QString());
    // For a new line, the quantity, item number and discounts come from the entry's defaults;
    // blocked discounts show "0,00" and cannot be typed in.
    if (!selectedLine) {
        pnProduto->edQuantidade->setText(defaults.oneUnit ? QStringLiteral("1")
                                                          : decimal(defaults.quantity, 2));
        pnProduto->edItem->setText(QString::number(defaults.itemNumber));
        for (int i = 0; i < 7; ++i) {
            QLineEdit* field = pnProduto->edDesconto[size_t(i)];
            field->setText(defaults.discountsBlocked ? QStringLiteral("0,00")
                                                     : decimal(defaults.discounts[size_t(i)], 4));
            field->setReadOnly(defaults.discountsBlocked);
        }
    }
    pnProduto->lbEmbalagem->setText(decimal(product->number("EMBALAGEM"), 2) + ' ');
    pnProduto->lbUnidade->setText(product->text("UNIDADE"));
    pnProduto->lbEstoque->setText(product->text("InfEstoque"));
    QPalette stock = palette();
    // A stock warning paints the stock label white on red.
    if (m_entry.stockWarning()) {
        stock.setColor(QPalette::Window, Qt::red);
        stock.setColor(QPalette::WindowText, Qt::white);
    }
    pnProduto->lbEstoque->setPalette(stock);
    // The pictures are reloaded only when the product's IMAGEM differs from the one shown or
    // nothing is shown.
    if (product->text("IMAGEM").trimmed() != pnProduto->shownImage() || !pnProduto->hasPictures())
        pnProduto->showPictures(product->text("IMAGEM").trimmed());
    CalculaPrecoItem();
    pnProduto->edQuantidade->selectAll();
    updateButtons();
    return true;
}

void TfrmCadastroPedidos::CalculaPrecoItem()
{
    const ColumnValues* product = currentProduct();
    // With no product loaded, the shown prices are left as they are.
    if (!product)
        return;
    const LinePricingContext ctx = pricingContext();
    pnProduto->edAdicionalUF->setText(decimal(m_entry.lineStateDiscount(cliente().codeBox()->text()), 2));
    // The price is computed for the quantity and discounts as typed; unreadable text counts as 0.
    m_priced = PriceLine(*product, ctx, readNumber(pnProduto->edQuantidade->text()),
                         LineDiscounts::Same(typedDiscounts()));
    pnProduto->lbLiquido->setText(decimal(m_priced.netWithSurcharge, 4) + ' ');
    // With a net value of 0 or less, the with-taxes price shows "0,00".
    pnProduto->lbComImposto->setText(m_priced.result.VlrLiq > 0 ? decimal(m_priced.netWithTaxes, 4) + ' '
                                                                : QStringLiteral("0,00"));
}

void TfrmCadastroPedidos::quantityLeft()
{
    // Ignored while a refusal or notice is up, since the focus changes it causes would check the
    // box again.
    if (m_boxRefusing)
        return;
    if (m_refusedBox == pnProduto->edQuantidade)
        m_refusedBox = nullptr;
    const double typed = readNumber(pnProduto->edQuantidade->text());
    const QuantityCheck check = m_entry.checkQuantity(typed);
    if (check.refusal) {
        boxRefused(pnProduto->edQuantidade, check.refusal->message);
        return;
    }
    // A quantity fitted to the packaging replaces the typed one; its notice is shown with the
    // checks muted.
    if (check.packaged) {
        pnProduto->edQuantidade->setText(decimal(check.quantity, 2));
        const QScopedValueRollback talking(m_boxRefusing, true);
        if (!check.notice.isEmpty())
            ShowMessage(MessageKind::Information, check.notice, DialogButton::Ok, this);
    }
    // The billing code is checked after the quantity; a refusal is shown and the price is not
    // recomputed.
    if (const auto refused = CheckBillingCode(pnCabecalho->edCodFat->text())) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
        return;
    }
    CalculaPrecoItem();
}

bool TfrmCadastroPedidos::discountLeft(QLineEdit* field)
{
    if (m_boxRefusing)
        return false;
    if (m_refusedBox == field)
        m_refusedBox = nullptr;
    // The text is checked first; the maximum discounts are checked only when a product is loaded
    // and a code is typed.
    const DiscountText typed = CheckDiscountText(field->text());
    if (typed.refusal) {
        boxRefused(field, typed.refusal->message);
        return false;
    }
    field->setText(typed.text);
    if (!currentProduct() || pnProduto->edCodigo->text().trimmed().isEmpty())
        return true;
    if (const auto refused = m_entry.checkDiscounts(typedDiscounts())) {
        // A discount above the maximum is reset to "0,00", so the box no longer holds the line.
        boxRefused(field, refused->message, QStringLiteral("0,00"));
        return false;
    }
    CalculaPrecoItem();
    return true;
}

void TfrmCadastroPedidos::boxRefused(QLineEdit* box, const QString& message, const QString& replacement)
{
    // While the message is up the focus leaves the window and comes back: the other boxes are
    // not checked meanwhile (their check would judge this box's refused text once more).
    const QScopedValueRollback refusing(m_boxRefusing, true);
    ShowMessage(MessageKind::Error, message, DialogButton::Ok, this);
    if (!replacement.isNull())
        box->setText(replacement);
    box->setFocus();
    box->selectAll();
    // A box set back to a value it takes may be saved as it is now; one that keeps its refused
    // text holds the line until it is checked again.
    m_refusedBox = replacement.isNull() ? box : nullptr;
}

// focus is false when a line is added from outside the window (AdicionaProduto); the messages then
// do not move the focus.
bool TfrmCadastroPedidos::GravaItemPedido(bool focus)
{
    const ColumnValues* product = currentProduct();
    // A typed code that was never validated is validated here, with its messages.
    if (!product && !pnProduto->edCodigo->text().trimmed().isEmpty() && ValidaProduto(true))
        product = currentProduct();
    // An empty description means the product was not accepted.
    if (!product || pnProduto->lbDescricao->text().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Código de produto inválido."), DialogButton::Ok,
                    this);
        if (focus)
            pnProduto->edCodigo->setFocus();
        return false;
    }
    LineRequest request;
    request.quantity = readNumber(pnProduto->edQuantidade->text());
    request.discounts = typedDiscounts();
    const LinePricingContext ctx = pricingContext();
    const LineSaveResult saved = m_entry.saveLine(ctx, request, QDate::currentDate());
    if (saved.refusal) {
        // From outside, a refusal with the order still there is only shown; otherwise refusal()
        // moves the focus or resets the window.
        if (!focus && !saved.refusal->orderGone) {
            ShowMessage(saved.refusal->kind, saved.refusal->message, DialogButton::Ok, this);
            return false;
        }
        return refusal(*saved.refusal);
    }
    // The first line saves the order, so the header now shows its number, date and status.
    pnCabecalho->lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
    pnCabecalho->lbDataPedido->setText(m_order.date);
    pnCabecalho->lbStatus->setText(m_order.status);
    TotalizaPedido(false);
    CarregaItensPedido();
    pnProduto->edCodigo->clear();
    // Ready for the next product: no code and a quantity of 1.
    pnProduto->edQuantidade->setText(QStringLiteral("1"));
    return true;
}

void TfrmCadastroPedidos::btAdicionarClick()
{
    // A box refused on the way to the button keeps the focus; its refusal was said once.
    if (m_refusedBox) {
        m_refusedBox->setFocus();
        return;
    }
    if (gravaLinhaDigitada(true))
        pnProduto->edCodigo->setFocus();
}

bool TfrmCadastroPedidos::gravaLinhaDigitada(bool focus)
{
    // A stored order is checked in the database before the line is saved.
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            return refusal(*refused);
    // Adding a line drops the payment term.
    m_entry.dropPaymentTerm();
    // The header is checked before the line; each refusal is followed by what could not be saved.
    if (!ValidaDadosPedido()) {
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o pedido."), DialogButton::Ok,
                    this);
        return false;
    }
    const qint64 before = m_order.id;
    if (!GravaItemPedido(focus)) {
        // An order that had a number and is no longer stored was reset by a refusal; that case
        // only resets, without the second message.
        const bool orderGone = before > 0 && !m_order.isStored();
        if (!orderGone)
            ShowMessage(MessageKind::Error,
                        focus ? QStringLiteral("Não foi possível gravar o item do pedido.")
                              : QStringLiteral("Não foi possível gravar o item no pedido."),
                        DialogButton::Ok, this);
        return false;
    }
    setEditing(true);
    LimpaDadosProdutos();
    // The promotion colour is cleared from the price labels.
    for (QLabel* price : {pnProduto->lbBruto, pnProduto->lbLiquido, pnProduto->lbComImposto})
        price->setStyleSheet(QString());
    // The new order value may change which cash options apply.
    VerificaDescontoAvista();
    startPdf();
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    return true;
}

void TfrmCadastroPedidos::EditaItem(int row)
{
    // Out-of-range rows and closed orders are ignored.
    if (row < 0 || row >= m_lines->rowCount() || !m_order.isOpen())
        return;
    const OrderLineRow& line = m_lines->row(row);
    pnProduto->edCodigo->setText(line.productCode);
    QPalette tinted = pnProduto->edCodigo->palette();
    tinted.setColor(QPalette::Base, kEditingTint);
    // The tint tells ValidaProduto that this code is the selected line being edited, so it keeps
    // the line's values.
    pnProduto->edCodigo->setPalette(tinted);
    if (!ValidaProduto(true))
        return;
    // The line's own quantity, item number and discounts replace what validation set.
    pnProduto->edQuantidade->setText(decimal(line.quantity, 2));
    pnProduto->edItem->setText(QString::number(line.itemNumber));
    for (int i = 0; i < 7; ++i)
        pnProduto->edDesconto[size_t(i)]->setText(decimal(line.discounts[size_t(i)], 4));
    CalculaPrecoItem();
    pnProduto->edQuantidade->setFocus();
    pnProduto->edQuantidade->selectAll();
}

void TfrmCadastroPedidos::deleteSelectedLine()
{
    const QModelIndex current = dbgItensPedido->currentIndex();
    if (!current.isValid() || !m_order.isOpen())
        return;
    const OrderLineRow line = m_lines->row(current.row());
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja excluir o produto ") + line.productCode +
                        QStringLiteral(" do pedido? "),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    ExcluiLinha(line.id);
}

void TfrmCadastroPedidos::AtivaDesativaDescontoMaximo()
{
    // Ctrl+D in the grid or the code box toggles the maximum discounts; the label shows when they
    // are on.
    m_entry.toggleMaximumDiscounts();
    pnProduto->lbDescontoMaximo->setText(m_entry.maximumDiscounts() ? QStringLiteral("Desconto Máximo")
                                                                    : QString());
}

// ---------------------------------------------------------------- buttons

void TfrmCadastroPedidos::btSalvarClick()
{
    const qint64 before = m_order.id;
    const bool saved = GravaPedido();
    // Read right after the save: a refusal that found the order gone has already reset it to a new
    // one.
    const bool orderGone = before > 0 && !m_order.isStored(); // refused and reset to a new order
    if (saved) {
        setEditing(false);
        startPdf();
        if (m_services.openOrdersChanged)
            m_services.openOrdersChanged();
        // A saved order goes straight on to the payment window.
        btPagamentoClick();
    } else if (!orderGone) {
        // After the reason, what could not be saved; an order taken away meanwhile only resets.
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o pedido."), DialogButton::Ok,
                    this);
    }
    dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::btCancelarAlteracaoClick()
{
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja desistir das alterações realizadas?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // Giving up reloads a stored order from the database, or starts a new order when nothing was
    // saved.
    if (m_order.isStored())
        CarregaPedido(m_order.id);
    else
        NovoPedido();
    setEditing(false);
}

void TfrmCadastroPedidos::btExcluirCancelarClick(bool cancel)
{
    if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
        refusal(*refused);
        return;
    }
    const QString question = cancel ? QStringLiteral("Tem certeza que deseja cancelar o pedido selecionado?")
                                    : QStringLiteral("Tem certeza que deseja excluir o pedido selecionado?");
    if (ShowMessage(MessageKind::Confirmation, question, DialogButton::Yes | DialogButton::No, this) !=
        DialogButton::Yes)
        return;
    // A deleted order leaves its last document in the PDF folder.
    if (!cancel)
        ImprimePedido(m_db, m_order.id, false);
    // Cancelling records today's date; deleting removes the order.
    const auto refused =
        cancel ? CancelOrder(m_db, m_order.id, QDate::currentDate()) : DeleteOrder(m_db, m_order.id);
    if (refused) {
        refusal(*refused);
        return;
    }
    NovoPedido();
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    // Called only after the order was cancelled or deleted and the window reset.
    pedidoEncerrado();
}

void TfrmCadastroPedidos::btAplicarClick()
{
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja aplicar os descontos em todos os produtos?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // Confirmed first; nothing is done for an unsaved or closed order.
    if (!m_order.isStored() || !m_order.isOpen())
        return;
    btAplicar->setEnabled(false);
    markEdited();
    // The typed discounts become every line's discounts in the repricing.
    RecalculaPedido(false, typedDiscounts());
    // Runs the cash handling again so the cash boxes and prices follow the repriced order.
    cashToggled(pnCabecalho->cbAvista->isChecked());
    updateButtons();
}

void TfrmCadastroPedidos::btFecharClick()
{
    // Closing is refused while there are changes that need saving or giving up.
    if (!AvailableActions(m_order, m_editing, m_lines->rowCount() > 0, pnCabecalho->cbAvista->isChecked())
             .closeAsIs) {
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Necessário gravar ou desistir das alterações efetuadas."),
                    DialogButton::Ok, this);
        return;
    }
    setEditing(false);
    close();
}

bool TfrmCadastroPedidos::ValidaDadosPedido()
{
    // The header boxes are copied into m_order before the order's state and header are checked.
    collectHeader();
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            return refusal(*refused);
    if (auto refused = ValidateHeader(m_order, customer()))
        return refusal(*refused);
    return true;
}

CustomerProfile TfrmCadastroPedidos::PerfilCliente() const
{
    // A fresh profile from the customer code box and the state-addition tick, not the entry's
    // cached one.
    return LoadCustomerProfile(m_db, cliente().code(), m_order.novoCliente,
                               pnCabecalho->cbAdicionalUF->isChecked(), m_settings.representativeState);
}

const std::vector<OrderLineRow>& TfrmCadastroPedidos::Linhas() const
{
    return m_lines->rows();
}

bool TfrmCadastroPedidos::AdicionaProduto(const QString& codigo, double quantidade,
                                          const SevenDiscounts& descontos)
{
    // A quantity the box cannot hold is refused as the line would refuse it.
    if (const auto refused = CheckLineQuantity(quantidade)) {
        ShowMessage(refused->kind, refused->message, DialogButton::Ok, this);
        ShowMessage(MessageKind::Error, QStringLiteral("Não foi possível gravar o item no pedido."),
                    DialogButton::Ok, this);
        return false;
    }
    // The product goes through the boxes, as if typed.
    LimpaDadosProdutos();
    pnProduto->edCodigo->setText(codigo);
    if (!ValidaProduto(true))
        return false;
    pnProduto->edQuantidade->setText(decimal(quantidade, 2));
    for (int i = 0; i < 7; ++i)
        pnProduto->edDesconto[size_t(i)]->setText(decimal(descontos[size_t(i)], 4));
    CalculaPrecoItem();
    return gravaLinhaDigitada(false);
}

bool TfrmCadastroPedidos::ExcluiLinha(qint64 lineId)
{
    // Removing a line drops the payment term, and the header is collected before the line is
    // deleted.
    m_entry.dropPaymentTerm();
    collectHeader();
    if (auto refused = m_entry.deleteLine(lineId, QDate::currentDate()))
        return refusal(*refused);
    TotalizaPedido(false);
    CarregaItensPedido();
    // The lower order value may no longer reach the chosen cash option.
    VerificaDescontoAvista();
    setEditing(true);
    startPdf();
    return true;
}

void TfrmCadastroPedidos::RecebeProduto(const QString& codigo, const QString& cliente)
{
    // An order showing a number already has its customer, so a customer handed in is used only for
    // an unnumbered order.
    const bool numbered = !pnCabecalho->lbNumeroPedido->text().trimmed().isEmpty();
    // The customer first, so that the product is read with the customer's prices.
    if (!numbered && !cliente.trimmed().isEmpty())
        InformaCliente(cliente);
    LimpaDadosProdutos();
    pnProduto->edCodigo->setText(codigo);
    ValidaProduto(true);
    // In a numbered order the handed-in code is tinted differently from the editing tint, so
    // ValidaProduto does not take it as the selected line.
    if (numbered) {
        QPalette handed = pnProduto->edCodigo->palette();
        handed.setColor(QPalette::Base, QColor(255, 255, 221));
        pnProduto->edCodigo->setPalette(handed);
    }
    show();
    // The quantity takes the focus only when a product was accepted for an unnumbered order.
    if (numbered || !currentProduct())
        pnProduto->edCodigo->setFocus();
    else
        pnProduto->edQuantidade->setFocus();
}

void TfrmCadastroPedidos::btImpClick()
{
    if (!m_services.importItems) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The header must pass its checks before anything is imported.
    if (!ValidaDadosPedido())
        return;
    {
        const ChooserOpen open(*this);
        m_services.importItems(this, m_order.id);
    }
    // After the import the first line becomes current.
    if (m_lines->rowCount() > 0)
        dbgItensPedido->setCurrentIndex(m_lines->index(0, 0));
}

QString TfrmCadastroPedidos::CodigoCliente() const
{
    return cliente().code();
}

catalogue::ImportIntoOrderResult
TfrmCadastroPedidos::ImportaItens(const QList<catalogue::AcceptedLine>& linhas,
                                  const std::function<void(int)>& progress)
{
    // The lines need a stored order, so the header is saved first; if that fails, nothing is
    // imported and the refusal text says why.
    if (!GravaPedido()) {
        catalogue::ImportIntoOrderResult refused;
        refused.refusal = QStringLiteral("Não foi possível gravar o pedido.");
        return refused;
    }
    return IncluiItensAutomaticoConsulta(linhas, progress);
}

catalogue::ImportIntoOrderResult
TfrmCadastroPedidos::IncluiItensAutomaticoConsulta(const QList<catalogue::AcceptedLine>& linhas,
                                                   const std::function<void(int)>& progress)
{
    showUpdatingPanel(int(linhas.size()));
    // The grid stops repainting while lines are added and starts again after the reload.
    dbgItensPedido->setUpdatesEnabled(false);

    collectHeader();
    const CustomerProfile profile = customer();
    const LinePricingContext ctx = pricingContext();
    catalogue::ImportIntoOrderResult result;
    // A stored order that is no longer open is refused with its message, and no line is included.
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id))
            result.refusal = refused->message;
    if (result.refusal.isEmpty())
        result = catalogue::IncludeLines(m_db, m_order, m_settings, profile, ctx, m_entry.maximumDiscounts(),
                                         linhas, [&](int done) {
                                             pbAtualizando->setValue(done);
                                             if (progress)
                                                 progress(done);
                                             // Deliberate: the lines are written on this window's
                                             // connection inside one transaction, so the bar is
                                             // repainted here; input waits.
                                             QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                                         });

    if (m_order.isStored()) {
        pnCabecalho->lbNumeroPedido->setText(FormatOrderNumber(m_order.id));
        pnCabecalho->lbDataPedido->setText(m_order.date);
        pnCabecalho->lbStatus->setText(m_order.status);
    }
    // Totals are recomputed only when at least one line was saved.
    if (result.saved > 0) {
        markEdited();
        TotalizaPedido(false);
    }
    CarregaItensPedido();
    VerificaDescontoAvista();
    dbgItensPedido->setUpdatesEnabled(true);
    hideUpdatingPanel();
    LimpaDadosProdutos();
    // A refusal is shown in place of the per-line failures, not with them.
    if (!result.refusal.isEmpty())
        ShowMessage(MessageKind::Error, result.refusal, DialogButton::Ok, this);
    else if (!result.failures.isEmpty())
        ShowMessage(MessageKind::Error, result.failures.join(u'\n'), DialogButton::Ok, this);
    if (result.saved > 0 && m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    return result;
}

void TfrmCadastroPedidos::runService(const std::function<void(QWidget*, qint64)>& service, bool needsLines)
{
    // needsLines requires a stored order with at least one line.
    if (needsLines && !m_order.isStored()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Pedido ainda não gravado."), DialogButton::Ok,
                    this);
        return;
    }
    if (needsLines && m_lines->rowCount() == 0) {
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum item lançado no pedido."),
                    DialogButton::Ok, this);
        return;
    }
    if (!service) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    {
        const ChooserOpen open(*this);
        service(this, m_order.id);
    }
    // A stored order is reloaded afterwards, since the service may have changed it.
    if (m_order.isStored())
        CarregaPedido(m_order.id);
}

void TfrmCadastroPedidos::btPagamentoClick()
{
    // An unsaved order has no payment window.
    if (!m_order.isStored())
        return;
    TfrmCondicaoPagamento::Opener opener;
    opener.tipoChamada = QStringLiteral("frmCadastroPedidos");
    opener.numeroPedido = m_order.id;
    collectHeader();
    // Cash payment passes no due dates.
    opener.vencimentos = pnCabecalho->cbAvista->isChecked() ? QString() : m_order.paymentCondition;
    opener.avista = pnCabecalho->cbAvista->isChecked();
    opener.opcoesAvista = cashOptions();
    opener.opcaoAvista = pnCabecalho->cbDescontoAvista->currentIndex();
    opener.usaFrete = pnCabecalho->cbUsarFrete->isChecked();
    opener.tipoFrete = pnCabecalho->cbTipoFrete->currentText();
    opener.validaEntrada = m_settings.validaEntrada;
    TfrmCondicaoPagamento window(m_db, opener, this);
    // The window's cash and freight boxes act on this window's own as they change.
    window.onAvistaChanged = [this](bool checked) { pnCabecalho->cbAvista->setChecked(checked); };
    window.onOpcaoAvistaChanged = [this](int index) {
        pnCabecalho->cbDescontoAvista->setCurrentIndex(index);
    };
    window.onUsaFreteChanged = [this](bool checked) { pnCabecalho->cbUsarFrete->setChecked(checked); };
    std::optional<PaymentTermChoice> choice;
    {
        const ChooserOpen open(*this);
        choice = window.Choose();
    }
    // A cancelled window or an empty term changes nothing.
    if (!choice || choice->SelectedPaymentTerm.trimmed().isEmpty())
        return;
    m_loading = true;
    m_order.paymentTermCode = double(choice->CodigoPagamento);
    const QString term = choice->SelectedPaymentTerm.trimmed();
    // "AV" clears the installments, "PEDIDO A VISTA" leaves them as they are, and any other term
    // is shown as its days.
    if (term == QLatin1String("AV"))
        showInstallments(QString());
    else if (term != QLatin1String("PEDIDO A VISTA"))
        showInstallments(term);
    m_installmentsTouched = true;
    m_loading = false;
    // The chosen term is priced into the order, and the order no longer counts as edited.
    RecalculaPedido(true);
    if (m_services.openOrdersChanged)
        m_services.openOrdersChanged();
    CalculaPrecoItem();
    setEditing(false);
    pnCabecalho->edObservacoes->setFocus();
}

bool TfrmCadastroPedidos::orderPrintable()
{
    if (!m_order.isStored()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Pedido ainda não gravado."), DialogButton::Ok,
                    this);
        return false;
    }
    if (m_lines->rowCount() == 0) {
        ShowMessage(MessageKind::Information, QStringLiteral("Nenhum item lançado no pedido."),
                    DialogButton::Ok, this);
        return false;
    }
    return true;
}

void TfrmCadastroPedidos::btVisualizarClick()
{
    if (!orderPrintable())
        return;
    // true opens the preview instead of writing the file.
    const TResultado result = ImprimePedido(m_db, m_order.id, true, {}, this);
    if (!result.Resultado)
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na visualização do pedido: ") + result.Mensagem,
                    DialogButton::Ok, this);
}

void TfrmCadastroPedidos::btEmailClick()
{
    if (!orderPrintable())
        return;
    const CustomerProfile profile = customer();
    // The mail goes to the customer's e-mail, with a kind chosen from the quote and complement
    // ticks and the seller's name as signature.
    EnviaPedidoPorEmail(
        m_db,
        {m_order.id, profile.email, profile.name,
         OrderMailKind(pnCabecalho->cbCotacao->isChecked(), pnCabecalho->cbComplemento->isChecked()),
         App().SellerName},
        this);
}

void TfrmCadastroPedidos::btInfoClienteClick()
{
    const QString code = cliente().code();
    // New customers and customers not found have no card.
    if (IsNewCustomerCode(code) || !customer().found)
        return;
    if (!m_services.customerCard) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The chooser counts as open until the function returns.
    const ChooserOpen open(*this);
    m_services.customerCard(this, CustomerKey(code));
}

void TfrmCadastroPedidos::runProductSearch()
{
    // A disabled header means a closed order, so there is nothing to search for.
    if (!pnCabecalho->isEnabled())
        return;
    if (!m_services.productSearch) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    collectHeader();
    // The header is checked, and a stored order must still be open, before the search opens.
    if (auto refused = ValidateHeader(m_order, customer())) {
        refusal(*refused);
        return;
    }
    if (m_order.isStored())
        if (auto refused = CheckOrderOpen(m_db, m_order.id)) {
            refusal(*refused);
            return;
        }
    {
        const ChooserOpen open(*this);
        // While set, offerSimilar offers no similar products to lines added by the search.
        m_productSearchOpen = true;
        m_services.productSearch(*this);
        m_productSearchOpen = false;
    }
    // What the search added: its PDF, the totals and the header.
    startPdf();
    TfrmCadastroPedidos::TotalizaPedido(false);
    // A stored order gets its header saved again after the totals.
    if (m_order.isStored())
        GravaPedido();
    CarregaItensPedido();
    dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::openTypedPrice()
{
    // The price check needs a loaded product.
    if (!currentProduct())
        return;
    const CustomerProfile profile = customer();
    TfrmPrecoDigitado window(m_db,
                             PriceCheckFor(m_entry.products(), m_entry.productRow(), profile, m_settings,
                                           m_entry.maximumDiscounts()),
                             QStringLiteral("frmCadastroPedidos"), cliente().code(), this);
    // Taking a price from the window sets the first discount and runs the same check as leaving
    // that box.
    window.onDesconto1 = [this](double desconto1) {
        pnProduto->edDesconto[0]->setText(decimal(desconto1, 4));
        discountLeft(pnProduto->edDesconto[0]);
    };
    const ChooserOpen open(*this);
    window.exec();
}

void TfrmCadastroPedidos::btEstruturaKitClick()
{
    if (!m_services.kit) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    // The kit is the product typed, else the selected line's.
    const QString typed = pnProduto->edCodigo->text().trimmed();
    const QModelIndex current = dbgItensPedido->currentIndex();
    if (typed.isEmpty() && !current.isValid())
        return;
    {
        const ChooserOpen open(*this);
        // The typed code goes first; without one, the selected line's product is used.
        m_services.kit(this, typed.isEmpty() ? m_lines->row(current.row()).productCode : typed);
    }
    // Back to where the typing goes on: the quantity of the product loaded, the code typed, or
    // the lines.
    const ColumnValues* product = currentProduct();
    // The focus goes to the quantity only when the loaded product is the code typed (case
    // ignored).
    if (!typed.isEmpty() && product &&
        product->text("CODIGO").trimmed().compare(typed, Qt::CaseInsensitive) == 0)
        pnProduto->edQuantidade->setFocus();
    else if (!typed.isEmpty())
        pnProduto->edCodigo->setFocus();
    else
        dbgItensPedido->setFocus();
}

void TfrmCadastroPedidos::linhaAtualMudou()
{
    // Skipped while a chooser is open; the last ChooserOpen to close calls it once.
    if (m_choosersOpen > 0)
        return;
    updateButtons();
}

TfrmCadastroPedidos::ChooserOpen::ChooserOpen(TfrmCadastroPedidos& window) : m_window(window)
{
    // Choosers can nest; the count rises with each one open.
    ++m_window.m_choosersOpen;
}

TfrmCadastroPedidos::ChooserOpen::~ChooserOpen()
{
    // Only the last chooser to close gives back the activation and updates the buttons.
    if (--m_window.m_choosersOpen > 0)
        return;
    // The window takes the activation back from the chooser: the focus it gives a box is then
    // real, and leaving that box runs its check.
    if (m_window.isVisible())
        m_window.activateWindow();
    m_window.linhaAtualMudou();
}

// ---------------------------------------------------------------- keys

void TfrmCadastroPedidos::keyPressEvent(QKeyEvent* event)
{
    // Escape anywhere closes through Fechar's checks.
    if (event->key() == Qt::Key_Escape) {
        btFecharClick();
        return;
    }
    if (event->key() == Qt::Key_PageDown)
        return; // ignored outside the grid
    // Enter moves on only when some widget has the focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focusWidget()) {
        moveToNextField();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Enter moves on as Tab does, passing by the pickers beside the code boxes (Tab reaches them).
void TfrmCadastroPedidos::moveToNextField()
{
    FocusNextField(this);
}

bool TfrmCadastroPedidos::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on any of the three price labels opens the typed-price window.
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == pnProduto->lbBruto || watched == pnProduto->lbLiquido ||
         watched == pnProduto->lbComImposto)) {
        openTypedPrice();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Page Down only moves in the lines: a choice or the notes do not take it.
    if (key->key() == Qt::Key_PageDown && watched != dbgItensPedido)
        return true;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // The notes are one field of the header: Enter goes on to the product code like everywhere
    // else, Ctrl+Enter (or Shift+Enter) breaks the line.
    if (enter && watched == pnCabecalho->edObservacoes) {
        if (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
            pnCabecalho->edObservacoes->insertPlainText(QStringLiteral("\n"));
        else
            moveToNextField();
        return true;
    }
    const bool ctrlD = key->key() == Qt::Key_D && key->modifiers().testFlag(Qt::ControlModifier);
    // The grid's own keys: Enter edits, Delete removes, Ctrl+D toggles the maximum discounts,
    // Escape closes; any other key goes to the grid.
    if (watched == dbgItensPedido) {
        if (enter) {
            EditaItem(dbgItensPedido->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteSelectedLine();
            return true;
        }
        if (ctrlD) {
            AtivaDesativaDescontoMaximo();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            btFecharClick();
            return true;
        }
        return false;
    }
    if (watched == pnProduto->edCodigo) {
        if (ctrlD) {
            AtivaDesativaDescontoMaximo();
            return true;
        }
        // Enter or Tab in an empty code box moves on as usual; with a code typed, the focus goes
        // to the quantity only when the product is accepted.
        if (enter || key->key() == Qt::Key_Tab) {
            if (pnProduto->edCodigo->text().trimmed().isEmpty())
                return false;
            if (ValidaProduto(true))
                pnProduto->edQuantidade->setFocus();
            return true;
        }
        return false;
    }
    // Enter in the last visible discount adds the product.
    if (enter && watched == pnProduto->edDesconto[2]) {
        if (discountLeft(pnProduto->edDesconto[2]))
            btAdicionarClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
