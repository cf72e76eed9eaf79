/*
 * The appointment window for creating or editing one appointment. The constructor builds the date,
 * customer, message and outcome fields and connects each edit to updateSaveButton. The opener sets
 * iID, IsEditing, iHeightRef and the field texts before the window shows. The first showEvent
 * reads IsEditing to pick the title, the button text and whether the outcome field appears, and
 * then places the window. btGravarClick checks the connection, asks for confirmation, builds the
 * row and starts the save as a background task. saveEnded shows the server's answer, releases the
 * busy state and accepts on success. While m_task is alive, Saving() is true and reject does
 * nothing.
 */
#include "agenda/ui/TfrmNovoAgendamento.h"

#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/CustomerField.h"
#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/KeyConventions.h"
#include "common/ui/MessageBox.h"
#include "common/ui/ServerQueryWindow.h"
#include "common/ui/TfrmBuscaCadastro.h"
#include "store/Database.h"
#include "store/RecordLookups.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Tooltip for the calendar button when AgendaServices provides no datePicker.
const char* const kNotAvailableHint = "Disponível em uma próxima versão";

QPlainTextEdit* Memo(QWidget* parent, const char* name)
{
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setTabChangesFocus(true);
    // The memo is five text lines tall plus 12 pixels. For example, with a line spacing of 16 it
    // is 16 * 5 + 12 = 92 pixels tall.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 5 + 12);
    TintWhenFocused(memo);
    return memo;
}

QLabel* Counter(QWidget* parent, const char* name)
{
    // The counter starts with the text for zero characters and false as the second argument.
    // limitMemo rewrites it with true after the memo's first change.
    auto* label = new QLabel(agenda::RemainingText(0, false), parent);
    label->setObjectName(name);
    return label;
}

} // namespace

TfrmNovoAgendamento::TfrmNovoAgendamento(store::Database& db, TClientModule& server, AgendaServices services,
                                         QWidget* parent)
    : QDialog(parent), m_db(db), m_server(server), m_services(std::move(services))
{
    setObjectName("TfrmNovoAgendamento");
    setWindowTitle(QStringLiteral("Agendamento"));

    m_titulo = new QLabel(this);
    m_titulo->setObjectName("lbTitulo");
    m_titulo->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titulo->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_titulo->setFont(titleFont);

    m_data = new QLineEdit(this);
    m_data->setObjectName("meData");
    m_data->setInputMask(QStringLiteral("99/99/9999;_"));
    m_data->setFixedWidth(90);
    TintWhenFocused(m_data);
    m_btData = new QPushButton(this);
    m_btData->setObjectName("btData");
    m_btData->setIcon(CalendarIcon());
    m_btData->setFixedWidth(32);
    // Without a datePicker service the calendar button stays disabled, and its tooltip explains
    // why.
    m_btData->setEnabled(bool(m_services.datePicker));
    m_btData->setToolTip(m_services.datePicker ? QString::fromUtf8("Calendário")
                                               : QString::fromUtf8(kNotAvailableHint));
    connect(m_btData, &QPushButton::clicked, this, [this] {
        if (m_services.datePicker)
            m_services.datePicker(m_data);
        // The picker writes into m_data, so the save button is checked again after it closes.
        updateSaveButton();
    });

    m_cliente = new CustomerField(this);
    m_cliente->setDigits(6);
    m_cliente->setNameLookup(store::CustomerNames(m_db));
    m_cliente->setPicker(
        [this](QWidget* anchor) { return TfrmBuscaCadastro(store::CustomerRecords(m_db), anchor).Choose(); });
    m_cliente->setLookUpOn(CustomerField::LookUpOn::FocusChange);
    // Name lookups are refused while a save runs, so the customer name cannot change under a save
    // in progress.
    m_cliente->setLookUpAllowed([this] { return !Saving(); });
    m_cliente->setPickedAsNumber(true);
    m_cliente->row()->setSpacing(4);
    m_cliente->codeBox()->setFixedWidth(80);
    m_cliente->searchButton()->setFixedWidth(32);
    m_cliente->searchButton()->setToolTip(QStringLiteral("Pesquisar cliente"));
    m_cliente->nameBox()->setMinimumWidth(300);
    TintWhenFocused(m_cliente->codeBox());

    m_mensagem = Memo(this, "mmMensagem");
    m_restMensagem = Counter(this, "lbRestMensagem");
    m_retorno = Memo(this, "mmRetorno");
    m_restRetorno = Counter(this, "lbRestRetorno");
    m_lbRetorno = new QLabel(QStringLiteral("Retorno:"), this);
    limitMemo(m_mensagem, m_restMensagem);
    limitMemo(m_retorno, m_restRetorno);

    m_gravar = MakeButton(this, QStringLiteral("&Incluir"), QStringLiteral("btGravar"));
    m_voltar = MakeButton(this, QStringLiteral("&Voltar"), QStringLiteral("btVoltar"));
    connect(m_gravar, &QPushButton::clicked, this, &TfrmNovoAgendamento::btGravarClick);
    connect(m_voltar, &QPushButton::clicked, this, &TfrmNovoAgendamento::reject);

    connect(m_data, &QLineEdit::textChanged, this, &TfrmNovoAgendamento::updateSaveButton);
    // The save button follows the customer's name, not its code. A code enables saving only once
    // its lookup has filled the name box.
    connect(m_cliente->nameBox(), &QLineEdit::textChanged, this, &TfrmNovoAgendamento::updateSaveButton);

    m_busy = NewBusyBar(this, QStringLiteral("aniGravacao"));
    // During a save the bar animates and Voltar is disabled. The date, customer code and message
    // become read-only, and the side bar is held through holdSideBar.
    m_busyState = BusyState({.bar = m_busy,
                             .disabled = {m_voltar},
                             .readOnly = {m_data, m_cliente->codeBox(), m_mensagem},
                             .holdSideBar = m_services.holdSideBar});

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(4);
    dateRow->addWidget(m_data);
    dateRow->addWidget(m_btData);
    dateRow->addStretch(1);
    grid->addWidget(new QLabel(QStringLiteral("Data do Agendamento:"), this), 0, 0, Qt::AlignRight);
    grid->addLayout(dateRow, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Cliente:"), this), 1, 0, Qt::AlignRight);
    grid->addWidget(m_cliente, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Mensagem:"), this), 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_mensagem, 2, 1);
    grid->addWidget(m_restMensagem, 3, 1);
    grid->addWidget(m_lbRetorno, 4, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_retorno, 4, 1);
    grid->addWidget(m_restRetorno, 5, 1);
    grid->setColumnStretch(1, 1);

    auto* foot = new QHBoxLayout;
    foot->addWidget(m_busy, 1);
    foot->addStretch(1);
    foot->addWidget(m_gravar);
    foot->addWidget(m_voltar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_titulo);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(foot);

    // Tab order is date, calendar, customer code, message, outcome, save, back.
    setTabOrder(m_data, m_btData);
    setTabOrder(m_btData, m_cliente->codeBox());
    setTabOrder(m_cliente->codeBox(), m_mensagem);
    setTabOrder(m_mensagem, m_retorno);
    setTabOrder(m_retorno, m_gravar);
    setTabOrder(m_gravar, m_voltar);
    m_cliente->attachPicker();
    // The calendar opens with F5 or a click; Enter moving through the fields passes it by.
    AttachPickerButton(m_data, m_btData);
    InstallEnterMovesFocus(this);
    // Sets the button state once for the initial, still empty fields.
    updateSaveButton();
}

TfrmNovoAgendamento::~TfrmNovoAgendamento() = default;

void TfrmNovoAgendamento::limitMemo(QPlainTextEdit* memo, QLabel* counter)
{
    // Every change re-reads the whole text. Anything past kMemoMaxLength is cut, so a paste that
    // runs over the limit keeps only its first kMemoMaxLength characters.
    connect(memo, &QPlainTextEdit::textChanged, this, [this, memo, counter] {
        QString text = memo->toPlainText();
        if (text.size() > agenda::kMemoMaxLength) {
            // Without the blocker, setPlainText would re-enter this handler.
            const QSignalBlocker block(memo);
            text.truncate(agenda::kMemoMaxLength);
            memo->setPlainText(text);
            // The cursor is moved to the end so typing continues after the kept text.
            QTextCursor end = memo->textCursor();
            end.movePosition(QTextCursor::End);
            memo->setTextCursor(end);
        }
        // The counter shows the length after truncation.
        counter->setText(agenda::RemainingText(int(text.size()), true));
        updateSaveButton();
    });
}

void TfrmNovoAgendamento::SetCustomerCode(const QString& code)
{
    // Only the code is written here; the first showEvent looks up its name.
    m_cliente->codeBox()->setText(code);
}

void TfrmNovoAgendamento::SetDate(const QString& date)
{
    m_data->setText(date);
}

void TfrmNovoAgendamento::SetMessage(const QString& text)
{
    m_mensagem->setPlainText(text);
}

void TfrmNovoAgendamento::SetOutcome(const QString& text)
{
    m_retorno->setPlainText(text);
}

void TfrmNovoAgendamento::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Titles, layout and placement are done on the first show only; later shows just call the base
    // class.
    if (m_shown)
        return;
    m_shown = true;
    m_titulo->setText(IsEditing ? QStringLiteral("E D I T A R   A G E N D A M E N T O")
                                : QStringLiteral("N O V O   A G E N D A M E N T O"));
    m_gravar->setText(IsEditing ? QStringLiteral("&Alterar") : QStringLiteral("&Incluir"));
    m_lbRetorno->setVisible(IsEditing);
    m_retorno->setVisible(IsEditing);
    m_restRetorno->setVisible(IsEditing);
    // When editing, the customer is fixed.
    m_cliente->setEditable(!IsEditing);
    // The hidden outcome gives its room back before the window is placed.
    layout()->activate();
    // Shrinks to the minimum height so the hidden outcome leaves no empty space.
    resize(width(), minimumSizeHint().height());
    if (m_opener.isValid()) {
        // Aligns bottom edges: y = opener top + reference − own frame height. For example, opener
        // top 100, no iHeightRef, opener height 500 and a window frame 300 tall give y = 300, with
        // the bottom at 600 like the opener's.
        const int reference = iHeightRef > 0 ? iHeightRef : m_opener.height();
        PlaceWindow(this, QPoint(m_opener.left(), m_opener.top() + reference - frameGeometry().height()));
    }
    // A preset code needs its name looked up before CanSave can accept it.
    if (!m_cliente->code().isEmpty())
        m_cliente->lookUp();
    m_data->setFocus();
    updateSaveButton();
}

void TfrmNovoAgendamento::updateSaveButton()
{
    m_gravar->setEnabled(!Saving() &&
                         agenda::CanSave(m_mensagem->toPlainText(), m_data->text(), m_cliente->name()));
}

void TfrmNovoAgendamento::setSaving(bool saving)
{
    m_btData->setEnabled(!saving && bool(m_services.datePicker));
    // The customer search stays off when editing, because the customer cannot change.
    m_cliente->searchButton()->setEnabled(!saving && !IsEditing);
    updateSaveButton();
    // Last: the side bar is held once the window shows that it saves.
    m_busyState.set(saving);
}

void TfrmNovoAgendamento::btGravarClick()
{
    // A second click during a save is ignored.
    if (Saving())
        return;
    // A message never repeats an earlier failure.
    m_result = agenda::AppointmentSaveResult();
    // When offline, the user is told and nothing is asked or started.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error, QString::fromUtf8(agenda::kSaveOfflineText), DialogButton::Ok, this);
        return;
    }
    // Any answer but Yes cancels, and nothing is sent.
    if (ShowMessage(MessageKind::Confirmation, agenda::ConfirmText(IsEditing),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    agenda::AppointmentInput input;
    input.iID = iID;
    input.customerCode = m_cliente->code();
    input.dateText = m_data->text();
    input.message = m_mensagem->toPlainText();
    // Only an edit sends the outcome; a new appointment sends it empty.
    input.outcome = IsEditing ? m_retorno->toPlainText() : QString();
    m_sent = agenda::BuildAppointmentRow(input, App().SellerCode, QDateTime::currentDateTime());
    // An empty m_sent means the date text could not make a row. The user is told, and no save
    // starts.
    if (!m_sent) {
        ShowMessage(MessageKind::Information, QString::fromUtf8(agenda::kInvalidAppointmentDateText),
                    DialogButton::Ok, this);
        return;
    }
    setSaving(true);
    m_task = StartBackgroundTask(
        this,
        [&server = m_server, path = m_db.path(), app = App(), row = *m_sent](TaskControl&) {
            return agenda::RunAppointmentSave(server, path, app, row);
        },
        [this](TaskOutcome<agenda::AppointmentSaveResult> outcome) {
            // If the task returned no value, a default result carries the task's error text.
            agenda::AppointmentSaveResult result = outcome.value.value_or(agenda::AppointmentSaveResult());
            if (!outcome.value)
                result.MensagemErro = outcome.error;
            saveEnded(std::move(result));
        });
}

void TfrmNovoAgendamento::saveEnded(agenda::AppointmentSaveResult result)
{
    // m_task is cleared first so Saving() is false while the messages show and setSaving
    // recomputes the button.
    m_task = nullptr;
    m_result = std::move(result);
    ShowServerEnd(this, agenda::AsQueryResult(m_result), QString::fromUtf8(agenda::kSaveFailedText),
                  QString::fromUtf8(agenda::kSavedText), m_services.openUpdate);
    setSaving(false);
    // saveFinished is emitted before accept, so listeners get it whether the save succeeded or
    // not.
    emit saveFinished();
    if (m_result.IsSuccess)
        accept();
}

void TfrmNovoAgendamento::reject()
{
    // A running save keeps the window.
    if (Saving())
        return;
    QDialog::reject();
}
