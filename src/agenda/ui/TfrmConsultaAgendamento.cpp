/*
 * The agenda list window. The user filters by customer, status and period, runs a search on a
 * background task, and sees the results in a grid whose current row is also shown in detail labels
 * above it. A search clears the grid and holds the window busy. The worker runs
 * agenda::RunAgendaSearch, and searchEnded fills the rows, shows the outcome and emits
 * searchFinished. Add and Edit open TfrmNovoAgendamento modally and then always search again.
 * IsEmulando runs a search in a window that is never shown; ContaAgendamentosAbertos uses it to
 * count open appointments up to today within a time limit.
 */
#include "agenda/ui/TfrmConsultaAgendamento.h"

#include "agenda/ui/TfrmNovoAgendamento.h"
#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/LocalWait.h"
#include "common/Platform.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "common/ui/ServerQueryWindow.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "store/Database.h"
#include "store/RecordLookups.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using agenda::AgendaRow;

namespace {

// Codes arrive as doubles and are shown without decimals, so 12.0 gives "12". Unlike
// QuotedCustomerCode, no zeros are added in front.
QString CodeText(double code)
{
    return QString::number(code, 'f', 0);
}

// A missing date shows as blank text rather than an invalid date.
QString DateOf(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The detail values can be selected with the mouse, so the user can copy them.
QLabel* ValueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

TfrmConsultaAgendamento::TfrmConsultaAgendamento(store::Database& db, TClientModule& server,
                                                 AgendaServices services, QWidget* parent)
    : QDialog(parent), m_db(db), m_server(server), m_services(std::move(services))
{
    setObjectName("TfrmConsultaAgendamento");
    setWindowTitle(QStringLiteral("Agendamentos"));

    m_cliente = new CustomerField(this);
    m_cliente->setDigits(6);
    m_cliente->setNameLookup(store::CustomerNames(m_db));
    m_cliente->setPicker(
        [this](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(m_db), anchor).Choose(); });
    m_cliente->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    // The name lookup is held off while a search runs and in emulation, where the window is never
    // shown.
    m_cliente->setLookUpAllowed([this] { return !Searching() && !IsEmulando; });
    m_cliente->setPickedAsNumber(true);
    m_cliente->row()->setSpacing(4);
    m_cliente->codeBox()->setFixedWidth(80);
    m_cliente->searchButton()->setFixedWidth(32);
    m_cliente->searchButton()->setToolTip(QStringLiteral("Pesquisar cliente"));
    m_cliente->nameBox()->setMinimumWidth(260);
    TintWhenFocused(m_cliente->codeBox());

    m_status = new QComboBox(this);
    m_status->setObjectName("cbStatus");
    m_status->addItems({QString::fromLatin1(agenda::kStatusTodos), QString::fromLatin1(agenda::kStatusAberto),
                        QString::fromLatin1(agenda::kStatusFechado)});
    // Index 1 is "Aberto", the preselected entry; ContaAgendamentosAbertos selects the same index.
    m_status->setCurrentIndex(1);

    const auto dateBox = [this](const char* name) {
        auto* box = new QLineEdit(this);
        box->setObjectName(name);
        box->setInputMask(QStringLiteral("99/99/9999;_"));
        box->setFixedWidth(90);
        TintWhenFocused(box);
        return box;
    };
    m_dataInicial = dateBox("meDataInicial");
    m_dataFinal = dateBox("meDataFinal");

    m_pesquisar =
        MakeButton(this, QStringLiteral("&Pesquisar Agendamento"), QStringLiteral("btPesquisarAgendamento"));
    m_adicionar = MakeButton(this, QStringLiteral("&Adicionar"), QStringLiteral("btAdicionar"));
    m_editar = MakeButton(this, QStringLiteral("&Editar"), QStringLiteral("btEditar"));
    m_fechar = MakeButton(this, QStringLiteral("&Fechar"), QStringLiteral("btFechar"));
    connect(m_pesquisar, &QPushButton::clicked, this, &TfrmConsultaAgendamento::btPesquisarAgendamentoClick);
    connect(m_adicionar, &QPushButton::clicked, this, &TfrmConsultaAgendamento::btAdicionarClick);
    connect(m_editar, &QPushButton::clicked, this, &TfrmConsultaAgendamento::btEditarClick);
    connect(m_fechar, &QPushButton::clicked, this, &TfrmConsultaAgendamento::reject);

    // Any change of a filter closes the result.
    connect(m_cliente->codeBox(), &QLineEdit::textEdited, this, &TfrmConsultaAgendamento::clearResult);
    // A changed status, date or picked customer empties the grid, so rows never stand beside
    // filters they were not searched with.
    connect(m_status, &QComboBox::currentIndexChanged, this, &TfrmConsultaAgendamento::clearResult);
    connect(m_dataInicial, &QLineEdit::textEdited, this, &TfrmConsultaAgendamento::clearResult);
    connect(m_dataFinal, &QLineEdit::textEdited, this, &TfrmConsultaAgendamento::clearResult);
    connect(m_cliente, &CustomerField::picked, this, &TfrmConsultaAgendamento::clearResult);

    SearchBox search(this);
    search.add(QStringLiteral("Cód. Clie:"), m_cliente, 0, 0, 3);
    auto* period = new QHBoxLayout;
    period->setSpacing(4);
    period->addWidget(m_dataInicial);
    period->addWidget(new QLabel(QStringLiteral("a"), this));
    period->addWidget(m_dataFinal);
    period->addStretch(1);
    auto* periodBox = new QWidget(this);
    periodBox->setLayout(period);
    period->setContentsMargins(0, 0, 0, 0);
    search.add(QStringLiteral("Status:"), m_status, 1, 0);
    search.add(QString::fromUtf8("Período:"), periodBox, 1, 2);
    search.addSearchButton(m_pesquisar);

    // The current appointment in detail.
    m_detCliente = ValueLabel(this, "lbCliente");
    m_detRazao = ValueLabel(this, "lbRazao");
    m_detData = ValueLabel(this, "lbDataAgenda");
    m_detStatus = ValueLabel(this, "lbStatus");
    m_detMensagem = ValueLabel(this, "lbMensagem");
    m_detRetorno = ValueLabel(this, "lbRetorno");
    // Only the four single-line values are bold; the two memos keep the normal font.
    QFont bold = m_detCliente->font();
    bold.setBold(true);
    for (QLabel* label : {m_detCliente, m_detRazao, m_detData, m_detStatus})
        label->setFont(bold);
    auto* detail = new QGridLayout;
    detail->setHorizontalSpacing(6);
    const auto caption = [this](const char* text) { return new QLabel(QString::fromUtf8(text), this); };
    detail->addWidget(caption("Cliente:"), 0, 0, Qt::AlignRight);
    detail->addWidget(m_detCliente, 0, 1);
    detail->addWidget(caption("Razão Social:"), 0, 2, Qt::AlignRight);
    detail->addWidget(m_detRazao, 0, 3);
    detail->addWidget(caption("Dt. Agenda:"), 0, 4, Qt::AlignRight);
    detail->addWidget(m_detData, 0, 5);
    detail->addWidget(caption("Status:"), 0, 6, Qt::AlignRight);
    detail->addWidget(m_detStatus, 0, 7);
    detail->setColumnStretch(3, 1);
    auto* memos = new QHBoxLayout;
    for (auto [title, label] : {std::pair{"Mensagem", m_detMensagem}, std::pair{"Retorno", m_detRetorno}}) {
        auto* frame = new QGroupBox(QString::fromUtf8(title), this);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // Each memo keeps room for three lines even when it is empty, so the layout does not jump
        // as the current row changes.
        label->setMinimumHeight(label->fontMetrics().lineSpacing() * 3);
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(6, 2, 6, 4);
        inside->addWidget(label);
        memos->addWidget(frame, 1);
    }

    m_grid = new QTableView(this);
    m_grid->setObjectName("dbgAgenda");
    m_model = new RowTableModel<AgendaRow>(
        {{.title = QStringLiteral("Cliente"),
          .name = QStringLiteral("AG_CODCLI"),
          .field = [](const AgendaRow& r) -> QVariant { return CodeText(r.AG_CODCLI); },
          .alignment = Qt::AlignRight | Qt::AlignVCenter},
         {.title = QString::fromUtf8("Razão"),
          .name = QStringLiteral("CL_RAZAO"),
          .field = [](const AgendaRow& r) -> QVariant { return r.CL_RAZAO; }},
         {.title = QStringLiteral("Status"),
          .name = QStringLiteral("AG_STATUS"),
          .field = [](const AgendaRow& r) -> QVariant { return r.AG_STATUS; },
          .alignment = Qt::AlignCenter,
          .style =
              [](const AgendaRow& r) {
                  // Open appointments get the alert cell style; every other status gets one fixed
                  // style.
                  return r.isOpen() ? AlertCell() : CellStyle{QColor(Qt::white), QColor(Qt::black), true};
              }},
         {.title = QStringLiteral("Data"),
          .name = QStringLiteral("AG_DATA"),
          .field = [](const AgendaRow& r) -> QVariant { return r.AG_DATA; },
          .format = DateText()},
         {.title = QStringLiteral("Mensagem"),
          .name = QStringLiteral("AG_MENSAGEM"),
          .field = [](const AgendaRow& r) -> QVariant { return r.AG_MENSAGEM; }},
         {.title = QStringLiteral("Resposta"),
          .name = QStringLiteral("AG_RETORNO"),
          .field = [](const AgendaRow& r) -> QVariant { return r.AG_RETORNO; }},
         {.title = QString::fromUtf8("Usuário"),
          .name = QStringLiteral("AG_VENDEDOR"),
          .field = [](const AgendaRow& r) -> QVariant { return CodeText(r.AG_VENDEDOR); },
          .alignment = Qt::AlignRight | Qt::AlignVCenter}},
        this);
    m_model->setAlternateRows(true);
    m_grid->setModel(m_model);
    SetUpResultGrid(m_grid, {.singleSelection = true, .tabLeavesGrid = true});
    // Every column fits the 1366x768 laptop's window at 100 % and 125 %.
    for (auto [column, width] : {std::pair{0, 64}, {1, 200}, {2, 80}, {3, 80}, {4, 240}, {5, 240}, {6, 60}})
        m_grid->setColumnWidth(column, width);
    // A double-click edits only when the Edit button is enabled. It therefore follows the same
    // rule: no search running and a row current.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (m_editar->isEnabled())
            btEditarClick();
    });
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        showCurrent();
        updateButtons();
    });
    // After each setRows the first row becomes current, so the details and the Edit button follow.
    // An empty result leaves no current row and clears the details.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        if (m_model->rowCount() > 0)
            m_grid->setCurrentIndex(m_model->index(0, 0));
        showCurrent();
        updateButtons();
    });

    m_busy = NewBusyBar(this, QStringLiteral("aniBusca"));
    // The busy state disables Search, Add and Close and freezes the grid. Edit is not in this
    // list; updateButtons handles it from Searching().
    m_busyState =
        BusyState({.bar = m_busy, .disabled = {m_pesquisar, m_adicionar, m_fechar}, .frozen = m_grid});

    auto* foot = new QHBoxLayout;
    foot->addWidget(m_busy, 1);
    foot->addStretch(1);
    foot->addWidget(m_adicionar);
    foot->addWidget(m_editar);
    foot->addWidget(m_fechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search.box());
    layout->addLayout(detail);
    layout->addLayout(memos);
    layout->addWidget(m_grid, 1);
    layout->addLayout(foot);

    setTabOrder(m_cliente->codeBox(), m_status);
    setTabOrder(m_status, m_dataInicial);
    setTabOrder(m_dataInicial, m_dataFinal);
    setTabOrder(m_dataFinal, m_pesquisar);
    setTabOrder(m_pesquisar, m_grid);
    setTabOrder(m_grid, m_adicionar);
    setTabOrder(m_adicionar, m_editar);
    setTabOrder(m_editar, m_fechar);
    m_cliente->attachPicker();
    InstallEnterMovesFocus(this);
    // The four filter boxes get this window's event filter, so PageDown in any of them starts the
    // search.
    for (QWidget* filter : {static_cast<QWidget*>(m_cliente->codeBox()), static_cast<QWidget*>(m_status),
                            static_cast<QWidget*>(m_dataInicial), static_cast<QWidget*>(m_dataFinal)})
        filter->installEventFilter(this);
    resize(1040, 540);
    // No row is current yet, so Edit starts disabled.
    updateButtons();
}

TfrmConsultaAgendamento::~TfrmConsultaAgendamento() = default;

// setText does not emit textEdited, so the result is cleared here directly. The name lookup is
// skipped in emulation.
void TfrmConsultaAgendamento::SetCustomerCode(const QString& code)
{
    m_cliente->codeBox()->setText(code);
    clearResult();
    if (!IsEmulando)
        m_cliente->lookUp();
}

// The currentIndexChanged connection clears the result when the index actually changes.
void TfrmConsultaAgendamento::SetStatusIndex(int index)
{
    m_status->setCurrentIndex(index);
}

// setText does not emit textEdited, so the grid is cleared explicitly.
void TfrmConsultaAgendamento::SetPeriod(const QString& start, const QString& end)
{
    m_dataInicial->setText(start);
    m_dataFinal->setText(end);
    clearResult();
}

int TfrmConsultaAgendamento::RowCount() const
{
    return m_model->rowCount();
}

const AgendaRow& TfrmConsultaAgendamento::Row(int row) const
{
    return m_model->row(row);
}

void TfrmConsultaAgendamento::clearResult()
{
    // Only a grid that holds rows is reset, so clearing an empty result does not reset the model
    // again.
    if (m_model->rowCount() > 0)
        m_model->setRows({});
}

void TfrmConsultaAgendamento::showCurrent()
{
    const QModelIndex current = m_grid->currentIndex();
    const AgendaRow* row = current.isValid() ? &m_model->row(current.row()) : nullptr;
    // The code and name get a leading space. With no current row every label is blanked.
    m_detCliente->setText(row ? u' ' + CodeText(row->AG_CODCLI) : QString());
    m_detRazao->setText(row ? u' ' + row->CL_RAZAO : QString());
    m_detData->setText(row ? DateOf(row->AG_DATA) : QString());
    m_detStatus->setText(row ? row->AG_STATUS : QString());
    m_detMensagem->setText(row ? row->AG_MENSAGEM : QString());
    m_detRetorno->setText(row ? row->AG_RETORNO : QString());
}

void TfrmConsultaAgendamento::updateButtons()
{
    // Edit needs both an idle window and a current row.
    m_editar->setEnabled(!Searching() && m_grid->currentIndex().isValid());
}

void TfrmConsultaAgendamento::setSearching(bool searching, bool emulating)
{
    // A hidden search (the emulated one) shows nothing; the side bar is held all the same.
    if (!emulating)
        m_busyState.set(searching);
    updateButtons();
    // The side bar is held even during a hidden search.
    if (m_services.holdSideBar)
        m_services.holdSideBar(searching);
}

void TfrmConsultaAgendamento::btPesquisarAgendamentoClick()
{
    // A second request while a search runs is ignored and emits no searchFinished.
    if (Searching())
        return;
    // The mode is read once here, because stop and searchEnded both reset IsEmulando before this
    // search's work is done.
    const bool emulating = IsEmulando;
    // A message never repeats an earlier failure.
    m_result = ServerQueryResult();
    const auto stop = [this] {
        // Every path ends the search, the hidden one included.
        IsEmulando = false;
        emit searchFinished();
    };
    // The connection check is skipped in emulation; there the server check inside RunAgendaSearch
    // decides alone.
    if (!emulating && !IsInternetConnected()) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(agenda::kSearchOfflineText), DialogButton::Ok,
                    this);
        stop();
        return;
    }
    agenda::AgendaFilters filters;
    filters.customer = m_cliente->code();
    filters.status = m_status->currentText();
    filters.start = m_dataInicial->text();
    filters.end = m_dataFinal->text();
    const agenda::AgendaQuery query = agenda::BuildAgendaQuery(filters, App().SellerCode);
    if (!query.ok()) {
        m_result.MensagemErro = QString::fromUtf8(agenda::kInvalidFilterDateText);
        // Focus moves to the bad date box only in a visible window. In emulation the message has
        // no parent, since this window is never shown.
        if (!emulating)
            (query.invalid == queries::InvalidDate::Start ? m_dataInicial : m_dataFinal)->setFocus();
        ShowMessage(MessageKind::Error, QString::fromUtf8(agenda::kInvalidFilterDateText), DialogButton::Ok,
                    emulating ? nullptr : this);
        stop();
        return;
    }
    // Keeps the query that was sent with this search.
    m_lastQuery = query;
    // Clears the grid before the worker starts, so rows from the previous filters are never shown
    // while it runs.
    m_model->setRows({});
    setSearching(true, emulating);
    m_task = StartBackgroundTask(
        this,
        [&server = m_server, path = m_db.path(), app = App(), query](TaskControl&) {
            return agenda::RunAgendaSearch(server, path, app, query);
        },
        [this, emulating](TaskOutcome<agenda::AgendaSearchResult> outcome) {
            // A task that ended without a value gives an empty result carrying the task's error
            // text. RecebeuCadastro stays false in it, so no rows are shown.
            agenda::AgendaSearchResult result = outcome.value.value_or(agenda::AgendaSearchResult());
            if (!outcome.value)
                result.query.MensagemErro = outcome.error;
            searchEnded(std::move(result), emulating);
        });
}

void TfrmConsultaAgendamento::searchEnded(agenda::AgendaSearchResult result, bool emulating)
{
    // The task has handed back its outcome; clearing it here ends Searching() before the buttons
    // are updated below.
    m_task = nullptr;
    m_result = result.query;
    // Rows replace the grid only when the server answered the search. Otherwise the grid stays
    // empty, as it was cleared at the start.
    if (m_result.RecebeuCadastro)
        m_model->setRows(std::move(result.rows));
    // A visible search reports only failures or an expected update, because `received` is empty. A
    // hidden one reports nothing.
    if (!emulating)
        ShowServerEnd(this, m_result, QString::fromUtf8(agenda::kSearchFailedText), QString(),
                      m_services.openUpdate);
    setSearching(false, emulating);
    IsEmulando = false;
    // Focus goes to the grid only when it can take it.
    if (!emulating && m_grid->isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
    // Every finished search emits searchFinished, visible or hidden; ContaAgendamentosAbertos
    // waits on it.
    emit searchFinished();
}

void TfrmConsultaAgendamento::btAdicionarClick()
{
    const QModelIndex current = m_grid->currentIndex();
    // With a current row, the new appointment takes that row's customer. A fresh row has AG_ID 0,
    // so openAppointment treats it as a new one. Without a current row, the filter's customer code
    // is used.
    if (current.isValid()) {
        const AgendaRow row = m_model->row(current.row());
        AgendaRow fresh;
        fresh.AG_CODCLI = row.AG_CODCLI;
        openAppointment(&fresh);
        return;
    }
    openAppointment(nullptr);
}

void TfrmConsultaAgendamento::btEditarClick()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid())
        return;
    const AgendaRow row = m_model->row(current.row());
    // An appointment whose outcome is recorded is refused before the window opens.
    if (row.isFinished()) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(agenda::kFinishedText), DialogButton::Ok,
                    this);
        return;
    }
    openAppointment(&row);
}

void TfrmConsultaAgendamento::openAppointment(const AgendaRow* row)
{
    // No appointment window opens while a search runs.
    if (Searching())
        return;
    TfrmNovoAgendamento window(m_db, m_server, m_services, this);
    // A positive AG_ID opens the window for editing that appointment. Anything else opens it for a
    // new appointment for the given customer.
    if (row && row->AG_ID > 0) {
        window.IsEditing = true;
        window.iID = row->AG_ID;
        window.SetCustomerCode(CodeText(row->AG_CODCLI));
        window.SetDate(DateOf(row->AG_DATA));
        window.SetMessage(row->AG_MENSAGEM);
        window.SetOutcome(row->AG_RETORNO);
    } else {
        window.IsEditing = false;
        window.iID = 0;
        window.SetCustomerCode(row ? CodeText(row->AG_CODCLI) : m_cliente->code());
    }
    // The new window gets this window's height and its on-screen rectangle.
    window.iHeightRef = height();
    window.SetOpenerRect(QRect(mapToGlobal(QPoint(0, 0)), size()));
    window.exec();
    // Searched again whatever the appointment window ended with.
    if (m_grid->isEnabled())
        m_grid->setFocus();
    btPesquisarAgendamentoClick();
}

void TfrmConsultaAgendamento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A small screen or a large text scale gets a smaller window, wholly on the screen.
    if (!m_placed) {
        m_placed = true;
        KeepOnScreen(this);
    }
}

// Close is refused while a search runs. This covers the Fechar button and Escape, which both call
// reject.
void TfrmConsultaAgendamento::reject()
{
    // A running search keeps the window.
    if (Searching())
        return;
    QDialog::reject();
}

bool TfrmConsultaAgendamento::eventFilter(QObject* watched, QEvent* event)
{
    // PageDown in a filter box presses the search button when it is enabled, and the key is
    // consumed.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_PageDown &&
        m_pesquisar->isEnabled()) {
        m_pesquisar->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Counts the seller's open appointments up to today by running a hidden search in a window that is
// never shown. It returns nothing when the search was not received or did not end within
// waitLimitMs.
std::optional<int> ContaAgendamentosAbertos(store::Database& db, TClientModule& server,
                                            AgendaServices services, int waitLimitMs)
{
    auto* window = new TfrmConsultaAgendamento(db, server, std::move(services));
    window->IsEmulando = true;
    // Status index 1 selects "Aberto".
    window->SetStatusIndex(1);
    // The start date is left empty and the end date is today, so only the end of the range is
    // bounded.
    window->SetPeriod(QString(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    // A search that outlives the wait discards its window itself, once its worker has ended.
    QObject::connect(window, &TfrmConsultaAgendamento::searchFinished, window, &QObject::deleteLater);
    // Both calls below stop with the wait (their context): neither reaches this frame once it returned.
    std::optional<int> count;
    bool ended = false;
    LocalWait wait;
    QObject::connect(window, &TfrmConsultaAgendamento::searchFinished, wait.context(),
                     [window, &wait, &count, &ended] {
                         ended = true;
                         if (window->RecebeuCadastro())
                             count = window->RowCount();
                         wait.finish();
                     });
    // The time limit ends the wait even if the search is still running.
    QTimer::singleShot(waitLimitMs, wait.context(), [&wait] { wait.finish(); });
    // The hidden search starts only after both connections are in place, so its searchFinished
    // cannot be missed.
    window->btPesquisarAgendamentoClick();
    wait.exec();
    // The window is deleted here only when its search ended within the wait. Otherwise its own
    // searchFinished connection deletes it later.
    if (ended)
        delete window; // its worker has ended and its completion returned
    // An empty result means the wait timed out or the server did not answer the search.
    return count;
}
