/*
 * Product search window: a filter panel, a result grid with a detail panel, photos and similar
 * products under it, and a bar of actions on the current product. A search reads the filters
 * through currentFilter, adds the chosen customer's price table, calls StartProductSearch and
 * hands its cursor to m_result. currentRowChanged then fills the detail labels and loads the
 * similar products into m_similar. Any change to a filter throws the result away, and the state or
 * customer sets m_pricing. Hand-offs to other windows go through optional callbacks; when one is
 * empty, a "next version" message shows instead.
 */
#include "TfrmConsultaProdutos.h"

#include "ProductGrid.h"
#include "TfrmComponentesKits.h"
#include "TfrmFornecedoresProduto.h"
#include "TfrmTipoLista.h"
#include "catalogue/CustomerConversionCheck.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Numbers.h"
#include "common/Platform.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ProductPhotoStrip.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "orders/LinePricing.h"
#include "reports/ProductPicture.h"
#include "reports/ReportBuilder.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "server/TClientModule.h"
#include "store/ProductSearchIndex.h"
#include "store/RecordLookups.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>

using namespace catalogue;

namespace {

// Shown by each action whose hand-off callback was not set.
const char* const kNotAvailable = "Disponível em uma próxima versão";
// The object name lets a widget be found by name; the max length caps what the user can type.
QLineEdit* makeEdit(const QString& name, int maxLength, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMaxLength(maxLength);
    return edit;
}

QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent)
{
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    return box;
}

// Prices in the detail panel show with four decimal places.
QString fourDecimals(double value)
{
    return FormatNumber(4, true, false, value);
}

} // namespace

// Plain product search: delegates to the Geral variant.
TfrmConsultaProdutos::TfrmConsultaProdutos(store::Database& db, TClientModule* server, QWidget* parent)
    : TfrmConsultaProdutos(db, server, Variant::Geral, parent)
{
}

TfrmConsultaProdutos::TfrmConsultaProdutos(store::Database& db, TClientModule* server, Variant variant,
                                           QWidget* parent)
    : QWidget(parent), m_db(db), m_server(server), m_variant(variant)
{
    // Each variant gets its own object name, which openTypedPrice also sends as the origin when
    // UseForOrder gave none.
    setObjectName(variant == Variant::Geral      ? "frmConsultaProdutos"
                  : variant == Variant::Promocao ? "frmConsultaPromocao"
                                                 : "frmConsultaLancamentos");
    // Qt deletes the window when it closes, so a holder must not keep using the pointer after
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    m_similar.setFirstCaption("Código Similar");
    // The state discount is read from m_pricing.UF, so ReadSearchPricing must run first.
    m_pricing = ReadSearchPricing(m_db);
    m_pricing.AdicionalEstado = StateDiscount(m_db, m_pricing.UF);
    // build creates every widget, so it must come before the variant code below touches ckPromocao
    // or ckLancamento.
    build();
    // A locked, checked box in the Promoção or Lançamentos variant makes showEvent start a search
    // on first show.
    if (variant == Variant::Promocao) {
        ckPromocao->setChecked(true);
        ckPromocao->setEnabled(false);
        m_nomeRelatorio = "Lista de Preços - Promoções";
    } else if (variant == Variant::Lancamentos) {
        ckLancamento->setChecked(true);
        ckLancamento->setEnabled(false);
        m_nomeRelatorio = "Lista de Preços - Lançamentos";
    } else {
        m_nomeRelatorio = "Lista de Preços";
    }
    // Connected only after the variant has ticked its box, so that the tick sends no discard.
    connectDiscards();
    // No result yet, so every action button starts disabled.
    updateActions();
}

TfrmConsultaProdutos::~TfrmConsultaProdutos() = default;

// The calendar buttons work only while a picker is set; an empty picker disables them and shows
// the "next version" hint.
void TfrmConsultaProdutos::SetDatePicker(DatePicker picker)
{
    m_datePicker = std::move(picker);
    for (QPushButton* button : {btDataInicio, btDataFim}) {
        button->setEnabled(bool(m_datePicker));
        button->setToolTip(m_datePicker ? QStringLiteral("Calendário")
                                        : QStringLiteral("Disponível em uma próxima versão"));
    }
}

// Stacks the search panel, the hidden count label, a splitter with the grid over the details
// (stretch 3 to 2) and the action bar.
void TfrmConsultaProdutos::build()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    m_searchPanel = buildSearchPanel();
    layout->addWidget(m_searchPanel);

    lbQuantidade = new QLabel(this);
    lbQuantidade->setObjectName("lbQuantidade");
    QFont bold = lbQuantidade->font();
    bold.setBold(true);
    lbQuantidade->setFont(bold);
    lbQuantidade->hide();
    layout->addWidget(lbQuantidade);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    m_splitter = splitter;
    dbgProdutos = MakeProductGrid("dbgProdutos", &m_result, splitter);
    // The grid's events pass through eventFilter, which tracks which grid has focus and handles
    // Enter.
    dbgProdutos->installEventFilter(this);
    splitter->addWidget(dbgProdutos);
    m_detailPanel = buildDetailPanel();
    splitter->addWidget(m_detailPanel);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);
    layout->addWidget(buildActionBar());

    // A click on a header sorts the result. When sortByColumn reports a change and rows exist, the
    // first row becomes current.
    connect(dbgProdutos->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (m_result.sortByColumn(column) && m_result.count() > 0)
            dbgProdutos->setCurrentIndex(m_result.index(0, 0));
    });
    connect(dbgProdutos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { currentRowChanged(); });
    // A reset of the model, as on clear(), also refreshes the details, so they blank when the
    // result goes.
    connect(&m_result, &QAbstractItemModel::modelReset, this, [this] { currentRowChanged(); });
    connect(dbgSimilares, &QTableView::doubleClicked, this, &TfrmConsultaProdutos::similarActivated);
    // Double click and Enter both end in resultadoAtivado.
    connect(dbgProdutos, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            resultadoAtivado(index.row());
    });
    connect(dbgSimilares->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { m_similar.sortByColumn(column); });
    // Page Down on any button searches as it does in the fields.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->installEventFilter(this);
}

// Five grid rows: code, reference and product; group, maker and supplier; conversion, offer and
// launch dates; state, customer and the two buttons; then the check boxes.
QWidget* TfrmConsultaProdutos::buildSearchPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnPesquisa");
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(3);

    // The code field is as long as the configured product code length.
    edCodigo = makeEdit("edCodigo", App().ProductCodeLength, panel);
    edOriginal = makeEdit("edOriginal", 30, panel);
    edDescricao = makeEdit("edDescricao", 100, panel);
    edMontadora = makeEdit("edMontadora", 20, panel);
    edFornecedor = makeEdit("edFornecedor", 60, panel);
    edIdFornecedor = makeEdit("edIdFornecedor", 20, panel);
    edConversao = makeEdit("edConversao", 60, panel);
    edCodConversao = makeEdit("edCodConversao", 20, panel);
    // The customer code takes up to 8 digits. The picker opens the customer search, and a pick
    // runs edCodClienteExit through the picked signal.
    m_cliente = new CustomerField(panel);
    m_cliente->setDigits(8);
    m_cliente->setPickedAsNumber(true);
    m_cliente->setPicker(
        [this](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(m_db), anchor).Choose(); });
    m_cliente->nameBox()->setMaxLength(100);
    meDataInicio = makeEdit("meDataInicio", 10, panel);
    meDataFim = makeEdit("meDataFim", 10, panel);
    // Both dates take a dd/mm/yyyy mask with '_' for blanks, so an empty field still holds its
    // separators.
    for (QLineEdit* date : {meDataInicio, meDataFim}) {
        date->setInputMask("99/99/9999;_");
        date->setFixedWidth(90);
    }
    // The calendar beside each date, once the program gives its date picker (SetDatePicker).
    btDataInicio = MakeButton(panel, QString(), "btDataInicio");
    btDataFim = MakeButton(panel, QString(), "btDataFim");
    // Each calendar button opens the picker on its own date field. NoFocus keeps the button out of
    // the Tab order.
    for (auto [date, button] : {std::pair{meDataInicio, btDataInicio}, std::pair{meDataFim, btDataFim}}) {
        button->setIcon(CalendarIcon());
        button->setFixedWidth(28);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [this, date] {
            if (m_datePicker)
                m_datePicker(date);
        });
    }
    // The calendars start disabled until the program calls SetDatePicker.
    SetDatePicker({});
    for (QLineEdit* e : {edCodigo, edOriginal, edDescricao, edMontadora, edFornecedor, edIdFornecedor,
                         edConversao, edCodConversao})
        SetUpperCase(e);
    cbGrupo = new QComboBox(panel);
    cbGrupo->setObjectName("cbGrupo");
    cbOferta = new QComboBox(panel);
    cbOferta->setObjectName("cbOferta");
    cbUF = new QComboBox(panel);
    cbUF->setObjectName("cbUF");
    cbUF->setFixedWidth(60);

    // Captions are plain labels parented to the panel; only the fields get object names.
    auto label = [panel](const QString& text) { return new QLabel(text, panel); };
    int row = 0;
    grid->addWidget(label("Código:"), row, 0);
    grid->addWidget(edCodigo, row, 1);
    grid->addWidget(label("Referência:"), row, 2);
    grid->addWidget(edOriginal, row, 3);
    grid->addWidget(label("Produto"), row, 4);
    // The description field spans columns 5 to 7.
    grid->addWidget(edDescricao, row, 5, 1, 3);
    ++row;
    grid->addWidget(label("Grupo:"), row, 0);
    grid->addWidget(cbGrupo, row, 1);
    grid->addWidget(label("Montadora:"), row, 2);
    grid->addWidget(edMontadora, row, 3);
    grid->addWidget(label("Fornecedor:"), row, 4);
    grid->addWidget(edFornecedor, row, 5);
    grid->addWidget(label("Cod. Fornecedor:"), row, 6);
    grid->addWidget(edIdFornecedor, row, 7);
    ++row;
    grid->addWidget(label("Conversão:"), row, 0);
    grid->addWidget(edConversao, row, 1);
    grid->addWidget(label("Cód. Conversão:"), row, 2);
    grid->addWidget(edCodConversao, row, 3);
    grid->addWidget(label("Oferta:"), row, 4);
    grid->addWidget(cbOferta, row, 5);
    auto* dates = new QHBoxLayout;
    dates->setSpacing(4);
    dates->addWidget(label("Lançamento de"));
    dates->addWidget(meDataInicio);
    dates->addWidget(btDataInicio);
    dates->addWidget(label("até"));
    dates->addWidget(meDataFim);
    dates->addWidget(btDataFim);
    dates->addStretch();
    // The launch dates fill the last two columns of the third row.
    grid->addLayout(dates, row, 6, 1, 2);
    ++row;
    grid->addWidget(label("UF:"), row, 0);
    auto* customer = new QHBoxLayout;
    customer->addWidget(cbUF);
    customer->addWidget(label("Cliente:"));
    m_cliente->row()->setSpacing(0);
    m_cliente->codeBox()->setFixedWidth(80);
    m_cliente->searchButton()->setToolTip("Pesquisar Cliente");
    m_cliente->searchButton()->setFixedWidth(28);
    m_cliente->attachPicker();
    customer->addWidget(m_cliente, 1);
    btConversoes = MakeButton(panel, "Conv.", "btConversoes");
    btConversoes->setToolTip("Conversões do Cliente");
    customer->addWidget(btConversoes);
    // The state box, the customer field and the conversions button span columns 1 to 5.
    grid->addLayout(customer, row, 1, 1, 5);
    btPesquisar = MakeButton(panel, "&Pesquisar", "btPesquisar");
    btLimpar = MakeButton(panel, "&Limpar", "btLimpar");
    grid->addWidget(btPesquisar, row, 6);
    grid->addWidget(btLimpar, row, 7);
    ++row;
    auto* checks = new QHBoxLayout;
    ckIgnorarForaLinha = makeCheck("ckIgnorarForaLinha", "Ignorar fora de linha", panel);
    ckDisponivel = makeCheck("ckDisponivel", "Disponível", panel);
    ckCatalogo = makeCheck("ckCatalogo", "Catálogo", panel);
    ckPromocao = makeCheck("ckPromocao", "Promoção", panel);
    ckLancamento = makeCheck("ckLancamento", "Lançamento", panel);
    ckSemST = makeCheck("ckSemST", "Sem ST", panel);
    ckNegociado = makeCheck("ckNegociado", "Negociado", panel);
    // searchChecks sets the order of the boxes on screen and the set that discards the result when
    // toggled.
    for (QCheckBox* box : searchChecks())
        checks->addWidget(box);
    checks->addStretch();
    grid->addLayout(checks, row, 0, 1, 8);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 2);
    grid->setColumnStretch(7, 1);

    // Enter and Page Down in these fields are handled in eventFilter: Page Down searches, and
    // Enter searches or moves on.
    for (QLineEdit* e : {edCodigo, edOriginal, edDescricao, edMontadora, edFornecedor, edIdFornecedor,
                         edConversao, edCodConversao, m_cliente->codeBox(), meDataInicio, meDataFim})
        e->installEventFilter(this);
    // The combos and check boxes get the same keys, so Page Down searches from them too.
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbGrupo, cbOferta, cbUF, ckIgnorarForaLinha, ckDisponivel,
                                         ckCatalogo, ckPromocao, ckLancamento, ckSemST, ckNegociado})
        w->installEventFilter(this);

    connect(btPesquisar, &QPushButton::clicked, this, [this] { btPesquisarClick(); });
    connect(btLimpar, &QPushButton::clicked, this, &TfrmConsultaProdutos::btLimparClick);
    // editingFinished comes on Enter and on focus loss. The modified flag makes the lookup run
    // once, and only after the user changed the code; it is reset first.
    connect(m_cliente->codeBox(), &QLineEdit::editingFinished, this, [this] {
        if (m_cliente->codeBox()->isModified()) {
            m_cliente->codeBox()->setModified(false);
            edCodClienteExit();
        }
    });
    connect(btConversoes, &QPushButton::clicked, this, &TfrmConsultaProdutos::btConversoesClick);
    connect(m_cliente, &CustomerField::picked, this, &TfrmConsultaProdutos::edCodClienteExit);
    return panel;
}

// Detail labels on the left, the photo strip in the middle and the similar-products grid on the
// right (stretch 5 : auto : 3).
QWidget* TfrmConsultaProdutos::buildDetailPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnDetalhes");
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 4, 0, 0);

    // Two columns of captions and values; the description and the application take the width of
    // both and wrap, so that their whole text shows.
    auto* form = new QGridLayout;
    form->setVerticalSpacing(2);
    struct Place
    {
        const char* caption;
        int row, column;
    };
    // Each caption, colon included, is the key setDetail and eventFilter use to find its value
    // label. The label's object name drops ':', '.', '/' and spaces, so "C/ Imposto:" gives
    // "lbCImposto".
    static const Place places[] = {
        {"Codigo:", 0, 0},        {"Referência:", 0, 2}, {"Descrição:", 1, 0},       {"Aplicação:", 2, 0},
        {"Unidade:", 3, 0},       {"Emb:", 3, 2},        {"Preço Bruto:", 4, 0},     {"Promoção:", 4, 2},
        {"C/ Imposto:", 5, 0},    {"Estoque:", 5, 2},    {"Lançamento:", 6, 0},      {"Grupo:", 6, 2},
        {"Pág. Catálogo:", 7, 0}, {"Fornecedor:", 7, 2}, {"Cod. Fornecedor:", 8, 0},
    };
    // Green badge beside the promotion price, shown only for a promoted row.
    imPromocao = new QLabel("PROMOÇÃO", panel);
    imPromocao->setObjectName("imPromocao");
    imPromocao->setStyleSheet("background: rgb(0,128,0); color: white; font-weight: bold; padding: 1px 4px;");
    imPromocao->hide();
    for (const Place& place : places) {
        const QString caption = QString::fromUtf8(place.caption);
        auto* name = new QLabel(caption, panel);
        auto* value = new QLabel(panel);
        value->setObjectName("lb" + QString(caption).remove(':').remove('.').remove('/').remove(' '));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setAutoFillBackground(true);
        // Value labels are filtered, so a double click copies their text in eventFilter.
        value->installEventFilter(this);
        m_details.insert(caption, value);
        const bool wide = caption == QStringLiteral("Descrição:") || caption == QStringLiteral("Aplicação:");
        form->addWidget(name, place.row, place.column, wide ? Qt::AlignTop | Qt::AlignLeft : Qt::Alignment());
        if (wide) {
            value->setWordWrap(true);
            value->setAlignment(Qt::AlignTop | Qt::AlignLeft);
            // Reserves at least two lines, so short and long texts keep the same layout height.
            value->setMinimumHeight(2 * value->fontMetrics().lineSpacing());
            form->addWidget(value, place.row, place.column + 1, 1, 3);
        } else if (caption == QStringLiteral("Promoção:")) {
            auto* withIcon = new QHBoxLayout;
            withIcon->setSpacing(4);
            withIcon->addWidget(value, 1);
            withIcon->addWidget(imPromocao);
            form->addLayout(withIcon, place.row, place.column + 1);
        } else {
            form->addWidget(value, place.row, place.column + 1);
        }
    }
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    // Rows 0 to 8 hold captions; the stretch on row 9 keeps them packed at the top.
    form->setRowStretch(9, 1);
    layout->addLayout(form, 5);

    // Photos show at 220×165 with their arrows below.
    m_fotos = new ProductPhotoStrip("imFoto", QSize(220, 165), ProductPhotoStrip::Arrows::Below, panel);
    m_fotos->picture()->setStyleSheet("background: white; border: 1px solid rgb(200,200,200); color: gray;");
    layout->addWidget(m_fotos);

    // Similar products use the same grid kind over m_similar; focus on it makes the add-to-order
    // action use its row.
    dbgSimilares = MakeProductGrid("dbgSimilares", &m_similar, panel);
    dbgSimilares->installEventFilter(this);
    layout->addWidget(dbgSimilares, 3);
    return panel;
}

// Builds the action buttons from a table, each tied to its member field and click slot.
QWidget* TfrmConsultaProdutos::buildActionBar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName("pnAcoes");
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // The hand-offs of the current product and the lists of the result, in bar order.
    struct Action
    {
        // Pointer to a member, so the loop can store each new button in its field.
        QPushButton* TfrmConsultaProdutos::*button;
        const char* name;
        const char* caption;
        void (TfrmConsultaProdutos::*click)();
    };
    using T = TfrmConsultaProdutos;
    static const Action actions[] = {
        {&T::btAdicionarPedido, "btAdicionarPedido", "&Adicionar Pedido", &T::btAdicionarPedidoClick},
        {&T::btPrecos, "btPrecos", "P&reços", &T::btPrecosClick},
        {&T::btFornecedores, "btFornecedores", "F&ornecedores", &T::btFornecedoresClick},
        {&T::btEstruturaKit, "btEstruturaKit", "Estrutura Kit", &T::btEstruturaKitClick},
        {&T::btListaPrecos, "btListaPrecos", "&Lista de Preços", &T::btListaPrecosClick},
        {&T::btListaDescricao, "btListaDescricao", "Lista com descrição", &T::btListaDescricaoClick},
        {&T::btListaFotos, "btListaFotos", "Lista &com Fotos", &T::btListaFotosClick},
        {&T::btEnviarEmail, "btEnviarEmail", "En&viar E-mail", &T::btEnviarEmailClick},
    };
    for (const Action& action : actions) {
        QPushButton* button = MakeButton(bar, QString::fromUtf8(action.caption), action.name);
        this->*action.button = button;
        // m_actionButtons is the set updateActions enables only while the result has rows. Close
        // is not in it and stays usable.
        m_actionButtons << button;
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, action.click);
    }
    btFechar = MakeButton(bar, "&Fechar", "btFechar");
    layout->addStretch();
    layout->addWidget(btFechar);
    connect(btFechar, &QPushButton::clicked, this, &TfrmConsultaProdutos::btFecharClick);
    return bar;
}

// Refills group, offer and state with a blank first item, which means "no filter". The chosen
// group is kept by text and falls back to the blank if it is gone. The signal blockers keep the
// refill from discarding a result or running stateChanged.
void TfrmConsultaProdutos::fillLists()
{
    const QString group = cbGrupo->currentText();
    const QSignalBlocker blockGroup(cbGrupo), blockOffer(cbOferta), blockState(cbUF);
    cbGrupo->clear();
    cbGrupo->addItem(QString());
    cbGrupo->addItems(GroupList(m_db));
    cbGrupo->setCurrentIndex(qMax(0, cbGrupo->findText(group)));
    cbOferta->clear();
    cbOferta->addItem(QString());
    for (const Offer& offer : OfferList(m_db))
        cbOferta->addItem(offer.titulo, offer.id);
    cbUF->clear();
    cbUF->addItem(QString());
    cbUF->addItems(StateList(m_db));
    // The state box shows the pricing state, or the blank when that state is not listed.
    cbUF->setCurrentIndex(qMax(0, cbUF->findText(m_pricing.UF)));
}

// Any filter change throws the current result away. Edits are skipped while m_limpandoDados is
// set, the state box recomputes prices through stateChanged, and each check box toggle discards.
void TfrmConsultaProdutos::connectDiscards()
{
    for (QLineEdit* e : {edCodigo, edOriginal, edDescricao, edMontadora, edFornecedor, edIdFornecedor,
                         edConversao, edCodConversao, m_cliente->codeBox(), meDataInicio, meDataFim})
        connect(e, &QLineEdit::textChanged, this, [this] {
            if (!m_limpandoDados)
                discardResult();
        });
    for (QComboBox* c : {cbGrupo, cbOferta})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { discardResult(); });
    connect(cbUF, &QComboBox::currentIndexChanged, this, [this] { stateChanged(); });
    for (QCheckBox* box : searchChecks())
        connect(box, &QCheckBox::toggled, this, [this] { discardResult(); });
}

// On first show the lists are filled. A variant with a locked box then searches through a queued
// call, which runs after the show completes.
void TfrmConsultaProdutos::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        m_shownOnce = true;
        fillLists();
        if (ckPromocao->isChecked() || ckLancamento->isChecked())
            QMetaObject::invokeMethod(
                this, [this] { btPesquisarClick(); }, Qt::QueuedConnection);
    }
    // With a locked customer, every show puts the state back to the customer's and keeps it
    // disabled. The blocker keeps that from discarding the result.
    if (m_clienteFixo) {
        // The lists were filled: the state is the customer's and stays so.
        const QSignalBlocker block(cbUF);
        cbUF->setCurrentIndex(qMax(0, cbUF->findText(m_pricing.UF)));
        cbUF->setEnabled(false);
    }
}

// Collects the filter fields into a ProductFilter. "Sem ST" is not a filter here; btPesquisarClick
// applies it to the result model instead.
ProductFilter TfrmConsultaProdutos::currentFilter() const
{
    ProductFilter f;
    f.codigo = edCodigo->text();
    f.original = edOriginal->text();
    f.descricao = edDescricao->text();
    f.grupo = cbGrupo->currentText();
    f.montadora = edMontadora->text();
    f.fornecedor = edFornecedor->text();
    f.idFornecedor = edIdFornecedor->text();
    f.conversao = edConversao->text();
    f.codConversao = edCodConversao->text();
    // Index 0 is the blank offer, which leaves the offer filter unset.
    if (cbOferta->currentIndex() > 0)
        f.oferta = cbOferta->currentData().toLongLong();
    f.dataInicio = meDataInicio->text();
    f.dataFim = meDataFim->text();
    f.ignorarForaDeLinha = ckIgnorarForaLinha->isChecked();
    f.disponivel = ckDisponivel->isChecked();
    f.catalogo = ckCatalogo->isChecked();
    f.promocao = ckPromocao->isChecked();
    f.lancamento = ckLancamento->isChecked();
    f.negociado = ckNegociado->isChecked();
    f.buscaPropaganda = m_buscaPropaganda;
    return f;
}

// The extra condition applies to this one search only and is cleared afterwards. Returns whether
// any product was found.
bool TfrmConsultaProdutos::PesquisaPropaganda(const QString& condition)
{
    m_buscaPropaganda = condition;
    const bool found = btPesquisarClick();
    m_buscaPropaganda.clear();
    return found;
}

// Returns true only when the search found rows. The disabled button guards against re-entry from
// Page Down or a queued call while a search runs.
bool TfrmConsultaProdutos::btPesquisarClick()
{
    if (!btPesquisar->isEnabled())
        return false;
    btPesquisar->setEnabled(false);
    BusyCursor busy(this);
    bool found = false;
    try {
        // The word index is made current once per window (after a synchronisation it already is).
        if (!m_indexChecked) {
            store::ProductSearchIndex::EnsureCurrent(m_db);
            m_indexChecked = true;
        }
        SearchRequest request;
        request.filter = currentFilter();
        // Customer prices apply only when a profile is loaded and the field shows both code and
        // name.
        if (m_customer && !m_cliente->code().isEmpty() && !m_cliente->name().isEmpty()) {
            request.customer = m_customer->code.toLongLong();
            request.numeroTabela = m_numeroTabela;
        }
        // The result held so far goes before the new one is read.
        m_result.clear();
        m_similar.clear();
        // A failed start means a bad date. The cursor is paused for the message, and focus goes to
        // the offending date.
        SearchStart outcome = StartProductSearch(m_db, request, m_pricing);
        if (!outcome.ok()) {
            busy.pause();
            QLineEdit* date = outcome.invalidDate == InvalidDate::Inicio ? meDataInicio : meDataFim;
            ShowMessage(MessageKind::Error, "Data inválida.", DialogButton::Ok, this);
            date->setFocus();
            btPesquisar->setEnabled(true);
            return false;
        }
        {
            // The search may hand back the dates as it read them. They are written with signals
            // blocked, so the new result is not discarded.
            const QSignalBlocker a(meDataInicio), b(meDataFim);
            if (!outcome.dataInicio.isEmpty())
                meDataInicio->setText(outcome.dataInicio);
            if (!outcome.dataFim.isEmpty())
                meDataFim->setText(outcome.dataFim);
        }
        if (outcome.total == 0) {
            // No rows: the cursor is dropped and only the message shows.
            outcome.cursor.reset();
            busy.pause();
            ShowMessage(MessageKind::Information, "Nenhum produto encontrado.", DialogButton::Ok, this);
        } else {
            // The Sem ST view must be set before the rows arrive. count() can stay below total(),
            // which is why listRows calls fetchAll.
            m_result.setSemSt(ckSemST->isChecked());
            m_result.startSearch(std::move(outcome.cursor), outcome.total);
            showCount();
            dbgProdutos->setFocus();
            if (m_result.count() > 0)
                dbgProdutos->setCurrentIndex(m_result.index(0, 0));
            // The code field is emptied for the next search, with m_limpandoDados set so its
            // textChanged does not discard the result just loaded.
            m_limpandoDados = true;
            edCodigo->clear();
            m_limpandoDados = false;
            found = true;
        }
    } catch (const std::exception& error) {
        // Shown, not swallowed: a failed search must not look like an empty one.
        busy.pause();
        ShowMessage(MessageKind::Error, "Erro na pesquisa de produtos: " + QString::fromUtf8(error.what()),
                    DialogButton::Ok, this);
    }
    // Every path that reaches here, the failed one included, re-enables the button and refreshes
    // the actions.
    busy.pause();
    btPesquisar->setEnabled(true);
    TrimWorkingSet();
    updateActions();
    return found;
}

void TfrmConsultaProdutos::showCount()
{
    // The count shown is the full total, not just the rows fetched so far.
    lbQuantidade->setText(QString::number(m_result.total()) + " produtos encontrados.");
    lbQuantidade->setVisible(!m_result.isEmpty());
}

// No-op on an empty result. Otherwise it clears both grids, hides the count, resets
// m_pricing.CalculaIPICliente to true and disables the actions.
void TfrmConsultaProdutos::discardResult()
{
    if (m_result.isEmpty())
        return;
    m_result.clear();
    m_similar.clear();
    lbQuantidade->hide();
    m_pricing.CalculaIPICliente = true;
    updateActions();
}

void TfrmConsultaProdutos::updateActions()
{
    const bool rows = m_result.count() > 0;
    for (QPushButton* b : m_actionButtons)
        b->setEnabled(rows);
}

QList<QCheckBox*> TfrmConsultaProdutos::searchChecks() const
{
    return {ckIgnorarForaLinha, ckDisponivel, ckCatalogo, ckPromocao, ckLancamento, ckSemST, ckNegociado};
}

void TfrmConsultaProdutos::setDetail(const QString& name, const QString& text)
{
    // A caption missing from m_details is ignored.
    if (QLabel* label = m_details.value(name))
        label->setText(text);
}

// Fills every detail from the current row. Row -1, when there is no valid index or it lies past
// the fetched rows, blanks them all, the photos and the similar grid too.
void TfrmConsultaProdutos::currentRowChanged()
{
    const QModelIndex current = dbgProdutos->currentIndex();
    const int row = current.isValid() && current.row() < m_result.count() ? current.row() : -1;
    auto text = [&](const char* field) { return row < 0 ? QString() : m_result.text(row, field); };
    auto number = [&](const char* field) { return row < 0 ? 0.0 : m_result.value(row, field).toDouble(); };
    setDetail("Codigo:", text("CODIGO"));
    setDetail("Unidade:", text("UNIDADE"));
    // Emb comes from the grid's third cell, as shown, not from a named field.
    setDetail("Emb:", row < 0 ? QString() : m_result.cellText(row, 2));
    setDetail("Referência:", text("ORIGINAL"));
    setDetail("Descrição:", text("DESCRICAO"));
    setDetail("Aplicação:", text("APLICACAO"));
    setDetail("Preço Bruto:", row < 0 ? QString() : fourDecimals(number("PRECO")));
    setDetail("Promoção:", row < 0 ? QString() : fourDecimals(number("LiquidoPromocao")));
    setDetail("C/ Imposto:", row < 0 ? QString() : fourDecimals(number("LiquidoST")));
    setDetail("Lançamento:", text("DATA_LANCAMENTO"));
    setDetail("Estoque:", text("InfEstoque"));
    setDetail("Grupo:", text("GRUPO"));
    setDetail("Pág. Catálogo:", text("PAGINA"));
    setDetail("Fornecedor:", text("FORNECEDOR"));
    setDetail("Cod. Fornecedor:", text("IDFORNECEDOR"));
    // The other original codes show as the reference's tooltip, with CR turned into line breaks,
    // and no tooltip when they are only blanks.
    const QString originals = row < 0 ? QString() : OriginalCodes(m_db, text("CODIGO"));
    m_details.value("Referência:")
        ->setToolTip(originals.trimmed().isEmpty() ? QString() : QString(originals).replace('\r', '\n'));
    m_details.value("Aplicação:")->setToolTip(text("DESCRICAO_BUSCA"));

    // A row counts as promoted when PROMOCAO is above zero; then the badge shows and the promotion
    // price turns green.
    const bool promoted = row >= 0 && number("PROMOCAO") > 0;
    imPromocao->setVisible(promoted);
    m_details.value("Promoção:")
        ->setStyleSheet(promoted ? "background: rgb(0,128,0); color: white;" : QString());
    // Stock turns red when the quantity is zero or less, or when LIBERADO is "N" (not released for
    // sale).
    const bool noStock =
        row >= 0 && (number("ESTOQUE") <= 0 || text("LIBERADO").trimmed() == QLatin1String("N"));
    m_details.value("Estoque:")
        ->setStyleSheet(noStock ? "background: rgb(255,0,0); color: white;" : QString());

    // Photos: the main file, then "name (i).ext" for i = 1..10 that exist.
    m_fotos->setFiles(reports::ProductPictureFiles(App().ImagesDir, text("IMAGEM"), App().ImageExtension));

    if (row < 0) {
        m_similar.clear();
        return;
    }
    try {
        SearchRequest request;
        // Unlike the search, the similar lookup checks only the shown name, not the code, before
        // using customer prices.
        if (m_customer && !m_cliente->name().isEmpty()) {
            request.customer = m_customer->code.toLongLong();
            request.numeroTabela = m_numeroTabela;
        }
        m_similar.setRows(LoadSimilarProducts(m_db, text("SIMILAR"), text("CODIGO"), request, m_pricing));
    } catch (const std::exception& error) {
        // Shown: a failure must not look like a product without similar ones.
        m_similar.clear();
        ShowMessage(MessageKind::Error,
                    "Erro ao carregar os produtos similares: " + QString::fromUtf8(error.what()),
                    DialogButton::Ok, this);
    }
}

// The blank state (index 0) means no state discount. Any other state reads its own, and the result
// is discarded since its prices are stale.
void TfrmConsultaProdutos::stateChanged()
{
    discardResult();
    m_pricing.UF = cbUF->currentText();
    m_pricing.AdicionalEstado = cbUF->currentIndex() <= 0 ? 0 : StateDiscount(m_db, m_pricing.UF);
}

// Empty or "0" clears the customer and goes back to table 1. An unknown code also leaves
// m_customer empty and table 1, and warns only when the field is enabled and visible.
void TfrmConsultaProdutos::edCodClienteExit()
{
    const QString code = m_cliente->code();
    if (code.isEmpty() || code == QLatin1String("0")) {
        m_cliente->showName(QString());
        m_customer.reset();
        m_numeroTabela = 1;
        return;
    }
    m_customer = LookupCustomer(m_db, code);
    if (!m_customer) {
        m_cliente->showName(QString());
        m_numeroTabela = 1;
        if (m_cliente->codeBox()->isEnabled() && m_cliente->codeBox()->isVisible())
            m_cliente->tellNotFound();
        return;
    }
    m_cliente->showName(m_customer->name);
    SearchRequest request;
    // UseCustomer sets the customer's price table in the request and adjusts m_pricing. The state
    // box is then moved to the customer's state with signals blocked, and stateChanged runs once
    // by hand. A state missing from the list falls to the blank, with no discount.
    UseCustomer(m_db, *m_customer, request, m_pricing);
    m_numeroTabela = request.numeroTabela;
    const QSignalBlocker block(cbUF);
    cbUF->setCurrentIndex(qMax(0, cbUF->findText(m_customer->tax.state)));
    stateChanged();
}

// Clears every filter but the customer and state; each clear may fire a discard.
void TfrmConsultaProdutos::clearFilters()
{
    for (QLineEdit* e : {edCodigo, edOriginal, edDescricao, edMontadora, edFornecedor, edIdFornecedor,
                         edConversao, edCodConversao, meDataInicio, meDataFim})
        e->clear();
    for (QComboBox* c : {cbGrupo, cbOferta})
        c->setCurrentIndex(0);
    for (QCheckBox* box : searchChecks())
        box->setChecked(false);
}

// Unlike clearFilters, this also drops the customer and resets the state. Moving the state box to
// 0 runs stateChanged, so the extra discount becomes 0.
void TfrmConsultaProdutos::btLimparClick()
{
    clearFilters();
    m_cliente->clear();
    cbUF->setCurrentIndex(0);
    m_customer.reset();
    m_numeroTabela = 1;
    edCodigo->setFocus();
}

void TfrmConsultaProdutos::similarActivated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QString code = m_similar.text(index.row(), "CODIGO");
    // Every filter goes, the check boxes included (the locked one of a variant too), so that the
    // similar product is found whatever found the first one; the customer and the state stay, and
    // so do the prices the similar grid showed.
    clearFilters();
    edCodigo->setText(code);
    // Searches by the similar product's code alone.
    btPesquisarClick();
}

// Result always uses the main grid. FocusedGrid uses whichever grid eventFilter last saw take
// focus. Empty when that grid has no valid current row.
std::optional<TfrmConsultaProdutos::HandedRow> TfrmConsultaProdutos::handedRow(HandedFrom from)
{
    if (from == HandedFrom::Result)
        m_similarSelecionado = false;
    QTableView* grid = m_similarSelecionado ? dbgSimilares : dbgProdutos;
    ProductResultModel& model = m_similarSelecionado ? m_similar : m_result;
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid() || current.row() >= model.count())
        return std::nullopt;
    return HandedRow{model, current.row()};
}

PriceWindowData TfrmConsultaProdutos::priceData(const ProductResultModel& model, int row) const
{
    return PriceCheckFor(model, row, m_pricing);
}

// The owner's callback decides what activation does. Without one, Enter moves to the next field,
// and a double click does nothing.
void TfrmConsultaProdutos::resultadoAtivado(int row)
{
    if (onResultadoAtivado)
        onResultadoAtivado(row);
    else if (m_ativadoPorEnter)
        FocusNextField(this);
}

// Fixes the customer and its prices from the caller. Signals are blocked so writing the boxes
// neither discards nor looks the customer up. The code is shown as a number, so "00000123" shows
// as "123". m_clienteFixo makes each showEvent restore and lock the state.
void TfrmConsultaProdutos::LockCustomer(const orders::CustomerProfile& customer, int numeroTabela,
                                        const SearchPricing& pricing)
{
    m_pricing = pricing;
    m_numeroTabela = numeroTabela;
    m_customer = customer;
    {
        const QSignalBlocker code(m_cliente->codeBox()), name(m_cliente->nameBox());
        m_cliente->codeBox()->setText(customer.found ? QString::number(customer.code.toLongLong())
                                                     : QString());
        m_cliente->showName(customer.found ? customer.name : QString());
    }
    m_cliente->setEditable(false);
    for (QWidget* w : std::initializer_list<QWidget*>{btConversoes, cbUF})
        w->setEnabled(false);
    m_clienteFixo = true;
}

// Turns the window into an order picker. It hides the list, e-mail and add-to-order buttons,
// allows multi-row selection, puts the caller's button first in the bar and the caller's panel
// between grid and details, and keeps the origin for openTypedPrice.
void TfrmConsultaProdutos::UseForOrder(const QString& closeCaption, QPushButton* button, QWidget* panel,
                                       int stretch, const QString& origem)
{
    for (QPushButton* b : {btListaPrecos, btListaDescricao, btListaFotos, btEnviarEmail, btAdicionarPedido})
        b->hide();
    btFechar->setText(closeCaption);
    dbgProdutos->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The bar's layout is the QHBoxLayout made in buildActionBar; the cast only guards the insert.
    if (auto* bar = qobject_cast<QHBoxLayout*>(btFechar->parentWidget()->layout()))
        bar->insertWidget(0, button);
    m_splitter->insertWidget(1, panel);
    m_splitter->setStretchFactor(1, stretch);
    m_origem = origem;
}

void TfrmConsultaProdutos::SetCodeHighlight(std::function<bool(const QString& codigo)> rule)
{
    SetProductCodeHighlight(dbgProdutos, std::move(rule));
}

void TfrmConsultaProdutos::btPrecosClick()
{
    // Prices always come from the main result grid, with the description and application joined by
    // a space.
    const auto handed = handedRow(HandedFrom::Result);
    if (!handed)
        return;
    if (!onPrecos) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    PriceWindowData prices = priceData(handed->model, handed->row);
    prices.descricao = handed->text("DESCRICAO") + ' ' + handed->text("APLICACAO");
    onPrecos(prices, this);
    dbgProdutos->setFocus();
}

// Reached by double-clicking a price label. The origin is the caller's, or this window's object
// name, and the customer code is empty without a customer.
void TfrmConsultaProdutos::openTypedPrice()
{
    const auto handed = handedRow(HandedFrom::Result);
    if (!handed)
        return;
    if (!onPrecoDigitado) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    PriceWindowData prices = priceData(handed->model, handed->row);
    prices.descricao = handed->text("DESCRICAO_RESUMIDA");
    onPrecoDigitado(prices, m_origem.isEmpty() ? objectName() : m_origem,
                    m_customer ? m_customer->code : QString(), this);
}

void TfrmConsultaProdutos::btFornecedoresClick()
{
    const auto handed = handedRow(HandedFrom::Result);
    if (!handed)
        return;
    TfrmFornecedoresProduto window(m_db, handed->text("CODIGO"),
                                   handed->text("DESCRICAO") + ' ' + handed->text("APLICACAO"), this);
    // Modal; focus returns to the grid when it closes.
    window.exec();
    dbgProdutos->setFocus();
}

void TfrmConsultaProdutos::btEstruturaKitClick()
{
    const auto handed = handedRow(HandedFrom::Result);
    if (!handed)
        return;
    TfrmComponentesKits::Mostra(m_db, handed->text("CODIGO"), this);
    dbgProdutos->setFocus();
}

void TfrmConsultaProdutos::btAdicionarPedidoClick()
{
    // Works on the focused grid, so a similar product can be added too. An unreleased product is
    // refused before the callback is even checked. The customer code goes as typed and may be
    // empty.
    const auto handed = handedRow(HandedFrom::FocusedGrid);
    if (!handed)
        return;
    if (handed->text("LIBERADO").trimmed() == QLatin1String("N")) {
        ShowMessage(MessageKind::Error, "Produto não liberado para venda.", DialogButton::Ok, this);
        return;
    }
    if (!onAdicionarPedido) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok, this);
        return;
    }
    onAdicionarPedido(handed->text("CODIGO").trimmed(), m_cliente->code());
}

// Fetches every row first, so the lists cover the whole result in the grid's sort order.
QList<PriceListRow> TfrmConsultaProdutos::listRows()
{
    m_result.fetchAll();
    // The rows as the grid shows them: its order and the "Sem ST" view.
    return PriceListRows(
        m_result.count(), [this](int row, const QString& column) { return m_result.text(row, column); },
        [this](int row) {
            return FormatNumber(2, true, false, m_result.value(row, "LiquidoST").toDouble());
        });
}

void TfrmConsultaProdutos::showList(ProductListKind kind, const QString& title, bool showPrice)
{
    // The busy cursor lasts only while the document is built, not during the preview.
    const reports::ReportDocument document = [&] {
        const BusyCursor busy(this);
        return ProductListDocument(m_db, App(), listRows(), kind, title, showPrice);
    }();
    reports::PreviewReport(document, this);
    dbgProdutos->setFocus();
}

void TfrmConsultaProdutos::btListaPrecosClick()
{
    showList(ProductListKind::Resumo, m_nomeRelatorio, true);
}

void TfrmConsultaProdutos::btListaDescricaoClick()
{
    showList(ProductListKind::Descricao, m_nomeRelatorio, true);
}

std::optional<TTipoLista> TfrmConsultaProdutos::chooseListType()
{
    // Returns nothing when the user chose not to build a list.
    const TTipoLista choice = TfrmTipoLista::Escolher("Listagem de Produtos", App().SettingsPath(), this);
    if (!choice.GerarLista)
        return std::nullopt;
    return choice;
}

void TfrmConsultaProdutos::btListaFotosClick()
{
    // Model tml4C5L picks the 4C5L photo layout; any other model picks 5C7L.
    if (const auto choice = chooseListType())
        showList(choice->ModeloLista == TModeloLista::tml4C5L ? ProductListKind::Fotos4C5L
                                                              : ProductListKind::Fotos5C7L,
                 choice->TituloLista, choice->ImprimirPreco);
}

void TfrmConsultaProdutos::btEnviarEmailClick()
{
    const auto choice = chooseListType();
    if (!choice)
        return;
    BusyCursor busy(this);
    // The catalogue sent to the customer always carries the prices, whatever the printed one does.
    const reports::ReportDocument document =
        ProductListDocument(m_db, App(), listRows(),
                            choice->ModeloLista == TModeloLista::tml4C5L ? ProductListKind::Fotos4C5L
                                                                         : ProductListKind::Fotos5C7L,
                            choice->TituloLista, true);
    // The PDF folder is created first if missing. The file is always named Lista.PDF, so each send
    // overwrites the previous one.
    QDir().mkpath(App().PdfDir);
    QString error;
    const bool written = reports::WritePdf(document, App().PdfDir + "Lista.PDF", &error);
    busy.pause();
    if (!written) {
        ShowMessage(MessageKind::Error, "Não foi possível gerar o arquivo Lista.PDF: " + error,
                    DialogButton::Ok, this);
        return;
    }
    // The customer's e-mail and name are filled in only when a customer is shown.
    const bool customer = m_customer && !m_cliente->name().isEmpty();
    AbreEnvioEmail(m_db, customer ? m_customer->email : QString(), "Lista.PDF",
                   customer ? m_customer->name : QString(), reports::EmailKind::Order, App().SellerName, 0,
                   QRect(mapToGlobal(QPoint(0, 0)), size()), this);
}

void TfrmConsultaProdutos::btConversoesClick()
{
    // Reads the code field again first, so a code typed without leaving the field still counts.
    edCodClienteExit();
    if (!m_customer) {
        ShowMessage(MessageKind::Information, "Necessário informar o cliente corretamente", DialogButton::Ok,
                    this);
        return;
    }
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error, "Necessário conexão com a internet.", DialogButton::Ok, this);
        return;
    }
    if (!m_server) {
        ShowMessage(MessageKind::Information, "Falha na conexão ao servidor.", DialogButton::Ok, this);
        return;
    }
    // Panels, close and this button stay disabled under a busy cursor until conversionsEnded,
    // which the completion calls on every outcome.
    m_searchPanel->setEnabled(false);
    m_detailPanel->setEnabled(false);
    btFechar->setEnabled(false);
    btConversoes->setEnabled(false);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    const QString code = m_customer->code;
    m_conversionTask = StartBackgroundTask(
        this,
        [server = m_server, path = m_db.path(), app = App(), code](TaskControl&) {
            store::Database db = store::Database::open(path);
            db.setBusyTimeout(5000);
            return VerificaSistemaCliente(*server, db, app, code);
        },
        [this, name = m_customer->name, code](TaskOutcome<ConversionCheck> outcome) {
            conversionsEnded();
            // Any status but Finished reports the task error. Otherwise the check decides, in
            // order: server unreachable, a server message, the customer having a system installed,
            // and only then the hand-off.
            if (outcome.status != TaskStatus::Finished) {
                ShowMessage(MessageKind::Information, "Erro fazer o processamento: " + outcome.error,
                            DialogButton::Ok, this);
                return;
            }
            const ConversionCheck& check = *outcome.value;
            if (!check.connected)
                ShowMessage(MessageKind::Information, "Falha na conexão ao servidor.", DialogButton::Ok,
                            this);
            else if (!check.mensagem.trimmed().isEmpty())
                ShowMessage(MessageKind::Information,
                            "Houve um erro ao consultar. Verifique " + check.mensagem, DialogButton::Ok,
                            this);
            else if (check.temSistema)
                ShowMessage(
                    MessageKind::Information,
                    "Cliente tem sistema instalado. Os lançamentos das conversões não podem ser feitos aqui.",
                    DialogButton::Ok, this);
            else if (onConversoes)
                onConversoes(code, name, this);
            else
                ShowMessage(MessageKind::Information, QString::fromUtf8(kNotAvailable), DialogButton::Ok,
                            this);
        });
}

// Undoes what btConversoesClick set; restoreOverrideCursor pairs with its setOverrideCursor.
void TfrmConsultaProdutos::conversionsEnded()
{
    QApplication::restoreOverrideCursor();
    m_searchPanel->setEnabled(true);
    m_detailPanel->setEnabled(true);
    btFechar->setEnabled(true);
    btConversoes->setEnabled(true);
}

// Clearing m_shownOnce makes the next show refill the lists and rerun a variant's search. An
// owner's onFechar replaces close(), so the window can be kept for reuse.
void TfrmConsultaProdutos::btFecharClick()
{
    discardResult();
    m_shownOnce = false;
    if (onFechar)
        onFechar();
    else
        close();
}

void TfrmConsultaProdutos::keyPressEvent(QKeyEvent* event)
{
    // Escape closes only while close is enabled, so not during a conversions check.
    if (event->key() == Qt::Key_Escape && btFechar->isEnabled()) {
        btFecharClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TfrmConsultaProdutos::eventFilter(QObject* watched, QEvent* event)
{
    // Remembers which grid took focus last, for handedRow(FocusedGrid).
    if (event->type() == QEvent::FocusIn && (watched == dbgProdutos || watched == dbgSimilares))
        m_similarSelecionado = watched == dbgSimilares;
    if (event->type() == QEvent::MouseButtonDblClick) {
        // A double click on a detail value copies its text. On a price label, with a result
        // present, it also opens the typed-price window. The event is consumed.
        if (auto* label = qobject_cast<QLabel*>(watched); label && m_details.key(label).size() > 0) {
            QGuiApplication::clipboard()->setText(label->text());
            const QString caption = m_details.key(label);
            if ((caption == "Preço Bruto:" || caption == "Promoção:" || caption == "C/ Imposto:") &&
                !m_result.isEmpty())
                openTypedPrice();
            return true;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool grid = watched == dbgProdutos || watched == dbgSimilares;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter on the main grid activates its current row, with m_ativadoPorEnter set so
    // resultadoAtivado can move on when no callback is set.
    if (watched == dbgProdutos && enter) {
        if (dbgProdutos->currentIndex().isValid()) {
            m_ativadoPorEnter = true;
            resultadoAtivado(dbgProdutos->currentIndex().row());
            m_ativadoPorEnter = false;
        } else {
            FocusNextField(this);
        }
        return true;
    }
    if (watched == dbgSimilares && enter) {
        FocusNextField(this);
        return true;
    }
    // Page Down searches from any filtered widget but the grids.
    if (key->key() == Qt::Key_PageDown && !grid) {
        btPesquisarClick();
        return true;
    }
    // Enter on a button keeps its own meaning.
    if (enter && qobject_cast<QPushButton*>(watched))
        return QWidget::eventFilter(watched, event);
    // Enter in a filled search field searches, and in an empty one moves on. The customer box
    // first looks the customer up, and the dates always move on.
    if (enter && !grid) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const bool customerBox = edit == m_cliente->codeBox();
        const bool searchBox = edit && !customerBox && edit != meDataInicio && edit != meDataFim;
        if (customerBox)
            edCodClienteExit();
        if (searchBox && !edit->text().trimmed().isEmpty())
            btPesquisarClick();
        else
            FocusNextField(this);
        return true;
    }
    if (key->key() == Qt::Key_Escape && btFechar->isEnabled()) {
        btFecharClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Promotion variant: ckPromocao is checked and locked.
TfrmConsultaPromocao::TfrmConsultaPromocao(store::Database& db, TClientModule* server, QWidget* parent)
    : TfrmConsultaProdutos(db, server, Variant::Promocao, parent)
{
}

// Launch variant: ckLancamento is checked and locked.
TfrmConsultaLancamentos::TfrmConsultaLancamentos(store::Database& db, TClientModule* server, QWidget* parent)
    : TfrmConsultaProdutos(db, server, Variant::Lancamentos, parent)
{
}
