/*
 * Lists one customer's conversion pairs (product code, customer code, short description) and lets
 * the user add, change or remove one pair at a time, or open the import dialog. Leaving the
 * product boxes runs a lookup that fills the customer code and switches to editing mode
 * (m_editing). Editing mode locks the search, grid, import and delete controls until Confirm or
 * Cancel. updateControls derives most enabled states from m_customer, m_editing, Busy() and the
 * row count. Confirm and delete run in a background task that connects to the server and applies
 * the change on its own database connection; the finish handler clears m_task, reports the
 * outcome, reloads the list and emits changeFinished.
 */
#include "catalogue/ui/TfrmConsultaTabConvProdutoCliente.h"

#include "catalogue/ui/TfrmImportacao.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/LocalDatabase.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

using catalogue::ConversionPair;

namespace {

// What the worker of a change hands back.
struct ChangeJob
{
    // False when Connect failed; then only connectionFailure is filled and change stays default.
    bool connected = false;
    // Starts as App().PreferredServer and is handed to Connect; the finish handler writes it back
    // into App().PreferredServer only when the connection succeeded.
    int preferredServer = 0;
    QString connectionFailure;
    catalogue::ConversionChange change;
};

} // namespace

// Builds the widgets, layout, tab order and event filters, then loads the list. The boxes are
// still empty here, so the first load applies no filter.
TfrmConsultaTabConvProdutoCliente::TfrmConsultaTabConvProdutoCliente(
    store::Database& db, TClientModule& server, ConversionWindowServices services, double customer,
    const QString& customerName, QWidget* parent)
    : QWidget(parent), m_db(db), m_server(server), m_services(std::move(services)), m_customer(customer)
{
    setObjectName("TfrmConsultaTabConvProdutoCliente");
    setWindowTitle(QString::fromUtf8("TABELA DE CONVERSÃO DE PRODUTOS"));
    // Every text box is uppercased and tinted while focused; maxLength caps typing, for example 20
    // characters for either code and 60 for the description.
    const auto edit = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(name);
        e->setMaxLength(maxLength);
        SetUpperCase(e);
        TintWhenFocused(e);
        return e;
    };
    m_codProduto = edit("edCodProduto", 20);
    m_descricao = edit("edDescricao", 60);
    m_codCliente = edit("edCodCliente", 20);
    m_buscaDescricao = new QPushButton(QStringLiteral("..."), this);
    m_buscaDescricao->setObjectName("btBuscaDescricao");
    m_buscaDescricao->setToolTip(QStringLiteral("Pesquisar produto"));
    m_buscaDescricao->setFixedWidth(30);
    m_pesquisar = new QPushButton(QStringLiteral("&Pesquisar Produto"), this);
    m_pesquisar->setObjectName("btPesquisar");
    // These buttons show only a standard icon, so the hint goes both to the tooltip and to the
    // accessible name.
    const auto iconButton = [this](const char* name, QStyle::StandardPixmap icon, const QString& hint) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFixedWidth(36);
        return b;
    };
    m_confirmar = iconButton("btConfirmar", QStyle::SP_DialogApplyButton, QStringLiteral("Confirmar"));
    m_excluir = iconButton("btExcluir", QStyle::SP_TrashIcon, QStringLiteral("Excluir"));
    m_cancelar = iconButton("btCancelar", QStyle::SP_DialogCancelButton, QStringLiteral("Cancelar"));
    m_importar = new QPushButton(QStringLiteral("Importar"), this);
    m_importar->setObjectName("btImportar");
    m_importar->setToolTip(QString::fromUtf8("Importação"));
    m_fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_fechar->setObjectName("btFechar");
    // A range of (0, 0) makes the bar an indeterminate busy indicator; it is shown only while a
    // change task runs.
    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(14);
    m_busy->setVisible(false);

    // Each column reads one field of ConversionPair; the name strings match those fields.
    m_model = new RowTableModel<ConversionPair>(
        {{.title = QString::fromUtf8("Código Produto"),
          .name = "CODPROD",
          .field = [](const ConversionPair& p) -> QVariant { return p.CODPROD; }},
         {.title = QString::fromUtf8("Código Cliente"),
          .name = "CODPRODCLIN",
          .field = [](const ConversionPair& p) -> QVariant { return p.CODPRODCLIN; }},
         {.title = QString::fromUtf8("Descrição"),
          .name = "DESCRICAO_RESUMIDA",
          .field = [](const ConversionPair& p) -> QVariant { return p.DESCRICAO_RESUMIDA; }}},
        this);
    m_model->setAlternateRows(true);
    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgConversao");
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid);
    // Delete acts on the grid's current row, so only one row can be selected.
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setColumnWidth(0, 160);
    m_grid->setColumnWidth(1, 200);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    SearchBox parameters(this);
    m_parametros = parameters.box();
    // The customer number is shown truncated to an integer with at most 50 characters of the name.
    // For example, customer 1234 gives " - Cliente: 1234-" followed by the name.
    m_parametros->setTitle(m_parametros->title() + QStringLiteral(" - Cliente: ") +
                           QString::number(qint64(customer)) + u'-' + customerName.left(50));
    auto* product = new QHBoxLayout;
    product->addWidget(m_codProduto, 2);
    product->addWidget(m_descricao, 5);
    product->addWidget(m_buscaDescricao);
    auto* productRow = new QWidget(this);
    productRow->setLayout(product);
    product->setContentsMargins(0, 0, 0, 0);
    // The product code, description and picker button share row 0; the customer code and the
    // action buttons share row 1.
    parameters.add(QStringLiteral("Produto:"), productRow, 0, 0);
    auto* codeRow = new QWidget(this);
    auto* code = new QHBoxLayout(codeRow);
    code->setContentsMargins(0, 0, 0, 0);
    code->addWidget(m_codCliente, 2);
    code->addWidget(m_confirmar);
    code->addWidget(m_excluir);
    code->addWidget(m_cancelar);
    code->addStretch(3);
    code->addWidget(m_importar);
    parameters.add(QString::fromUtf8("Código Cliente:"), codeRow, 1, 0);
    parameters.grid()->setColumnStretch(1, 1);
    parameters.addSearchButton(m_pesquisar);

    auto* foot = new QHBoxLayout;
    foot->addWidget(m_busy, 1);
    foot->addStretch(1);
    foot->addWidget(m_fechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_parametros);
    layout->addWidget(m_grid, 1);
    layout->addLayout(foot);

    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaTabConvProdutoCliente::btPesquisarClick);
    connect(m_confirmar, &QPushButton::clicked, this, &TfrmConsultaTabConvProdutoCliente::btConfirmarClick);
    connect(m_excluir, &QPushButton::clicked, this, &TfrmConsultaTabConvProdutoCliente::btExcluirClick);
    connect(m_cancelar, &QPushButton::clicked, this, &TfrmConsultaTabConvProdutoCliente::btCancelarClick);
    connect(m_importar, &QPushButton::clicked, this, &TfrmConsultaTabConvProdutoCliente::btImportarClick);
    connect(m_fechar, &QPushButton::clicked, this, &QWidget::close);
    // Without a pickProduct service the button does nothing.
    connect(m_buscaDescricao, &QPushButton::clicked, this, [this] {
        if (!m_services.pickProduct)
            return;
        // m_editing stays true while the picker is open, so focus-outs on the boxes do not start a
        // lookup or a refresh behind it.
        m_editing = true;
        const std::optional<LookupChoice> choice = m_services.pickProduct(m_codProduto);
        m_editing = false;
        // A cancelled or blank choice only restores the control states.
        if (!choice || choice->LookupText.trimmed().isEmpty()) {
            updateControls();
            return;
        }
        m_codProduto->setText(choice->LookupText.trimmed());
        // The old description is cleared so it is not passed to the lookup alongside the newly
        // picked code.
        m_descricao->clear();
        LookUpProduct();
    });
    // Tab follows this list from the product code through to Close.
    const QList<QWidget*> chain{m_codProduto, m_descricao, m_buscaDescricao, m_codCliente,
                                m_confirmar,  m_excluir,   m_cancelar,       m_importar,
                                m_pesquisar,  m_grid,      m_fechar};
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // The filter goes on each child that exists at this point; eventFilter uses it for shortcut
    // keys and for the focus-outs that drive lookups.
    InstallEnterMovesFocus(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    refreshList(false, false);
}

TfrmConsultaTabConvProdutoCliente::~TfrmConsultaTabConvProdutoCliente() = default;

// With a customer of 0 or below, the message is shown and both the parameter box and the grid are
// disabled, leaving Close as the only way out.
void TfrmConsultaTabConvProdutoCliente::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_customer <= 0) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(catalogue::kConversionNeedsCustomer),
                    DialogButton::Ok, this);
        for (QWidget* w : std::initializer_list<QWidget*>{m_parametros, m_grid})
            w->setEnabled(false);
        m_fechar->setFocus();
        return;
    }
    m_codProduto->setFocus();
}

// Counts the rows currently loaded in the model, after the last refresh.
int TfrmConsultaTabConvProdutoCliente::RowCount() const
{
    return m_model->rowCount();
}

// Forwards to the model; row must be below RowCount().
const ConversionPair& TfrmConsultaTabConvProdutoCliente::Row(int row) const
{
    return m_model->row(row);
}

// Loads the pairs filtered by the three boxes. While editing, all three filters are passed empty,
// so the whole table stays visible and the boxes hold the pair being edited. After loading,
// selects the first row, recomputes control states and then either reports an empty result or
// focuses the grid.
void TfrmConsultaTabConvProdutoCliente::refreshList(bool tellWhenEmpty, bool focusGrid)
{
    BusyCursor busy(this);
    std::vector<ConversionPair> pairs;
    try {
        // On a DbError the message is shown and pairs stays empty, so the grid is emptied rather
        // than left showing older rows.
        pairs = catalogue::LoadConversions(m_db, m_customer,
                                           {m_editing ? QString() : m_codProduto->text(),
                                            m_editing ? QString() : m_descricao->text(),
                                            m_editing ? QString() : m_codCliente->text()});
    } catch (const store::DbError& e) {
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na consulta das conversões: ") + e.message(),
                    DialogButton::Ok, this);
    }
    m_model->setRows(std::move(pairs));
    // The first row becomes current so Delete and the Delete key have a target straight away.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    updateControls();
    // tellWhenEmpty takes precedence: the grid is focused only when rows came back.
    if (tellWhenEmpty && m_model->rowCount() == 0)
        ShowMessage(MessageKind::Information, QString::fromUtf8("Nenhuma Conversão de produto encontrado."),
                    DialogButton::Ok, this);
    else if (focusGrid && m_model->rowCount() > 0)
        m_grid->setFocus();
}

// An explicit search does both: it reports when nothing matched and moves focus into the grid when
// something did.
void TfrmConsultaTabConvProdutoCliente::btPesquisarClick()
{
    if (m_editing || Busy() || m_customer <= 0)
        return;
    m_pesquisar->setEnabled(false);
    refreshList(true, true);
    m_pesquisar->setEnabled(true);
}

// Linear scan for the first row whose product code matches exactly; with no match the current row
// is left as it was.
void TfrmConsultaTabConvProdutoCliente::positionOn(const QString& product)
{
    for (int i = 0; i < m_model->rowCount(); ++i)
        if (m_model->row(i).CODPROD == product) {
            m_grid->setCurrentIndex(m_model->index(i, 0));
            return;
        }
}

// Resolves the product box text to one product and enters editing mode for its pair. An empty code
// only reloads the list. Otherwise the matches for the code and description are fetched. No match
// gives an error and clears the boxes. Several matches go to chooseProduct, or the first match is
// taken when there is no such service.
void TfrmConsultaTabConvProdutoCliente::LookUpProduct()
{
    if (m_customer <= 0 || Busy())
        return;
    const QString code = m_codProduto->text().trimmed();
    if (code.isEmpty()) {
        refreshList(false, false);
        return;
    }
    // Any pending operation and editing state are dropped before the new lookup.
    m_operation.clear();
    m_editing = false;
    // The grid is disabled during the lookup. Failure paths re-enable it; on success refreshList's
    // updateControls keeps it disabled because editing is then on.
    m_grid->setEnabled(false);
    std::vector<catalogue::ConversionProduct> products;
    {
        BusyCursor busy(this);
        products = catalogue::LookupConversionProducts(m_db, m_customer, code, m_descricao->text());
    }
    if (products.empty()) {
        m_grid->setEnabled(true);
        ShowMessage(MessageKind::Error, QString::fromUtf8("Produto não localizado."), DialogButton::Ok, this);
        clearBoxes();
        m_codProduto->setFocus();
        updateControls();
        return;
    }
    // For example, three matches with a choice of 2 take products[2]; a choice of 3, of -1 or no
    // choice at all cancels the lookup.
    size_t chosen = 0;
    if (products.size() > 1) {
        const std::optional<int> index =
            m_services.chooseProduct ? m_services.chooseProduct(this, products) : std::optional<int>(0);
        if (!index || *index < 0 || size_t(*index) >= products.size()) {
            m_grid->setEnabled(true);
            clearBoxes();
            m_codProduto->setFocus();
            updateControls();
            return;
        }
        chosen = size_t(*index);
    }
    const catalogue::ConversionProduct& p = products[chosen];
    m_codProduto->setText(p.CODIGO);
    m_descricao->setText(p.DESCRICAO_RESUMIDA);
    // "A" when the customer already has a conversion for this product, "I" when the pair will be
    // new.
    m_operation =
        catalogue::HasConversion(m_db, m_customer, p.CODIGO) ? QStringLiteral("A") : QStringLiteral("I");
    // The customer code box is prefilled from the product row so an existing pair can be changed
    // in place.
    m_codCliente->setText(p.CODPRODCLIN);
    // Editing is switched on before the refresh, so the list ignores the box filters and
    // updateControls locks the search side.
    m_editing = true;
    refreshList(false, false);
    positionOn(p.CODIGO);
    m_codCliente->setFocus();
    m_codCliente->selectAll();
}

// Empties the product code, description and customer code boxes.
void TfrmConsultaTabConvProdutoCliente::clearBoxes()
{
    for (QLineEdit* e : {m_codProduto, m_descricao, m_codCliente})
        e->clear();
}

// Returns to search mode. m_editing is cleared before updateControls so the search controls come
// back enabled.
void TfrmConsultaTabConvProdutoCliente::leaveEditing()
{
    m_operation.clear();
    m_editing = false;
    clearBoxes();
    updateControls();
    m_codProduto->setEnabled(true);
    m_codProduto->setFocus();
}

// Ignored while a change is being sent; otherwise drops the edit and reloads the unfiltered list.
void TfrmConsultaTabConvProdutoCliente::btCancelarClick()
{
    if (Busy())
        return;
    leaveEditing();
    refreshList(false, false);
}

// For example, with customer 10, no task and editing on, only Confirm, Cancel, Close and the
// parameter box are enabled. With editing off, Confirm and Cancel go off; search, grid, picker,
// product code and import come on, and Delete only when rows exist. While busy, everything here is
// off.
void TfrmConsultaTabConvProdutoCliente::updateControls()
{
    const bool busy = Busy();
    const bool active = m_customer > 0 && !busy;
    m_confirmar->setEnabled(active && m_editing);
    m_cancelar->setEnabled(active && m_editing);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_grid, m_pesquisar, m_buscaDescricao, m_codProduto, m_importar})
        w->setEnabled(active && !m_editing);
    m_excluir->setEnabled(active && !m_editing && m_model->rowCount() > 0);
    m_fechar->setEnabled(!busy);
    m_parametros->setEnabled(!busy && m_customer > 0);
}

// Only meaningful in editing mode.
void TfrmConsultaTabConvProdutoCliente::btConfirmarClick()
{
    if (!m_editing || Busy())
        return;
    // With no internet connection the edit is abandoned, not kept for a retry.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error,
                    QString::fromUtf8(
                        "Necessário conexão com a internet para Inserir ou Excluir Conversão de Produtos."),
                    DialogButton::Ok, this);
        leaveEditing();
        return;
    }
    // The trimmed box texts are sent as the new pair.
    sendChange(false, m_codProduto->text().trimmed(), m_codCliente->text().trimmed());
}

// Deletes the pair on the grid's current row after a Yes/No confirmation. Answering No clears the
// boxes and reloads the list.
void TfrmConsultaTabConvProdutoCliente::btExcluirClick()
{
    if (m_editing || Busy() || m_customer <= 0)
        return;
    const QModelIndex current = m_grid->currentIndex();
    const QString product = current.isValid() ? m_model->row(current.row()).CODPROD : QString();
    if (ShowMessage(MessageKind::Confirmation,
                    QString::fromUtf8("Tem certeza que deseja excluir o produto ") + product +
                        QString::fromUtf8(" da tabela de conversão? "),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes) {
        clearBoxes();
        refreshList(false, false);
        return;
    }
    if (m_model->rowCount() == 0 || !current.isValid()) {
        ShowMessage(MessageKind::Information, QString::fromUtf8("Não Existe Nenhum Item para Ser Excluído!"),
                    DialogButton::Ok, this);
        return;
    }
    if (!IsInternetConnected()) {
        ShowMessage(
            MessageKind::Error,
            QString::fromUtf8("Necessário conexão com a internet para Excluir à Conversão de Produtos."),
            DialogButton::Ok, this);
        m_codProduto->setFocus();
        return;
    }
    // The customer code comes from the selected row, not from the box.
    sendChange(true, product, m_model->row(current.row()).CODPRODCLIN);
}

// Shows the busy bar and runs the server call in a background task. The worker uses only captured
// copies: the server by reference, the database path, a copy of App() and the codes. It opens its
// own connection from the path and does not touch m_db or any widget.
void TfrmConsultaTabConvProdutoCliente::sendChange(bool remove, const QString& product,
                                                   const QString& customerCode)
{
    m_busy->setVisible(true);
    m_task = StartBackgroundTask(
        this,
        [&server = m_server, path = m_db.path(), app = App(), customer = m_customer, remove, product,
         customerCode](TaskControl&) {
            // The connection is tried first; on failure the job returns with only the failure
            // text.
            ChangeJob job;
            job.preferredServer = app.PreferredServer;
            job.connected = server.Connect(job.preferredServer);
            if (!job.connected) {
                job.connectionFailure = server.ConnectionFailureText();
                return job;
            }
            store::Database db = store::OpenConnection(path);
            // The server call carries the SM client and the system's long name; RemoveConversion
            // or SaveConversion applies the change through it and against the local database.
            const catalogue::ConversionCall call =
                catalogue::ServerConversionCall(server.GetSMClient(), app.SystemType.NomeLongo);
            job.change = remove ? catalogue::RemoveConversion(db, call, customer, product, customerCode)
                                : catalogue::SaveConversion(db, call, customer, product, customerCode);
            return job;
        },
        [this, remove, product](TaskOutcome<ChangeJob> outcome) {
            // m_task is cleared first so Busy() is false for the updateControls, leaveEditing and
            // refreshList calls below.
            m_task = nullptr;
            m_busy->setVisible(false);
            // A task with no value counts as connected, with its error text placed in the change,
            // so it is reported through the failure messages below rather than as a connection
            // failure.
            ChangeJob job = outcome.value.value_or(ChangeJob());
            if (!outcome.value) {
                job.connected = true;
                job.change.error = outcome.error;
            }
            updateControls();
            if (!job.connected) {
                ShowMessage(MessageKind::Information, job.connectionFailure, DialogButton::Ok, this);
            } else {
                // The server Connect ended up with is remembered for later calls.
                App().PreferredServer = job.preferredServer;
                const catalogue::ConversionChange& c = job.change;
                // The prefix names the attempted operation and the error text is appended to it.
                const QString failure =
                    remove
                        ? QString::fromUtf8("Não foi Possível Excluir à Conversão de Produtos ")
                        : QString::fromUtf8("Não foi Possível Inserir ou Alterar a conversão de Produtos ");
                // After a removal any error is shown, and the boxes are always cleared and the
                // list reloaded.
                if (remove) {
                    if (!c.error.isEmpty())
                        ShowMessage(MessageKind::Information, failure + c.error, DialogButton::Ok, this);
                    clearBoxes();
                    refreshList(false, false);
                } else if (c.stored || (!c.accepted && c.error.isEmpty())) {
                    // Stored, or refused by the server (which says nothing).
                    leaveEditing();
                    // leaveEditing has already emptied the boxes, so the reload shows the whole
                    // table and positionOn then selects the saved product.
                    refreshList(false, false);
                    positionOn(product);
                } else if (c.accepted) {
                    // The server took it, the local table did not.
                    ShowMessage(MessageKind::Information, failure + c.error, DialogButton::Ok, this);
                    // The edit is closed and the list reloaded, with the local error appended to
                    // the prefix.
                    leaveEditing();
                    refreshList(false, false);
                } else {
                    // The call failed: editing goes on.
                    ShowMessage(MessageKind::Information, failure + c.error, DialogButton::Ok, this);
                }
            }
            // Emitted after the window has been updated, whatever the outcome.
            emit changeFinished();
        });
    // Once m_task holds the task, Busy() is true, so this turns off every control updateControls
    // manages, Close and the parameter box included.
    updateControls();
}

// Opens the import dialog modally. Whatever the dialog's result, the boxes are cleared afterwards
// and the whole list reloaded.
void TfrmConsultaTabConvProdutoCliente::btImportarClick()
{
    if (m_editing || Busy() || m_customer <= 0)
        return;
    TfrmImportacao window(m_db, m_server, m_services, m_customer, this);
    window.exec();
    // The list shows the imported pairs.
    clearBoxes();
    refreshList(false, false);
}

// Closing is refused while a change is running, and needs a Yes while editing; otherwise the edit
// state is dropped and the window closes.
void TfrmConsultaTabConvProdutoCliente::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        event->ignore();
        return;
    }
    if (m_editing && ShowMessage(MessageKind::Confirmation,
                                 QString::fromUtf8("Você esta em Modo de Edição, Deseja sair mesmo assim?"),
                                 DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes) {
        event->ignore();
        return;
    }
    m_operation.clear();
    m_editing = false;
    clearBoxes();
    QWidget::closeEvent(event);
}

// Esc clicks Close only when Close is enabled, so it does nothing while busy. Delete on the grid
// acts like the Delete button. PageDown is swallowed outside the grid.
bool TfrmConsultaTabConvProdutoCliente::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape && m_fechar->isEnabled()) {
            m_fechar->click();
            return true;
        }
        if (key == Qt::Key_Delete && watched == m_grid && m_model->rowCount() > 0) {
            btExcluirClick();
            return true;
        }
        if (key == Qt::Key_PageDown && watched != m_grid)
            return true;
    } else if (event->type() == QEvent::FocusOut && !Busy()) {
        // Leaving the product code or description with text starts a lookup; leaving the customer
        // code outside editing only reloads the list with the box filters.
        if (watched == m_codProduto && !m_editing && !m_codProduto->text().trimmed().isEmpty())
            QMetaObject::invokeMethod(this, &TfrmConsultaTabConvProdutoCliente::LookUpProduct,
                                      Qt::QueuedConnection);
        else if (watched == m_descricao && !m_editing && !m_descricao->text().trimmed().isEmpty())
            QMetaObject::invokeMethod(this, &TfrmConsultaTabConvProdutoCliente::LookUpProduct,
                                      Qt::QueuedConnection);
        else if (watched == m_codCliente && !m_editing)
            QMetaObject::invokeMethod(
                this, [this] { refreshList(false, false); }, Qt::QueuedConnection);
    }
    // No other event is consumed here.
    return QWidget::eventFilter(watched, event);
}
