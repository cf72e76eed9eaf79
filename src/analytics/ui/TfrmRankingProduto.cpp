/*
 * Ranks products, or the other kinds offered in Tipo, by pieces sold for a customer, seller, type
 * and state, and can list the ranking or build a promotion from it. It derives from
 * ServerQueryWindow. A search captures the criteria, empties the grid and hands runQuery a worker
 * lambda plus a completion lambda that fills the model. The model's reset and queryFinished both
 * run updateState, which keeps the buttons disabled while a query runs. The replaceable callbacks
 * in m_services name promotions, preview reports, open updates and promotions, and report the busy
 * state.
 */
#include "analytics/ui/TfrmRankingProduto.h"

#include "analytics/ui/RankingGrid.h"
#include "common/AppContext.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "reports/ui/ReportPreview.h"
#include "store/RecordLookups.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using analytics::ProductRankingRow;

namespace {

// Returns nullopt only when the dialog is cancelled; an accepted blank name comes back as an empty
// string.
std::optional<QString> AskPromotionName(QWidget* parent)
{
    bool ok = false;
    const QString name = QInputDialog::getText(parent, QStringLiteral("Nova promoção (Máximo 40 caracteres)"),
                                               QStringLiteral("Descrição"), QLineEdit::Normal, {}, &ok);
    return ok ? std::optional<QString>(name) : std::nullopt;
}

reports::FrameOptions ReportFrame()
{
    reports::FrameOptions frame;
    frame.company = reports::ReportCompany::FromApp(App());
    return frame;
}

} // namespace

// Emits headerDataChanged for that one column, so views redraw its title at once.
void ProductRankingModel::setDescriptionTitle(const QString& title)
{
    m_descriptionTitle = title;
    emit headerDataChanged(Qt::Horizontal, kDescriptionColumn, kDescriptionColumn);
}

// Only the display text of the description column is replaced; everything else comes from
// RowTableModel.
QVariant ProductRankingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == kDescriptionColumn && role == Qt::DisplayRole)
        return m_descriptionTitle;
    return RowTableModel::headerData(section, orientation, role);
}

TfrmRankingProduto::TfrmRankingProduto(store::Database& db, TClientModule& server, QWidget* parent)
    : ServerQueryWindow(db, server, parent)
{
    setObjectName("TfrmRankingProduto");
    setWindowTitle(QStringLiteral("Ranking Produtos"));
    setAttribute(Qt::WA_DeleteOnClose);
    // These two defaults are kept unless SetServices supplies replacements for them.
    m_services.askPromotionName = AskPromotionName;
    m_services.viewReport = [](const reports::ReportDocument& document, QWidget* owner) {
        reports::PreviewReport(document, owner);
    };

    pnPrincipal = new QWidget(this);
    pnPrincipal->setObjectName("pnPrincipal");

    m_customer = new CustomerField(pnPrincipal);
    m_customer->setDigits(8);
    m_customer->setNameLookup(store::CustomerNames(db));
    m_customer->setPicker([this](QWidget* anchor) {
        return TfrmBuscaCadastro(store::CustomerRecords(this->db()), anchor).Choose();
    });
    m_customer->setPickedAsNumber(true);
    m_customer->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    // Name lookups are suppressed while a query runs.
    m_customer->setLookUpAllowed([this] { return !Querying(); });
    TintWhenFocused(m_customer->codeBox());
    TintWhenFocused(m_customer->nameBox());
    m_customer->codeBox()->setFixedWidth(100);
    m_customer->searchButton()->setFixedWidth(32);
    // Unlike textEdited, textChanged also fires when the picker or a lookup sets the code, so
    // those changes clear the result too.
    connect(m_customer->codeBox(), &QLineEdit::textChanged, this, [this] { clearResult(); });

    cbVendedor = new QComboBox(pnPrincipal);
    cbVendedor->setObjectName("cbVendedor");
    cbVendedor->setMinimumWidth(260);
    cbTipo = new QComboBox(pnPrincipal);
    cbTipo->setObjectName("cbTipo");
    cbTipo->addItems(analytics::ProductRankingTypes());
    cbUF = new QComboBox(pnPrincipal);
    cbUF->setObjectName("cbUF");
    cbUF->setMinimumWidth(70);
    connect(cbVendedor, &QComboBox::currentIndexChanged, this, [this] { clearResult(); });
    // A type change also retitles the description column and shows or hides the code column.
    connect(cbTipo, &QComboBox::currentIndexChanged, this, &TfrmRankingProduto::typeChanged);
    btPesquisar = new QPushButton(QStringLiteral("&Pesquisar Produtos"), pnPrincipal);
    btPesquisar->setObjectName("btPesquisar");
    btPesquisar->setMinimumHeight(48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmRankingProduto::btPesquisarClick);

    SearchBox search(pnPrincipal);
    search.add(QStringLiteral("Cliente:"), m_customer, 0, 0, 3);
    search.add(QStringLiteral("Vendedor:"), cbVendedor, 1, 0, 1, Qt::AlignLeft);
    search.add(QStringLiteral("Tipo:"), cbTipo, 2, 0, 1, Qt::AlignLeft);
    search.add(QStringLiteral("UF:"), cbUF, 2, 2, 1, Qt::AlignLeft);
    search.addSearchButton(btPesquisar);

    using R = ProductRankingRow;
    // Columns: position (centered), product code, description, and pieces without decimals; the
    // widths below follow this order.
    m_model = new ProductRankingModel({PositionColumn<R>(Qt::AlignCenter),
                                       {.title = QStringLiteral("Código Produto"),
                                        .name = "IT_CODPRO",
                                        .field = [](const R& r) -> QVariant { return r.IT_CODPRO; }},
                                       {.title = QStringLiteral("Descrição"),
                                        .name = "PR_DESCRI",
                                        .field = [](const R& r) -> QVariant { return r.PR_DESCRI; }},
                                       {.title = QStringLiteral("Total de Peças"),
                                        .name = "TOTAL",
                                        .field = [](const R& r) -> QVariant { return r.TOTAL; },
                                        .format = DecimalText(0),
                                        .alignment = Qt::AlignRight | Qt::AlignVCenter}},
                                      this);
    m_model->setAlternateRows(true);
    dbgSaidas = new QTableView(pnPrincipal);
    dbgSaidas->setObjectName("dbgSaidas");
    SetUpRankingGrid(dbgSaidas, m_model, {80, 150, 400, 110});
    connect(m_model, &QAbstractItemModel::modelReset, this, &TfrmRankingProduto::updateState);

    lbTotal = new QLabel(pnPrincipal);
    lbTotal->setObjectName("lbTotal");
    QFont bold = lbTotal->font();
    bold.setBold(true);
    lbTotal->setFont(bold);

    // Hidden until a promotion is being built.
    pbPromocao = new QProgressBar(this);
    pbPromocao->setObjectName("pbPromocao");
    pbPromocao->setVisible(false);

    btListagem = new QPushButton(QStringLiteral("&Listagem"), this);
    btListagem->setObjectName("btListagem");
    connect(btListagem, &QPushButton::clicked, this, &TfrmRankingProduto::btListagemClick);
    btMontarPromocao = new QPushButton(QStringLiteral("&Montar Promoção"), this);
    btMontarPromocao->setObjectName("btMontarPromocao");
    connect(btMontarPromocao, &QPushButton::clicked, this, &TfrmRankingProduto::btMontarPromocaoClick);
    // This window builds its own close button, which empties the result before closing.
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName("btFechar");
    connect(btFechar, &QPushButton::clicked, this, [this] {
        clearResult();
        close();
    });

    auto* panel = new QVBoxLayout(pnPrincipal);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(search.box());
    panel->addWidget(dbgSaidas, 1);
    panel->addWidget(lbTotal);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btListagem);
    buttons->addWidget(btMontarPromocao);
    // The busy indicator and the promotion progress bar share the spare width.
    buttons->addWidget(busyIndicator(), 1);
    buttons->addWidget(pbPromocao, 1);
    buttons->addStretch(1);
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnPrincipal, 1);
    layout->addLayout(buttons);

    setTabOrder(m_customer->codeBox(), cbVendedor);
    setTabOrder(cbVendedor, cbTipo);
    setTabOrder(cbTipo, cbUF);
    setTabOrder(cbUF, btPesquisar);
    setTabOrder(btPesquisar, dbgSaidas);
    setTabOrder(dbgSaidas, btListagem);
    setTabOrder(btListagem, btMontarPromocao);
    setTabOrder(btMontarPromocao, btFechar);
    m_customer->attachPicker();
    setControls(btPesquisar, btFechar, dbgSaidas);
    installKeys();
    // Forwards the busy state to the busy service when one is set.
    connect(this, &ServerQueryWindow::busyChanged, this, [this](bool busy) {
        if (m_services.busy)
            m_services.busy(busy);
    });
    // When a query ends, Querying turns false, so the buttons are refreshed here as well as on
    // model reset.
    connect(this, &ServerQueryWindow::queryFinished, this, &TfrmRankingProduto::updateState);
    updateState();
}

void TfrmRankingProduto::SetServices(Services services)
{
    // An empty askPromotionName or viewReport keeps the current one, so these two never become
    // empty. openUpdate, openPromotion and busy are taken as given and may be empty.
    if (!services.askPromotionName)
        services.askPromotionName = m_services.askPromotionName;
    if (!services.viewReport)
        services.viewReport = m_services.viewReport;
    m_services = std::move(services);
    SetUpdateOpener(m_services.openUpdate);
}

void TfrmRankingProduto::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    // Sellers default to an empty list and states to one blank entry. If the seller query fails,
    // neither list is read; if only the states fail, the sellers already read are kept.
    QStringList sellers;
    QStringList states{QString()};
    try {
        sellers = analytics::ProductRankingSellers(db());
        states = analytics::ProductRankingStates(db());
    } catch (const store::DbError& error) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na leitura das listas: ") + error.message(),
                    DialogButton::Ok, this);
    }
    {
        // Blocked so that refilling the combos does not clear the result.
        const QSignalBlocker blockSellers(cbVendedor);
        const QSignalBlocker blockStates(cbUF);
        cbVendedor->clear();
        cbVendedor->addItems(sellers);
        cbUF->clear();
        cbUF->addItems(states);
    }
    m_customer->codeBox()->setFocus();
}

int TfrmRankingProduto::RowCount() const
{
    return m_model->rowCount();
}

const ProductRankingRow& TfrmRankingProduto::Row(int row) const
{
    return m_model->row(row);
}

analytics::ProductCriteria TfrmRankingProduto::criteria() const
{
    return {.customer = m_customer->codeBox()->text(),
            .seller = cbVendedor->currentText(),
            .type = cbTipo->currentText(),
            .state = cbUF->currentText()};
}

void TfrmRankingProduto::clearResult()
{
    // While a query runs, this returns at once and leaves the grid, total and buttons untouched.
    if (Querying())
        return;
    if (m_model->rowCount() > 0)
        m_model->setRows({});
    lbTotal->clear();
    updateState();
}

void TfrmRankingProduto::typeChanged()
{
    clearResult();
    const QString type = cbTipo->currentText();
    // Column 1 holds the product code and is shown only for the type 'Produtos'.
    dbgSaidas->setColumnHidden(1, type != QLatin1String("Produtos"));
    m_model->setDescriptionTitle(analytics::DescriptionTitle(type));
    updateState();
}

void TfrmRankingProduto::updateState()
{
    const bool rows = m_model->rowCount() > 0 && !Querying();
    btListagem->setEnabled(rows);
    // A promotion can be built only from a ranking of type 'Produtos'.
    btMontarPromocao->setEnabled(rows && cbTipo->currentText() == QLatin1String("Produtos"));
}

void TfrmRankingProduto::btPesquisarClick()
{
    if (!canStartQuery())
        return;
    lbTotal->clear();
    // Resetting the model runs updateState, which disables the buttons before the query starts.
    m_model->setRows({});
    const analytics::ProductCriteria asked = criteria();
    // The answer is shared between the two lambdas, so it outlives this call. The worker gets
    // copies of the criteria, path and app context taken at click time, plus a reference to the
    // server.
    auto answer = std::make_shared<analytics::ProductRankingAnswer>();
    runQuery(
        [&server = server(), path = databasePath(), app = App(), asked, answer] {
            *answer = analytics::QueryProductRanking(server, path, app, asked);
            return answer->query;
        },
        [this, answer, type = asked.type] { showRanking(std::move(answer->rows), type); });
    updateState();
}

void TfrmRankingProduto::showRanking(std::vector<ProductRankingRow> rows, const QString& type)
{
    lbTotal->setText(analytics::ProductTotalsText(rows, type));
    m_model->setRows(std::move(rows));
    // The first row becomes current only when rows came back.
    if (m_model->rowCount() > 0)
        dbgSaidas->setCurrentIndex(m_model->index(0, 0));
}

void TfrmRankingProduto::btListagemClick()
{
    const QModelIndex kept = dbgSaidas->currentIndex();
    const std::vector<ProductRankingRow>& rows = m_model->rows();
    const analytics::ProductCriteria shown = criteria();
    // The title combines the current criteria with the customer name shown next to the code.
    const QString title = analytics::ProductRankingTitle(shown, m_customer->nameBox()->text());
    m_services.viewReport(analytics::ProductRankingReport(rows, shown.type, title, ReportFrame()), this);
    dbgSaidas->setCurrentIndex(kept);
    dbgSaidas->setFocus();
}

void TfrmRankingProduto::btMontarPromocaoClick()
{
    const std::optional<QString> name = m_services.askPromotionName(this);
    if (!name)
        return;
    const std::vector<ProductRankingRow>& rows = m_model->rows();
    // The panel stays disabled while CreatePromotionFromRanking runs within this call. The bar
    // reads 0 before the call and the row count after it, e.g. 0 then 30 for 30 rows.
    pnPrincipal->setEnabled(false);
    pbPromocao->setRange(0, int(rows.size()));
    pbPromocao->setValue(0);
    pbPromocao->setVisible(true);
    const analytics::NewPromotion made = analytics::CreatePromotionFromRanking(db(), *name, rows);
    pbPromocao->setValue(int(rows.size()));
    pnPrincipal->setEnabled(true);
    pbPromocao->setVisible(false);
    pbPromocao->reset();
    // The first row is made current again after the panel is re-enabled.
    if (m_model->rowCount() > 0)
        dbgSaidas->setCurrentIndex(m_model->index(0, 0));
    // On failure, the error text from the result is shown and no promotion is opened.
    if (!made.ok()) {
        ShowMessage(MessageKind::Error, made.error, DialogButton::Ok, this);
        return;
    }
    // Opening the new promotion by its id happens only when an openPromotion service is set.
    if (m_services.openPromotion)
        m_services.openPromotion(this, made.id);
}
