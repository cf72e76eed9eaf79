/*
 * A window for assembling promotions. A customer code and the ST/IPI choices set m_customer and
 * the prices. The promotion grid on the left chooses which items loadItems shows, and the
 * new-items panel adds one code or a filtered set through insertProducts. The bottom buttons print
 * a photo price list, e-mail it as a PDF or preview a flyer. Every reload of the item grid goes
 * through loadItems, which also refreshes the count and the buttons. m_adding marks an insert in
 * progress and blocks closing, deleting, new promotions and further adds. Dialogs, previews, mail
 * and import go through m_services.
 */
#include "promotions/ui/TfrmMontagemPromocoes.h"

#include "catalogue/ProductSearch.h"
#include "common/ProgramSettings.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "reports/ReportDocument.h"
#include "reports/ui/ReportPreview.h"
#include "reports/ui/TfrmEnvioEmail.h"
#include "store/RecordLookups.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>

using promotions::AssemblyItem;
using promotions::PromotionRow;

namespace {

// Written into App().PdfDir; sendMail receives only this name as the attachment, not the full
// path.
const QString kPromotionPdf = QStringLiteral("Promocao.PDF");

// Nothing when the dialog is cancelled; an empty text confirmed with OK is returned as is and
// CheckName then refuses it.
std::optional<QString> AskName(QWidget* parent, const QString& title, const QString& current)
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, title, QStringLiteral("Descrição"), QLineEdit::Normal, current, &ok);
    return ok ? std::optional<QString>(name) : std::nullopt;
}

QRadioButton* Choice(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

TfrmMontagemPromocoes::TfrmMontagemPromocoes(store::Database& db, QWidget* parent) : QWidget(parent), m_db(db)
{
    setObjectName("TfrmMontagemPromocoes");
    setWindowTitle(QStringLiteral("Montagem Promoções"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Default services. SetServices keeps any of these that a caller leaves empty, but importItems
    // has no default, so Importar stays disabled until one is given.
    m_services.askName = AskName;
    m_services.chooseListType = [](const QString&, QWidget*) { return TTipoLista{}; };
    m_services.viewReport = [](const reports::ReportDocument& document, QWidget* owner) {
        reports::PreviewReport(document, owner);
    };
    // The e-mail window is anchored on the calling widget's rectangle in screen coordinates.
    m_services.sendMail = [this](QWidget* from, const QString& attachment) {
        AbreEnvioEmail(m_db, QString(), attachment, QString(), reports::EmailKind::Order, App().SellerName, 0,
                       QRect(from->mapToGlobal(QPoint(0, 0)), from->size()), from);
    };
    // The pricing used before any customer code is typed, and whose settings stay in place when
    // the code is cleared.
    m_customer = promotions::DefaultPricingCustomer(m_db);

    // The customer and the tax choices.
    m_customerField = new CustomerField(this);
    m_customerField->setDigits(6);
    m_customerField->setNameLookup(store::CustomerNames(m_db));
    m_customerField->setPicker(
        [this](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(m_db), anchor).Choose(); });
    m_customerField->setPickedAsNumber(true);
    m_customerField->setLookUpOn(CustomerField::LookUpOn::Demand);
    m_customerField->codeBox()->setFixedWidth(90);
    m_customerField->searchButton()->setFixedWidth(32);
    TintWhenFocused(m_customerField->codeBox());
    // Both leaving the code box and picking from the list lead to the same lookup; m_lookedUpCode
    // in edCodClienteExit stops the second call from looking the same code up again.
    connect(m_customerField->codeBox(), &QLineEdit::editingFinished, this,
            &TfrmMontagemPromocoes::edCodClienteExit);
    connect(m_customerField, &CustomerField::picked, this, &TfrmMontagemPromocoes::edCodClienteExit);
    rbSemST = Choice(QStringLiteral("Sem ST"), "rbSemST", this);
    rbComST = Choice(QStringLiteral("Com ST"), "rbComST", this);
    rbSemIPI = Choice(QStringLiteral("Sem IPI"), "rbSemIPI", this);
    rbComIPI = Choice(QStringLiteral("Com IPI"), "rbComIPI", this);
    auto* st = new QButtonGroup(this);
    st->addButton(rbSemST);
    st->addButton(rbComST);
    auto* ipi = new QButtonGroup(this);
    ipi->addButton(rbSemIPI);
    ipi->addButton(rbComIPI);
    rbSemST->setChecked(true);
    rbSemIPI->setChecked(true);
    // Each pair is exclusive, so the Com button toggles on every change of its pair; one
    // connection per pair reloads the items once per change.
    for (QRadioButton* button : {rbComST, rbComIPI})
        connect(button, &QRadioButton::toggled, this, [this] { loadItems(); });

    auto* customerBox = new QGroupBox(this);
    auto* customerRow = new QHBoxLayout(customerBox);
    customerRow->addWidget(new QLabel(QStringLiteral("Cliente:"), customerBox));
    m_customerField->placeIn(customerRow);
    customerRow->addSpacing(16);
    customerRow->addWidget(rbSemST);
    customerRow->addWidget(rbComST);
    customerRow->addSpacing(16);
    customerRow->addWidget(rbSemIPI);
    customerRow->addWidget(rbComIPI);

    // The promotions.
    m_promotions = new RowTableModel<PromotionRow>(
        {{.title = QStringLiteral("Descrição"),
          .name = "DESCRICAO",
          .field = [](const PromotionRow& r) -> QVariant { return r.DESCRICAO; }}},
        this);
    dbgPromocao = new QTableView(this);
    dbgPromocao->setObjectName("dbgPromocao");
    dbgPromocao->setModel(m_promotions);
    SetUpResultGrid(dbgPromocao, {.singleSelection = true, .tabLeavesGrid = true});
    dbgPromocao->setSortingEnabled(true);
    // Newest first until the title is clicked.
    dbgPromocao->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    dbgPromocao->horizontalHeader()->setStretchLastSection(true);
    dbgPromocao->setMinimumWidth(200);
    dbgPromocao->setMaximumWidth(320);
    connect(dbgPromocao, &QTableView::doubleClicked, this, &TfrmMontagemPromocoes::renamePromotion);
    // Choosing another promotion reloads its items; refreshPromotions blocks this signal while it
    // fills the grid and loads once itself.
    connect(dbgPromocao->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { loadItems(); });

    // New items.
    auto* entry = new QGroupBox(QStringLiteral("Lançamento de novos itens"), this);
    edCodProduto = new QLineEdit(entry);
    edCodProduto->setObjectName("edCodProduto");
    edCodProduto->setMaxLength(App().ProductCodeLength);
    edCodProduto->setFixedWidth(150);
    SetUpperCase(edCodProduto);
    TintWhenFocused(edCodProduto);
    connect(edCodProduto, &QLineEdit::editingFinished, this, &TfrmMontagemPromocoes::edCodProdutoExit);
    btBuscaProduto = new QPushButton(QStringLiteral("..."), entry);
    btBuscaProduto->setObjectName("btBuscaProduto");
    btBuscaProduto->setFixedWidth(32);
    // The picker fills the code and runs the same lookup as leaving the box; a cancelled pick or
    // an empty choice changes nothing.
    connect(btBuscaProduto, &QPushButton::clicked, this, [this] {
        if (const auto choice = TfrmBuscaCadastro(store::ProductRecords(m_db), edCodProduto).Choose();
            choice && !choice->LookupText.isEmpty()) {
            edCodProduto->setText(choice->LookupText);
            edCodProdutoExit();
        }
    });
    lbDescricaoProduto = new QLabel(entry);
    lbDescricaoProduto->setObjectName("lbDescricaoProduto");
    lbDescricaoProduto->setMinimumWidth(120);
    cbGrupo = new QComboBox(entry);
    cbGrupo->setObjectName("cbGrupo");
    cbFornecedor = new QComboBox(entry);
    cbFornecedor->setObjectName("cbFornecedor");
    cbOferta = new QComboBox(entry);
    cbOferta->setObjectName("cbOferta");
    // Long group, supplier and offer names are not allowed to widen the window past the screen.
    for (QComboBox* box : {cbGrupo, cbFornecedor, cbOferta}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
    }
    edMontadora = new QLineEdit(entry);
    edMontadora->setObjectName("edMontadora");
    edMontadora->setMaxLength(20);
    SetUpperCase(edMontadora);
    edContato = new QLineEdit(entry);
    edContato->setObjectName("edContato");
    edContato->setMaxLength(150);
    for (QLineEdit* edit : {edMontadora, edContato})
        TintWhenFocused(edit);
    btAdicionarProduto = new QPushButton(QStringLiteral("Adicionar &Produto"), entry);
    btAdicionarProduto->setObjectName("btAdicionarProduto");
    connect(btAdicionarProduto, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btAdicionarProdutoClick);
    pbProgresso = new QProgressBar(entry);
    pbProgresso->setObjectName("pbProgresso");
    pbProgresso->setVisible(false);

    auto* grid = new QGridLayout(entry);
    const auto caption = [entry](const QString& text) {
        auto* label = new QLabel(text, entry);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    auto* productRow = new QHBoxLayout;
    productRow->addWidget(edCodProduto);
    productRow->addWidget(btBuscaProduto);
    productRow->addWidget(lbDescricaoProduto, 1);
    grid->addWidget(caption(QStringLiteral("Produto:")), 0, 0);
    grid->addLayout(productRow, 0, 1, 1, 3);
    grid->addWidget(caption(QStringLiteral("Grupo:")), 1, 0);
    grid->addWidget(cbGrupo, 1, 1);
    grid->addWidget(caption(QStringLiteral("Fornecedor:")), 1, 2);
    grid->addWidget(cbFornecedor, 1, 3);
    grid->addWidget(caption(QStringLiteral("Oferta:")), 2, 0);
    grid->addWidget(cbOferta, 2, 1);
    grid->addWidget(caption(QStringLiteral("Montadora:")), 2, 2);
    grid->addWidget(edMontadora, 2, 3);
    grid->addWidget(caption(QStringLiteral("Contato:")), 3, 0);
    grid->addWidget(edContato, 3, 1, 1, 3);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(btAdicionarProduto);
    addRow->addWidget(pbProgresso, 1);
    grid->addLayout(addRow, 4, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The items.
    QList<TableColumn<AssemblyItem>> columns;
    for (const promotions::ItemColumn& column : promotions::ItemColumns())
        columns.append({.title = QString::fromUtf8(column.caption), .field = column.value});
    m_items = new RowTableModel<AssemblyItem>(columns, this);
    m_items->setAlternateRows(true);
    dbgItens = new QTableView(this);
    dbgItens->setObjectName("dbgItens");
    dbgItens->setModel(m_items);
    SetUpResultGrid(dbgItens, {.tabLeavesGrid = true});
    // Widths in the order of ItemColumns, set by position.
    const int widths[] = {130, 110, 130, 100, 110, 300, 300, 80, 300};
    for (int c = 0; c < int(std::size(widths)); ++c)
        dbgItens->setColumnWidth(c, widths[c]);
    cbOrdem = new QComboBox(this);
    cbOrdem->setObjectName("cbOrdem");
    cbOrdem->setMinimumWidth(240);
    // The combo's indexes match the item columns, so its index is the column passed to SortItems
    // and stored as the promotion order.
    for (const promotions::ItemColumn& column : promotions::ItemColumns())
        cbOrdem->addItem(QString::fromUtf8(column.caption));
    // Each change of order is saved to the settings and reapplied by a reload.
    connect(cbOrdem, &QComboBox::currentIndexChanged, this, &TfrmMontagemPromocoes::orderChanged);
    lbQuantidade = new QLabel(this);
    lbQuantidade->setObjectName("lbQuantidade");

    // The actions.
    btImportar = MakeButton(this, QStringLiteral("&Importar"), QStringLiteral("btImportar"));
    btFolder = MakeButton(this, QStringLiteral("&Folder"), QStringLiteral("btFolder"));
    btEnviarEmail = MakeButton(this, QStringLiteral("En&viar E-mail"), QStringLiteral("btEnviarEmail"));
    btListaPrecos = MakeButton(this, QStringLiteral("&Lista de Preços"), QStringLiteral("btListaPrecos"));
    btNovaPromocao = MakeButton(this, QStringLiteral("&Nova Promoção"), QStringLiteral("btNovaPromocao"));
    btFechar = MakeButton(this, QStringLiteral("&Fechar"), QStringLiteral("btFechar"));
    connect(btImportar, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btImportarClick);
    connect(btFolder, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btFolderClick);
    connect(btEnviarEmail, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btEnviarEmailClick);
    connect(btListaPrecos, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btListaPrecosClick);
    connect(btNovaPromocao, &QPushButton::clicked, this, &TfrmMontagemPromocoes::btNovaPromocaoClick);
    connect(btFechar, &QPushButton::clicked, this, &QWidget::close);

    auto* orderRow = new QHBoxLayout;
    orderRow->addWidget(new QLabel(QStringLiteral("Ordem:"), this));
    orderRow->addWidget(cbOrdem);
    orderRow->addStretch(1);
    orderRow->addWidget(lbQuantidade);
    auto* right = new QVBoxLayout;
    right->addWidget(entry);
    right->addLayout(orderRow);
    right->addWidget(dbgItens, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(dbgPromocao);
    middle->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {btImportar, btFolder, btEnviarEmail, btListaPrecos, btNovaPromocao})
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(customerBox);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // Tab reaches the Sem button of each pair, and from there the pair is left on the next Tab.
    setTabOrder(m_customerField->codeBox(), rbSemST);
    setTabOrder(rbSemST, rbSemIPI);
    setTabOrder(rbSemIPI, dbgPromocao);
    setTabOrder(dbgPromocao, edCodProduto);
    setTabOrder(edCodProduto, cbGrupo);
    setTabOrder(cbGrupo, cbFornecedor);
    setTabOrder(cbFornecedor, cbOferta);
    setTabOrder(cbOferta, edMontadora);
    setTabOrder(edMontadora, edContato);
    setTabOrder(edContato, btAdicionarProduto);
    setTabOrder(btAdicionarProduto, cbOrdem);
    setTabOrder(cbOrdem, dbgItens);
    setTabOrder(dbgItens, btImportar);
    setTabOrder(btImportar, btFolder);
    setTabOrder(btFolder, btEnviarEmail);
    setTabOrder(btEnviarEmail, btListaPrecos);
    setTabOrder(btListaPrecos, btNovaPromocao);
    setTabOrder(btNovaPromocao, btFechar);
    m_customerField->attachPicker();
    AttachPickerButton(edCodProduto, btBuscaProduto);
    InstallEnterMovesFocus(this);
    // The filter is installed on every child that exists now; widgets created later are not
    // watched for Escape, Delete or focus.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    // Everything that needs a selected promotion starts disabled, because none is selected yet.
    updateButtons();
}

void TfrmMontagemPromocoes::SetServices(Services services)
{
    // Missing callbacks fall back to the current ones, so a partial Services keeps the defaults
    // for the rest.
    if (!services.askName)
        services.askName = m_services.askName;
    if (!services.chooseListType)
        services.chooseListType = m_services.chooseListType;
    if (!services.viewReport)
        services.viewReport = m_services.viewReport;
    if (!services.sendMail)
        services.sendMail = m_services.sendMail;
    m_services = std::move(services);
    updateButtons();
}

void TfrmMontagemPromocoes::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The lists and settings are loaded only on the first show; later shows keep what the user
    // chose.
    if (m_shown)
        return;
    m_shown = true;
    const ProgramSettings settings(App().SettingsPath());
    edContato->setText(settings.promotionContact());
    {
        // Blocked so that restoring the saved order neither saves it again nor reloads through
        // orderChanged. A stored order past the last column falls back to the first.
        const QSignalBlocker block(cbOrdem);
        const int order = settings.promotionOrder();
        cbOrdem->setCurrentIndex(order < cbOrdem->count() ? order : 0);
    }
    try {
        // A blank first entry means no filter; btAdicionarProdutoClick treats index 0 as blank. A
        // failed read leaves the lists filled as far as they got.
        cbGrupo->addItem(QString());
        cbGrupo->addItems(catalogue::GroupList(m_db));
        cbFornecedor->addItem(QString());
        cbFornecedor->addItems(promotions::SupplierList(m_db));
        cbOferta->addItem(QString());
        for (const catalogue::Offer& offer : catalogue::OfferList(m_db))
            cbOferta->addItem(offer.titulo, offer.id);
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura das listas: ") + error.message(),
                    DialogButton::Ok, this);
    }
    // A promotion already chosen through SelecionaPromocao before the window was shown is kept.
    if (PromocaoSelecionada() == 0)
        refreshPromotions(0);
    dbgPromocao->setFocus();
}

void TfrmMontagemPromocoes::closeEvent(QCloseEvent* event)
{
    // An insert still running keeps the window open.
    if (m_adding) {
        event->ignore();
        return;
    }
    // The contact typed is stored on every close.
    saveContact();
    QWidget::closeEvent(event);
}

bool TfrmMontagemPromocoes::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Escape closes only while Fechar is enabled, that is never during an insert.
        if (key == Qt::Key_Escape && btFechar->isEnabled()) {
            btFechar->click();
            return true;
        }
        // Delete acts on the grid that holds the focus and is ignored while products are being
        // added.
        if (key == Qt::Key_Delete && !m_adding) {
            if (watched == dbgPromocao) {
                deletePromotion();
                return true;
            }
            if (watched == dbgItens) {
                deleteItem();
                return true;
            }
        }
    }
    // Entering another field of the new-items panel clears the product's description.
    if (event->type() == QEvent::FocusIn && watched != edCodProduto && watched != btBuscaProduto &&
        (watched == cbGrupo || watched == cbFornecedor || watched == cbOferta || watched == edMontadora ||
         watched == edContato || watched == btAdicionarProduto))
        lbDescricaoProduto->clear();
    return QWidget::eventFilter(watched, event);
}

// An empty row, with id 0, when nothing is current. Throughout the window, id 0 means that no
// promotion is selected.
PromotionRow TfrmMontagemPromocoes::currentPromotion() const
{
    const QModelIndex current = dbgPromocao->currentIndex();
    if (!current.isValid() || current.row() >= m_promotions->rowCount())
        return {};
    return m_promotions->row(current.row());
}

qint64 TfrmMontagemPromocoes::PromocaoSelecionada() const
{
    return currentPromotion().IDPROMOCAO;
}

const std::vector<AssemblyItem>& TfrmMontagemPromocoes::Itens() const
{
    return m_items->rows();
}

// On a read error the list comes back empty and the grid is cleared.
void TfrmMontagemPromocoes::refreshPromotions(qint64 select, int fallbackRow)
{
    std::vector<PromotionRow> rows;
    try {
        rows = promotions::ListPromotions(m_db);
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura das promoções: ") + error.message(),
                    DialogButton::Ok, this);
    }
    {
        // Signals are blocked so that filling and selecting do not trigger a reload for each
        // change; loadItems runs once at the end.
        const QSignalBlocker block(dbgPromocao->selectionModel());
        m_promotions->setRows(std::move(rows));
        // A click on the title sorted the list: it stays sorted.
        if (dbgPromocao->horizontalHeader()->sortIndicatorSection() == 0)
            m_promotions->sort(0, dbgPromocao->horizontalHeader()->sortIndicatorOrder());
        // The promotion with id `select` becomes current. Without it, the row fallbackRow is used,
        // clamped into the list: deleting the last of three rows (row 2) leaves two rows and
        // selects row 1.
        int target = -1;
        for (int r = 0; r < m_promotions->rowCount(); ++r)
            if (m_promotions->row(r).IDPROMOCAO == select)
                target = r;
        if (target < 0 && m_promotions->rowCount() > 0)
            target = std::clamp(fallbackRow < 0 ? 0 : fallbackRow, 0, m_promotions->rowCount() - 1);
        if (target >= 0)
            dbgPromocao->setCurrentIndex(m_promotions->index(target, 0));
    }
    loadItems();
}

// True only when that id exists after the reload; otherwise the fallback row is current.
bool TfrmMontagemPromocoes::SelecionaPromocao(qint64 id)
{
    refreshPromotions(id);
    return PromocaoSelecionada() == id;
}

// With no promotion selected, or after a read error, the grid is emptied.
void TfrmMontagemPromocoes::loadItems()
{
    std::vector<AssemblyItem> items;
    if (const qint64 id = PromocaoSelecionada(); id != 0) {
        try {
            items = promotions::LoadAssemblyItems(
                m_db, id, m_customer, {.withST = rbComST->isChecked(), .withIPI = rbComIPI->isChecked()});
        } catch (const store::DbError& error) {
            ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura dos itens: ") + error.message(),
                        DialogButton::Ok, this);
        }
    }
    // Sorted before the rows reach the model, so the grid shows the chosen order at once.
    promotions::SortItems(items, cbOrdem->currentIndex());
    // The current row is kept by position and clamped: row 5 with three items left becomes row 2,
    // and no current row becomes row 0.
    const int row = dbgItens->currentIndex().row();
    m_items->setRows(std::move(items));
    if (m_items->rowCount() > 0)
        dbgItens->setCurrentIndex(m_items->index(std::clamp(row, 0, m_items->rowCount() - 1), 0));
    lbQuantidade->setText(promotions::ItemCountText(m_items->rowCount()));
    updateButtons();
}

void TfrmMontagemPromocoes::orderChanged(int column)
{
    // Saved at once, so the order survives even if the window is never closed normally.
    ProgramSettings settings(App().SettingsPath());
    settings.setPromotionOrder(column);
    settings.save();
    loadItems();
}

void TfrmMontagemPromocoes::updateButtons()
{
    // The list, e-mail and flyer buttons need items to print; Importar also needs an import
    // service.
    const bool selected = PromocaoSelecionada() != 0;
    const bool withItems = selected && m_items->rowCount() > 0;
    btAdicionarProduto->setEnabled(selected && !m_adding);
    btNovaPromocao->setEnabled(!m_adding);
    btImportar->setEnabled(selected && !m_adding && bool(m_services.importItems));
    for (QPushButton* button : {btListaPrecos, btEnviarEmail, btFolder})
        button->setEnabled(withItems && !m_adding);
    btFechar->setEnabled(!m_adding);
}

// Called before each print or send, and on close, so the settings always hold the contact that was
// last used.
void TfrmMontagemPromocoes::saveContact()
{
    ProgramSettings settings(App().SettingsPath());
    settings.setPromotionContact(edContato->text());
    settings.save();
}

// Runs on leaving the code box and on a pick; the guard skips a code already looked up and a
// lookup that the field itself is still running.
void TfrmMontagemPromocoes::edCodClienteExit()
{
    const QString code = m_customerField->codeBox()->text().trimmed();
    if (code == m_lookedUpCode || m_customerField->lookingUp())
        return;
    m_lookedUpCode = code;
    // "0" counts as no customer, just like an empty box.
    if (code.isEmpty() || code == QLatin1String("0")) {
        // The customer's settings stay as they were; without a name no ST is computed.
        m_customer.code.clear();
        m_customer.name.clear();
        m_customerField->showName(QString());
        loadItems();
        return;
    }
    std::optional<promotions::PricingCustomer> found;
    try {
        found = promotions::FindPricingCustomer(m_db, code);
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura do cliente: ") + error.message(),
                    DialogButton::Ok, this);
    }
    if (found) {
        // A found customer replaces every pricing setting, including the price table, state
        // discount and tax flags.
        m_customer = *found;
        m_customerField->showName(m_customer.name);
        loadItems();
        return;
    }
    // An unknown code is kept without a name, and the previous customer's other settings stay in
    // place.
    m_customer.code = code;
    m_customer.name.clear();
    m_customerField->showName(QString());
    loadItems();
    m_lookedUpCode.clear(); // the same code typed again is looked up again
    m_customerField->tellNotFound();
}

void TfrmMontagemPromocoes::edCodProdutoExit()
{
    const QString code = edCodProduto->text().trimmed();
    // Ignored while an insert runs, so the insert's focus changes cannot add codes a second time.
    if (code.isEmpty() || m_adding)
        return;
    std::optional<promotions::ProductMatch> found;
    try {
        found = promotions::FindProduct(m_db, code);
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura do produto: ") + error.message(),
                    DialogButton::Ok, this);
        return;
    }
    // Focus returns to the code so it can be corrected before the message is shown.
    if (!found) {
        lbDescricaoProduto->clear();
        edCodProduto->setFocus();
        ShowMessage(MessageKind::Information, QStringLiteral("Produto não localizado."), DialogButton::Ok,
                    this);
        return;
    }
    // The description stays shown until another field of the panel takes focus (see eventFilter).
    lbDescricaoProduto->setText(found->text);
    // Without a selected promotion the code is only looked up, not added; the box is cleared in
    // both cases.
    if (PromocaoSelecionada() != 0)
        insertProducts({found->code});
    edCodProduto->clear();
    edCodProduto->setFocus();
}

void TfrmMontagemPromocoes::btAdicionarProdutoClick()
{
    if (PromocaoSelecionada() == 0 || m_adding)
        return;
    promotions::Criteria criteria;
    // Index 0 is the blank entry, which means that the filter is not used.
    criteria.group = cbGrupo->currentIndex() > 0 ? cbGrupo->currentText() : QString();
    criteria.supplier = cbFornecedor->currentIndex() > 0 ? cbFornecedor->currentText() : QString();
    if (cbOferta->currentIndex() > 0)
        criteria.offerId = cbOferta->currentData().toLongLong();
    // The maker text is passed exactly as typed; CandidateCodes interprets its words.
    criteria.maker = edMontadora->text();
    QStringList codes;
    try {
        BusyCursor busy(this);
        codes = promotions::CandidateCodes(m_db, criteria);
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na seleção dos produtos: ") + error.message(),
                    DialogButton::Ok, this);
        return;
    }
    // An empty selection is reported here, so insertProducts is never called with an empty list
    // from this button.
    if (codes.isEmpty()) {
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Nenhum produto encontrado para a opção escolhida."), DialogButton::Ok,
                    this);
        return;
    }
    insertProducts(codes);
}

void TfrmMontagemPromocoes::insertProducts(const QStringList& codes)
{
    const qint64 id = PromocaoSelecionada();
    if (id == 0 || codes.isEmpty())
        return;
    // Set before anything else so that close, Delete, the buttons and the product box all refuse
    // to run during the insert.
    m_adding = true;
    updateButtons();
    // AddProducts is a single call, so the bar shows only the start and the finish.
    pbProgresso->setRange(0, int(codes.size()));
    pbProgresso->setValue(0);
    pbProgresso->setVisible(true);
    // Repaints are held off while the grids change, and are allowed again only after the reload.
    dbgPromocao->setUpdatesEnabled(false);
    dbgItens->setUpdatesEnabled(false);
    promotions::Added added;
    {
        BusyCursor busy(this);
        // All codes are added in one transaction; duplicates count as skipped and are not
        // reported.
        added = promotions::AddProducts(m_db, id, codes);
    }
    pbProgresso->setValue(int(codes.size()));
    loadItems();
    dbgPromocao->setUpdatesEnabled(true);
    dbgItens->setUpdatesEnabled(true);
    m_adding = false;
    pbProgresso->setVisible(false);
    updateButtons();
    // The error is shown only after the window has returned to its normal state.
    if (!added.ok())
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Os produtos não foram incluídos na promoção: ") + added.error,
                    DialogButton::Ok, this);
}

void TfrmMontagemPromocoes::btNovaPromocaoClick()
{
    if (m_adding)
        return;
    const std::optional<QString> name =
        m_services.askName(this, QStringLiteral("Nova promoção (Máximo 40 caracteres)"), QString());
    if (!name)
        return;
    // CreatePromotion stores the name in capitals and checks its length.
    const promotions::Change made = promotions::CreatePromotion(m_db, *name);
    if (!made.ok()) {
        ShowMessage(MessageKind::Error, made.error, DialogButton::Ok, this);
        return;
    }
    refreshPromotions(made.id);
    // The filters are reset to their blank entry, or to no entry when a list is empty, so the new
    // promotion starts without a filter.
    for (QComboBox* box : {cbGrupo, cbFornecedor, cbOferta})
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
    edCodProduto->setFocus();
}

// Reached by a double click on a promotion; the name is stored exactly as typed.
void TfrmMontagemPromocoes::renamePromotion()
{
    const PromotionRow current = currentPromotion();
    if (current.IDPROMOCAO == 0 || m_adding)
        return;
    const std::optional<QString> name = m_services.askName(
        this, QStringLiteral("Descrição promoção (Máximo 40 caracteres)"), current.DESCRICAO);
    if (!name)
        return;
    const promotions::Change changed = promotions::RenamePromotion(m_db, current.IDPROMOCAO, *name);
    if (!changed.ok()) {
        ShowMessage(MessageKind::Error, changed.error, DialogButton::Ok, this);
        return;
    }
    // The same promotion stays selected, wherever the new name sorts it to.
    refreshPromotions(current.IDPROMOCAO);
}

void TfrmMontagemPromocoes::deletePromotion()
{
    const PromotionRow current = currentPromotion();
    if (current.IDPROMOCAO == 0)
        return;
    if (ShowMessage(MessageKind::Confirmation, promotions::DeletePromotionQuestion(current.DESCRICAO),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // The row is remembered so that the selection lands on the same position after the refresh;
    // the refresh also runs after an error.
    const int row = dbgPromocao->currentIndex().row();
    const promotions::Change deleted = promotions::DeletePromotion(m_db, current.IDPROMOCAO);
    if (!deleted.ok())
        ShowMessage(MessageKind::Error, QStringLiteral("Erro ao excluir a promoção: ") + deleted.error,
                    DialogButton::Ok, this);
    refreshPromotions(0, row);
}

void TfrmMontagemPromocoes::deleteItem()
{
    const QModelIndex current = dbgItens->currentIndex();
    if (!current.isValid() || current.row() >= m_items->rowCount())
        return;
    // A copy is taken, because the confirmation dialog can let the model change before the item is
    // deleted.
    const AssemblyItem item = m_items->row(current.row());
    if (ShowMessage(MessageKind::Confirmation, promotions::DeleteItemQuestion(item.CODIGO_PRODUTO),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // The item is deleted by its own row id (IDITENS), not by its product code.
    const promotions::Change deleted = promotions::DeleteItem(m_db, item.IDITENS);
    if (!deleted.ok())
        ShowMessage(MessageKind::Error, QStringLiteral("Erro ao excluir o item: ") + deleted.error,
                    DialogButton::Ok, this);
    loadItems();
}

void TfrmMontagemPromocoes::btImportarClick()
{
    if (PromocaoSelecionada() == 0 || !m_services.importItems)
        return;
    if (m_items->rowCount() > 0 &&
        ShowMessage(
            MessageKind::Confirmation,
            QStringLiteral("A promoção selecionada já contém produtos lançados.\nTem certeza que deseja "
                           "importar mais produtos?"),
            DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    const QPoint bottomLeft = btImportar->mapToGlobal(QPoint(0, btImportar->height()));
    // The import service receives a callback that adds the chosen codes through insertProducts to
    // the promotion selected at that moment.
    m_services.importItems(this, bottomLeft, [this](const QStringList& codes) { insertProducts(codes); });
    // When the grid holds items, the first one becomes current.
    if (m_items->rowCount() > 0)
        dbgItens->setCurrentIndex(m_items->index(0, 0));
}

void TfrmMontagemPromocoes::btListaPrecosClick()
{
    const PromotionRow promotion = currentPromotion();
    if (promotion.IDPROMOCAO == 0 || m_items->rowCount() == 0)
        return;
    // The contact is saved first so that the settings hold what is printed.
    saveContact();
    const TTipoLista choice = m_services.chooseListType(QString(), this);
    if (!choice.GerarLista)
        return;
    promotions::PhotoListOptions options;
    options.layout = choice.ModeloLista;
    options.title = promotion.DESCRICAO;
    options.contact = edContato->text();
    options.showPrice = choice.ImprimirPreco;
    // The promotion's own header art is used when a picture named after it exists; empty
    // otherwise.
    options.headerPicture =
        promotions::PictureNamedAfter(App().ImagesDir, promotion.DESCRICAO, App().ImageExtension);
    options.imagesDir = App().ImagesDir;
    options.imageExtension = App().ImageExtension;
    reports::ReportDocument document;
    {
        BusyCursor busy(this);
        document =
            promotions::PhotoListDocument(m_db, promotions::PhotoListRows(m_items->rows(), true), options);
    }
    m_services.viewReport(document, this);
    dbgItens->setFocus();
}

void TfrmMontagemPromocoes::btEnviarEmailClick()
{
    const PromotionRow promotion = currentPromotion();
    if (promotion.IDPROMOCAO == 0 || m_items->rowCount() == 0)
        return;
    saveContact();
    // The PDF folder is created if needed before anything is written into it.
    QDir().mkpath(App().PdfDir);
    const TTipoLista choice = m_services.chooseListType(promotion.DESCRICAO, this);
    if (!choice.GerarLista)
        return;
    promotions::PhotoListOptions options;
    options.layout = choice.ModeloLista;
    // The title comes from the list dialog, which was offered the promotion's name; prices are
    // always printed in the file that is sent.
    options.title = choice.TituloLista;
    options.contact = edContato->text();
    options.showPrice = true;
    options.imagesDir = App().ImagesDir;
    options.imageExtension = App().ImageExtension;
    QString error;
    bool written = false;
    {
        BusyCursor busy(this);
        // The file sent lists every item, those without stock too.
        written = reports::WritePdf(
            promotions::PhotoListDocument(m_db, promotions::PhotoListRows(m_items->rows(), false), options),
            QDir(App().PdfDir).filePath(kPromotionPdf), &error);
    }
    // Mail is offered only after the file has been written.
    if (!written) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Não foi possível gerar o arquivo Promocao.PDF: ") + error,
                    DialogButton::Ok, this);
        return;
    }
    m_services.sendMail(this, kPromotionPdf);
    dbgItens->setFocus();
}

void TfrmMontagemPromocoes::btFolderClick()
{
    const PromotionRow promotion = currentPromotion();
    if (promotion.IDPROMOCAO == 0 || m_items->rowCount() == 0)
        return;
    saveContact();
    // The flyer needs a background: the promotion's own picture, else the generic one; with
    // neither, nothing is built.
    const QString background =
        promotions::FlyerBackground(App().ImagesDir, promotion.DESCRICAO, App().ImageExtension);
    if (background.isEmpty()) {
        ShowMessage(
            MessageKind::Information,
            QStringLiteral("Não foi possível localizar a imagem de fundo para a promoção selecionada."),
            DialogButton::Ok, this);
        return;
    }
    const bool prices = ShowMessage(MessageKind::Confirmation, QStringLiteral("Deseja imprimir os preços?"),
                                    DialogButton::Yes | DialogButton::No, this) == DialogButton::Yes;
    reports::ReportDocument document;
    {
        BusyCursor busy(this);
        // FlyerItemsOf keeps only the items in stock, with their pictures taken from the images
        // folder.
        document = promotions::FlyerReport(promotions::FlyerItemsOf(m_items->rows(), App().ImagesDir),
                                           background, prices, promotion.DESCRICAO);
    }
    m_services.viewReport(document, this);
}
