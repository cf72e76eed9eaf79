/*
 * Runs the communications window. The search box builds a filter condition, and openList reads the
 * matching conversations into the grid. currentChanged loads the chat of the current row;
 * CarregaMensagens appends only the messages after UltimaMensagem while the same conversation
 * stays selected. m_loadingBlocked stops chat loading while code itself resets the grid's rows or
 * current index. The buttons open the entry windows, delete the last message or start the server
 * exchange. While that exchange runs (m_exchanging), closing and most controls are refused, and
 * exchangeEnded gives them back and repeats the search.
 */
#include "communications/ui/TfrmComunicacao.h"

#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/LocalWait.h"
#include "common/Platform.h"
#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/SearchLayout.h"
#include "communications/ui/ChatView.h"
#include "communications/ui/TfrmNovaInteracao.h"
#include "communications/ui/TfrmNovaMensagem.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

using communications::Conversation;
using communications::Message;

TfrmComunicacao::TfrmComunicacao(store::Database& db, CommunicationServices services, QWidget* parent)
    : QWidget(parent), m_db(db), m_services(std::move(services))
{
    setObjectName("TfrmComunicacao");
    setWindowTitle(QStringLiteral("Avisos para Empresa"));

    edAssunto = new QLineEdit(this);
    edAssunto->setObjectName("edAssunto");
    edAssunto->setMaxLength(50);
    SetUpperCase(edAssunto);
    TintWhenFocused(edAssunto);
    // textEdited fires only on the user's own edits, so text set by code does not clear the
    // results.
    connect(edAssunto, &QLineEdit::textEdited, this, &TfrmComunicacao::filterChanged);

    cbStatus = new QComboBox(this);
    cbStatus->setObjectName("cbStatus");
    cbStatus->addItems({QStringLiteral("Aberto"), QStringLiteral("Fechado")});
    cbStatus->setCurrentIndex(0);
    // Changing the status also empties the results until the next search.
    connect(cbStatus, &QComboBox::currentIndexChanged, this, &TfrmComunicacao::filterChanged);

    auto* dates = new QWidget(this);
    auto* dateRow = new QHBoxLayout(dates);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(4);
    meDataI = new QLineEdit(dates);
    meDataI->setObjectName("meDataI");
    meDataF = new QLineEdit(dates);
    meDataF->setObjectName("meDataF");
    btDataI = new QPushButton(dates);
    btDataI->setObjectName("btDataI");
    btDataF = new QPushButton(dates);
    btDataF->setObjectName("btDataF");
    for (auto [date, button] : {std::pair{meDataI, btDataI}, std::pair{meDataF, btDataF}}) {
        // Each 9 takes one digit and a blank position shows as an underscore.
        date->setInputMask(QStringLiteral("99/99/9999;_"));
        date->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
        TintWhenFocused(date);
        connect(date, &QLineEdit::textEdited, this, &TfrmComunicacao::filterChanged);
        button->setIcon(CalendarIcon());
        button->setFixedWidth(32);
        button->setFocusPolicy(Qt::TabFocus);
        // Without a pickDate service the button stays disabled and has no tooltip.
        button->setEnabled(bool(m_services.pickDate));
        button->setToolTip(m_services.pickDate ? QStringLiteral("Calendário") : QString());
        connect(button, &QPushButton::clicked, this, [this, date] {
            if (!m_services.pickDate)
                return;
            const QString before = date->text();
            m_services.pickDate(date);
            // The picker writes into the edit; only a changed date empties the results, as typing
            // one would.
            if (date->text() != before)
                filterChanged();
            date->setFocus();
            date->deselect();
        });
    }
    dateRow->addWidget(meDataI);
    dateRow->addWidget(btDataI);
    dateRow->addWidget(new QLabel(QStringLiteral("a"), dates));
    dateRow->addWidget(meDataF);
    dateRow->addWidget(btDataF);
    dateRow->addStretch(1);

    btPesquisar = MakeButton(this, QStringLiteral("&Pesquisar Mensagem"), QStringLiteral("btPesquisar"));
    btPesquisar->setMinimumHeight(48);
    connect(btPesquisar, &QPushButton::clicked, this, &TfrmComunicacao::btPesquisarClick);

    SearchBox search(this);
    gbParametros = search.box();
    gbParametros->setObjectName("gbParametros");
    gbParametros->setTitle(QStringLiteral("Parâmetros de busca"));
    search.add(QStringLiteral("Assunto:"), edAssunto, 0, 0, 3);
    search.add(QStringLiteral("Status:"), cbStatus, 1, 0, 1, Qt::AlignLeft);
    search.add(QStringLiteral("Data:"), dates, 1, 2);
    search.addSearchButton(btPesquisar);

    // Each column reads one field of a Conversation row; the third one is right-aligned as a
    // count.
    m_model = new RowTableModel<Conversation>(
        {{.title = QStringLiteral("Assunto"),
          .name = "ASSUNTO",
          .field = [](const Conversation& c) -> QVariant { return c.ASSUNTO; }},
         {.title = QStringLiteral("Data"),
          .name = "DATA",
          .field = [](const Conversation& c) -> QVariant { return c.DATA; }},
         {.title = QStringLiteral("Mensagens"),
          .name = "Interacoes",
          .field = [](const Conversation& c) -> QVariant { return c.Interacoes; },
          .alignment = Qt::AlignRight | Qt::AlignVCenter}},
        this);
    m_model->setAlternateRows(true);
    dbgComunicador = new QTableView(this);
    dbgComunicador->setObjectName("dbgComunicador");
    dbgComunicador->setModel(m_model);
    // One row at a time is selectable, and Tab moves out of the grid instead of from cell to cell.
    SetUpResultGrid(dbgComunicador, {.singleSelection = true, .tabLeavesGrid = true});
    // The subject takes what the date and the count leave; nothing scrolls sideways.
    QHeaderView* header = dbgComunicador->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->setSectionResizeMode(2, QHeaderView::Fixed);
    dbgComunicador->setColumnWidth(1, fontMetrics().horizontalAdvance(QStringLiteral("00/00/00000")) + 12);
    dbgComunicador->setColumnWidth(2, header->sectionSizeHint(2) + 8);
    dbgComunicador->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgComunicador->setMinimumWidth(300);
    // Moving the current row loads that conversation's chat, unless m_loadingBlocked is set.
    connect(dbgComunicador->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmComunicacao::currentChanged);

    // Created without a parent; setWidget below gives the scroll area ownership of it.
    m_chat = new ChatView;
    sbChat = new QScrollArea(this);
    sbChat->setObjectName("sbChat");
    sbChat->setWidgetResizable(true);
    sbChat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbChat->setWidget(m_chat);
    sbChat->setFocusPolicy(Qt::NoFocus);
    // New bubbles are added at the bottom: the chat follows them.
    connect(sbChat->verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { sbChat->verticalScrollBar()->setValue(maximum); });

    pbAtualizacao = new QProgressBar(this);
    pbAtualizacao->setObjectName("pbAtualizacao");
    // A range of 0 to 1 at value 0 shows an empty bar until the first progress call sets the real
    // total.
    pbAtualizacao->setRange(0, 1);
    pbAtualizacao->setValue(0);
    pbAtualizacao->setVisible(false);

    btAtualizar = MakeButton(this, QStringLiteral("&Atualizar Comunicações"), QStringLiteral("btAtualizar"));
    connect(btAtualizar, &QPushButton::clicked, this, &TfrmComunicacao::btAtualizarClick);
    btEliminar = MakeButton(this, QStringLiteral("&Eliminar Mensagem"), QStringLiteral("btEliminar"));
    connect(btEliminar, &QPushButton::clicked, this, &TfrmComunicacao::btEliminarClick);
    btNovaInteracao =
        MakeButton(this, QString::fromUtf8("&Nova Interação"), QStringLiteral("btNovaInteracao"));
    connect(btNovaInteracao, &QPushButton::clicked, this, &TfrmComunicacao::btNovaInteracaoClick);
    btNovaMensagem = MakeButton(this, QStringLiteral("Nova &Mensagem"), QStringLiteral("btNovaMensagem"));
    connect(btNovaMensagem, &QPushButton::clicked, this, &TfrmComunicacao::btNovaMensagemClick);
    btFechar = MakeButton(this, QStringLiteral("&Fechar"), QStringLiteral("btFechar"));
    connect(btFechar, &QPushButton::clicked, this, &TfrmComunicacao::btFecharClick);
    // Texts are never cut: a window wider than the room it is given scrolls inside the main window.
    for (QPushButton* button :
         {btAtualizar, btEliminar, btNovaInteracao, btNovaMensagem, btFechar, btPesquisar}) {
        button->setMinimumHeight(std::max(button->minimumHeight(), 34));
        button->setMinimumWidth(button->sizeHint().width());
    }
    dates->setMinimumWidth(dates->sizeHint().width());
    // These start disabled: updating needs a current conversation, and deleting and answering need
    // a shown chat.
    btAtualizar->setEnabled(false);
    btEliminar->setEnabled(false);
    btNovaInteracao->setEnabled(false);

    auto* middle = new QHBoxLayout;
    middle->addWidget(dbgComunicador, 2);
    middle->addWidget(sbChat, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btAtualizar);
    buttons->addWidget(btEliminar);
    buttons->addWidget(btNovaInteracao);
    buttons->addWidget(btNovaMensagem);
    buttons->addStretch(1);
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbParametros);
    layout->addLayout(middle, 1);
    layout->addWidget(pbAtualizacao);
    layout->addLayout(buttons);

    setTabOrder(edAssunto, cbStatus);
    setTabOrder(cbStatus, meDataI);
    setTabOrder(meDataI, btDataI);
    setTabOrder(btDataI, meDataF);
    setTabOrder(meDataF, btDataF);
    setTabOrder(btDataF, btPesquisar);
    setTabOrder(btPesquisar, dbgComunicador);
    setTabOrder(dbgComunicador, btAtualizar);
    setTabOrder(btAtualizar, btEliminar);
    setTabOrder(btEliminar, btNovaInteracao);
    setTabOrder(btNovaInteracao, btNovaMensagem);
    setTabOrder(btNovaMensagem, btFechar);
    // Enter moves focus from field to field in the order set above.
    InstallEnterMovesFocus(this);
}

TfrmComunicacao::~TfrmComunicacao()
{
    // A window destroyed with the program while an exchange runs gives the side bar back.
    if (m_exchanging && m_services.busy)
        m_services.busy(false);
}

int TfrmComunicacao::ConversationCount() const
{
    return m_model->rowCount();
}

const Conversation& TfrmComunicacao::ConversationAt(int row) const
{
    return m_model->row(row);
}

void TfrmComunicacao::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show opens the default list and focuses the grid; showing the window again
    // keeps its state.
    if (m_shown)
        return;
    m_shown = true;
    openList(communications::OpenConditionLine());
    dbgComunicador->setFocus();
}

void TfrmComunicacao::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Not while the exchange runs: the window stays until it ended.
        if (!m_exchanging)
            btFecharClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TfrmComunicacao::closeEvent(QCloseEvent* event)
{
    // Closing is refused during an exchange; Escape and btFecharClick check the same flag.
    if (m_exchanging) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

std::optional<Conversation> TfrmComunicacao::currentConversation() const
{
    const int row = dbgComunicador->currentIndex().row();
    // With no current index the row is -1, so an empty grid gives nullopt.
    if (row < 0 || row >= m_model->rowCount())
        return std::nullopt;
    return m_model->row(row);
}

bool TfrmComunicacao::openList(const QString& condition, bool loadChat)
{
    // The condition is kept so refreshList and btNovaMensagemClick can read the same list again.
    m_condition = condition;
    communications::Read<std::vector<Conversation>> list = communications::qrComunicador(m_db, condition);
    // Blocked while rows are replaced and row 0 made current, so currentChanged does not load a
    // chat halfway through.
    m_loadingBlocked = true;
    m_model->setRows(std::move(list.rows));
    if (m_model->rowCount() > 0)
        dbgComunicador->setCurrentIndex(m_model->index(0, 0));
    m_loadingBlocked = false;
    // The error is shown after the grid is filled with whatever rows came back.
    if (!list.error.isEmpty())
        ShowMessage(MessageKind::Error, list.error, DialogButton::Ok, this);
    // Callers that pass false reselect a row first and call currentChanged themselves.
    if (loadChat)
        currentChanged();
    return m_model->rowCount() > 0;
}

void TfrmComunicacao::refreshList()
{
    // The row is matched again by DATA and ASSUNTO because its position may change; if it is gone,
    // row 0, set by openList, stays current.
    const std::optional<Conversation> before = currentConversation();
    openList(m_condition, false);
    if (before)
        for (int row = 0; row < m_model->rowCount(); ++row)
            if (m_model->row(row).DATA == before->DATA && m_model->row(row).ASSUNTO == before->ASSUNTO) {
                m_loadingBlocked = true;
                dbgComunicador->setCurrentIndex(m_model->index(row, 0));
                m_loadingBlocked = false;
                break;
            }
    // If the same conversation is still current, CarregaMensagens keeps its bubbles and appends
    // only newer messages.
    currentChanged();
}

void TfrmComunicacao::filterChanged()
{
    // Rows are cleared under the block so the loss of the current row loads no chat.
    if (m_model->rowCount() > 0) {
        m_loadingBlocked = true;
        m_model->setRows({});
        m_loadingBlocked = false;
    }
    UltimaMensagem = 0;
    TipoMensagem.clear();
    IdInterno = 0;
    UsuarioRetorno.clear();
    btNovaInteracao->setEnabled(false);
    btEliminar->setEnabled(false);
    clearChat();
    // With no rows left, this only disables btAtualizar.
    currentChanged();
}

void TfrmComunicacao::currentChanged()
{
    if (m_loadingBlocked)
        return;
    if (currentConversation()) {
        CarregaMensagens();
        // Updating is offered only when a conversation is current and no exchange is running.
        btAtualizar->setEnabled(!m_exchanging);
    } else {
        btAtualizar->setEnabled(false);
    }
}

void TfrmComunicacao::clearChat()
{
    m_chat->clear();
    // NumeroLabel counts shown bubbles plus one, so 1 means an empty chat.
    NumeroLabel = 1;
    m_lastMessage = Message();
    // With no key, the next CarregaMensagens treats every conversation as new.
    m_loadedKey.reset();
    updateChatButtons();
}

void TfrmComunicacao::updateChatButtons()
{
    // Both follow the last message shown.
    const bool anyShown = m_chat->count() > 0 && !m_exchanging;
    btNovaInteracao->setEnabled(anyShown && communications::CanAddInteraction(m_lastMessage));
    btEliminar->setEnabled(anyShown && communications::CanDelete(m_lastMessage));
}

void TfrmComunicacao::CarregaMensagens()
{
    const std::optional<Conversation> conversation = currentConversation();
    if (!conversation)
        return;
    const std::pair<QString, QString> key{conversation->DATA, conversation->ASSUNTO};
    // A different DATA and ASSUNTO pair means another conversation: its chat starts from nothing.
    if (m_loadedKey != key) {
        UltimaMensagem = 0;
        clearChat();
        m_loadedKey = key;
    }
    const communications::Read<std::vector<Message>> messages =
        communications::qrComunicadorMensagens(m_db, conversation->DATA, conversation->ASSUNTO);
    if (!messages.error.isEmpty()) {
        ShowMessage(MessageKind::Error, messages.error, DialogButton::Ok, this);
        return;
    }
    size_t from = 0;
    // If the chat shows IDs 3 and 5 (UltimaMensagem 5) and the query returns 3, 5 and 8, then from
    // is 2 and only message 8 is added.
    if (UltimaMensagem > 0) {
        const auto shown = std::find_if(messages.rows.begin(), messages.rows.end(),
                                        [this](const Message& m) { return m.ID == UltimaMensagem; });
        if (shown != messages.rows.end()) {
            from = size_t(shown - messages.rows.begin()) + 1;
        } else {
            // The last bubble's message is gone: the chat is drawn again.
            UltimaMensagem = 0;
            clearChat();
            m_loadedKey = key;
        }
    }
    // The seller's name goes into the bubble text.
    const QString seller = App().SellerName;
    for (size_t i = from; i < messages.rows.size(); ++i) {
        const Message& message = messages.rows[i];
        m_chat->addBubble(communications::BubbleText(message, seller), message.isAnswer());
        ++NumeroLabel;
        // These members end up holding the newest message's values, which the buttons and entry
        // windows use.
        UltimaMensagem = message.ID;
        TipoMensagem = message.TIPO;
        IdInterno = message.IDINTERNO;
        UsuarioRetorno = message.USUARIO_RETORNO;
        m_lastMessage = message;
    }
    updateChatButtons();
    // Also set here because the range can already be final before rangeChanged fires.
    sbChat->verticalScrollBar()->setValue(sbChat->verticalScrollBar()->maximum());
}

void TfrmComunicacao::btPesquisarClick()
{
    communications::ConversationFilter filter;
    filter.subject = edAssunto->text();
    // Status index 1 chooses Fechado; any other index chooses Aberto.
    filter.status = cbStatus->currentIndex() == 1 ? communications::StatusChoice::Fechado
                                                  : communications::StatusChoice::Aberto;
    filter.dateStart = meDataI->text();
    filter.dateEnd = meDataF->text();
    const queries::CheckedDates dates = communications::CheckFilter(filter);
    if (dates.invalid != queries::InvalidDate::None) {
        (dates.invalid == queries::InvalidDate::Start ? meDataI : meDataF)->setFocus();
        ShowMessage(MessageKind::Error, queries::InvalidDateMessage(dates.invalid), DialogButton::Ok, this);
        return;
    }
    TipoMensagem.clear();
    // A search draws the chat again: what an exchange changed in the messages shown appears.
    UltimaMensagem = 0;
    clearChat();
    // openList returns false when no conversation matched the filter.
    if (openList(communications::ConditionLine(filter, dates))) {
        dbgComunicador->setFocus();
        return;
    }
    ShowMessage(MessageKind::Information, QStringLiteral("Nenhuma mensagem encontrada."), DialogButton::Ok,
                this);
}

bool TfrmComunicacao::runEntryWindow(MessageEntryWindow* window)
{
    bool saved = false;
    // The lambda writes to the local saved, which is read only after WaitUntilDestroyed returns.
    window->onSaved = [&saved] { saved = true; };
    // The grid keeps its row highlighted and paints no alternating colours meanwhile.
    const QPalette before = dbgComunicador->palette();
    QPalette held = before;
    // The active highlight colours are copied into the inactive group, so the selected row stays
    // visibly marked while the modal window has focus.
    held.setColor(QPalette::Inactive, QPalette::Highlight,
                  before.color(QPalette::Active, QPalette::Highlight));
    held.setColor(QPalette::Inactive, QPalette::HighlightedText,
                  before.color(QPalette::Active, QPalette::HighlightedText));
    dbgComunicador->setPalette(held);
    m_model->setAlternateRows(false);
    dbgComunicador->viewport()->update();

    // The window is centred over this window's rectangle in screen coordinates.
    CentreWindowOver(window, QRect(mapToGlobal(QPoint(0, 0)), size()));
    window->show();
    WaitUntilDestroyed(window);

    // The palette and the alternating rows are restored, and focus returns to the grid, whether or
    // not anything was saved.
    m_model->setAlternateRows(true);
    dbgComunicador->setPalette(before);
    dbgComunicador->viewport()->update();
    activateWindow();
    dbgComunicador->setFocus();
    return saved;
}

void TfrmComunicacao::btNovaMensagemClick()
{
    // The window frees itself on close, so nothing here holds on to it.
    if (!runEntryWindow(new TfrmNovaMensagem(m_db, this)))
        return;
    // The list is read again without loading a chat on the way; then the newest conversation.
    openList(m_condition, false);
    currentChanged();
    dbgComunicador->setFocus();
}

void TfrmComunicacao::btNovaInteracaoClick()
{
    const std::optional<Conversation> conversation = currentConversation();
    // The same checks as the button's enabled state, repeated in case the click comes from a stale
    // state.
    if (!conversation || m_chat->count() == 0 || !communications::CanAddInteraction(m_lastMessage))
        return;
    if (runEntryWindow(new TfrmNovaInteracao(m_db, *conversation, m_lastMessage, this)))
        refreshList();
}

void TfrmComunicacao::btEliminarClick()
{
    // Only the last shown message can be deleted, and only when CanDelete allows it.
    if (UltimaMensagem <= 0 || !communications::CanDelete(m_lastMessage)) {
        dbgComunicador->setFocus();
        return;
    }
    if (ShowMessage(MessageKind::Confirmation, QStringLiteral("Tem certeza que deseja excluir a mensagem?"),
                    DialogButton::Yes | DialogButton::No, this) == DialogButton::Yes) {
        QString error;
        // Each of the three outcomes falls through to redrawing the chat and reading the list
        // again, because the message count may have changed.
        switch (communications::EliminaMensagem(m_db, UltimaMensagem, &error)) {
        case communications::Deletion::Deleted:
            break;
        case communications::Deletion::NotDeleted:
            ShowMessage(MessageKind::Information, QString::fromUtf8(communications::kNotDeletedText),
                        DialogButton::Ok, this);
            break;
        case communications::Deletion::Failed:
            ShowMessage(MessageKind::Error, error, DialogButton::Ok, this);
            break;
        }
        UltimaMensagem = 0;
        clearChat();
        refreshList();
    }
    dbgComunicador->setFocus();
}

void TfrmComunicacao::btAtualizarClick()
{
    // The checks run in order: not already running, online, confirmed, job settings available; any
    // failed check returns with nothing changed.
    if (m_exchanging)
        return;
    if (!IsInternetConnected()) {
        ShowMessage(
            MessageKind::Error,
            QString::fromUtf8("Necessário conexão com a internet para realizar a atualização dos dados."),
            DialogButton::Ok, this);
        return;
    }
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja atualizar as informações?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    if (!m_services.jobSettings)
        return;
    // Every exchange starts clean: an earlier failure neither skips its steps nor repeats its text.
    ErroAtualizacao = false;
    MensagemErro.clear();
    pbAtualizacao->setRange(0, 1);
    pbAtualizacao->setValue(0);
    pbAtualizacao->setVisible(true);
    setExchanging(true);
    TAtualizaComunicacao::Callbacks callbacks;
    callbacks.progress = [this](int done, int total) {
        // A total of 0 gives range 0 to 1 and a value of at most 1; done 10 of 40 shows a quarter.
        pbAtualizacao->setRange(0, std::max(total, 1));
        pbAtualizacao->setValue(std::min(done, std::max(total, 1)));
    };
    callbacks.finished = [this](const TAtualizaComunicacao::Result& result) { exchangeEnded(result); };
    // The window is the task's owner, and both callbacks run on its thread, progress before
    // finished.
    m_exchange = TAtualizaComunicacao::Start(this, m_services.jobSettings(), std::move(callbacks));
}

void TfrmComunicacao::setExchanging(bool running)
{
    m_exchanging = running;
    // The keys reach this window (and Escape is refused) while its controls are disabled.
    if (running)
        setFocus();
    // The search box, grid, update, new message and close buttons are disabled during an exchange;
    // the other two follow updateChatButtons.
    for (QWidget* control :
         std::initializer_list<QWidget*>{gbParametros, dbgComunicador, btAtualizar, btNovaMensagem, btFechar})
        control->setEnabled(!running);
    // Re-enabling the update button still needs a current conversation.
    btAtualizar->setEnabled(!running && currentConversation());
    updateChatButtons();
    // busy tells the rest of the program that an exchange is running, and is cleared again in the
    // destructor.
    if (m_services.busy)
        m_services.busy(running);
}

void TfrmComunicacao::exchangeEnded(const TAtualizaComunicacao::Result& result)
{
    ErroAtualizacao = result.ErroAtualizacao;
    MensagemErro = result.MensagemErro;
    pbAtualizacao->setVisible(false);
    // Controls come back before the error box, so the message appears over a usable window.
    setExchanging(false);
    if (!MensagemErro.trimmed().isEmpty())
        ShowMessage(MessageKind::Error, MensagemErro, DialogButton::Ok, this);
    // The search is repeated to read the rows the exchange wrote; it redraws the chat from the
    // start.
    btPesquisarClick();
}

void TfrmComunicacao::btFecharClick()
{
    // The same guard as closeEvent, so an exchange in progress keeps the window open.
    if (m_exchanging)
        return;
    close();
}
