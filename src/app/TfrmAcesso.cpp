/*
 * The login dialog. On the first show it fills in the stored login. On Acessar it runs LogaSistema
 * in a background task on a copy of the context, with the fields disabled and the busy bar shown.
 * When the task ends, the outcome is copied into the program context on the UI thread. The dialog
 * is then accepted, or it offers the application update, or it shows the error. Escape and the
 * close box go through reject(), which does nothing while the quit button is disabled during a
 * verification.
 */
#include "app/TfrmAcesso.h"

#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "shell/LogaSistema.h"
#include "shell/StartupRules.h"
#include "store/Database.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The login picture: the distributor's name over its colours.
class LoginPicture : public QWidget
{
public:
    explicit LoginPicture(QWidget* parent) : QWidget(parent)
    {
        setObjectName("imgImagemLogin");
        setFixedHeight(110);
        setMinimumWidth(380);
    }

protected:
    // The title is centred in the area above the bottom 28 pixels and the subtitle in the area
    // below the top 40, which puts the title above the subtitle; a 4-pixel stripe runs along the
    // bottom edge.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, QColor(0x0b, 0x3d, 0x91));
        gradient.setColorAt(1, QColor(0x1e, 0x6f, 0xd9));
        painter.fillRect(rect(), gradient);
        painter.fillRect(QRect(0, height() - 4, width(), 4), QColor(0xf2, 0xa9, 0x00));
        QFont font = this->font();
        font.setBold(true);
        font.setPointSize(18);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(0, 0, 0, -28), Qt::AlignCenter, QStringLiteral("NORVEX"));
        font.setPointSize(10);
        font.setBold(false);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0);
        painter.setFont(font);
        painter.drawText(rect().adjusted(0, 40, 0, 0), Qt::AlignCenter,
                         QStringLiteral("Sistema de Representantes"));
    }
};

// Keeps the widget's place while it is hidden, so the window does not jump.
void keepPlaceWhenHidden(QWidget* widget)
{
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

// Every field is centred, upper-cased and limited to maxLength characters; the focused field turns
// yellow.
QLineEdit* makeField(QWidget* parent, const char* name, int maxLength)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setMaxLength(maxLength);
    field->setAlignment(Qt::AlignCenter);
    SetUpperCase(field);
    field->setStyleSheet(
        "QLineEdit { background: white; padding: 3px; } QLineEdit:focus { background: #ffffc8; }");
    return field;
}

} // namespace

TfrmAcesso::TfrmAcesso(store::Database& db, TClientModule& server, UpdateOpener openUpdate, QWidget* parent)
    : QDialog(parent, kLoginWindowFlags), m_db(db), m_server(server), m_openUpdate(std::move(openUpdate))
{
    setObjectName("TfrmAcesso");
    setWindowTitle(QStringLiteral("Acesso ao Sistema"));
    // ServerVersion is cleared when the dialog is built; the verification's result fills it again.
    App().ServerVersion.clear();

    m_status = new QLabel(QStringLiteral("Aguarde,  acessando o sistema...."), this);
    m_status->setObjectName("lbStatus");
    m_status->setAlignment(Qt::AlignCenter);
    QFont statusFont = m_status->font();
    statusFont.setBold(true);
    m_status->setFont(statusFont);
    m_status->setStyleSheet("color: #0b3d91;");
    keepPlaceWhenHidden(m_status);
    // The status keeps its place while hidden; the busy state shows it during the verification.
    m_status->setVisible(false);

    m_login = makeField(this, "edLogin", 20);
    // The password accepts at most five characters.
    m_password = makeField(this, "edSenha", 5);
    m_password->setEchoMode(QLineEdit::Password);

    m_animation = NewBusyBar(this, "aniProgresso");
    m_animation->setFixedHeight(10);
    keepPlaceWhenHidden(m_animation);

    m_access = new QPushButton(QStringLiteral("&Acessar"), this);
    m_access->setObjectName("btAcessar");
    m_quit = new QPushButton(QStringLiteral("&Sair"), this);
    m_quit->setObjectName("btSair");
    connect(m_access, &QPushButton::clicked, this, &TfrmAcesso::btAcessarClick);
    connect(m_quit, &QPushButton::clicked, this, &TfrmAcesso::btSairClick);
    // While busy, the bar runs, the status shows and both fields and buttons are disabled; the
    // disabled quit button is what makes reject() ignore Escape.
    m_busyState = BusyState(
        {.bar = m_animation, .disabled = {m_login, m_password, m_access, m_quit}, .shown = {m_status}});

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(12);
    fields->addWidget(new QLabel(QStringLiteral("Usuário"), this), 0, 0);
    fields->addWidget(m_login, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Senha de Acesso"), this), 1, 0);
    fields->addWidget(m_password, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_access);
    buttons->addWidget(m_quit);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(24, 12, 24, 16);
    content->setSpacing(10);
    content->addWidget(m_status);
    content->addLayout(fields);
    content->addWidget(m_animation);
    content->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new LoginPicture(this));
    layout->addLayout(content);
    // SetFixedSize makes the dialog take its layout's size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setMinimumWidth(380);
    InstallEnterMovesFocus(this);
}

// Only the first show reads the user row. Focus goes to the login field when no login is stored,
// and to the password otherwise.
void TfrmAcesso::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    m_login->setText(ReadUserRow(m_db).login);
    (m_login->text().trimmed().isEmpty() ? m_login : m_password)->setFocus();
}

// Escape and the close box end up here. They close the dialog only when Sair is enabled, that is,
// outside a verification.
void TfrmAcesso::reject()
{
    if (m_quit->isEnabled())
        btSairClick();
}

void TfrmAcesso::btSairClick()
{
    QDialog::reject();
}

// A click during a verification is ignored. Without internet, a first access (no user row) is
// refused; with a stored user the verification still runs.
void TfrmAcesso::btAcessarClick()
{
    if (m_verification)
        return;
    if (!IsInternetConnected() && !ReadUserRow(m_db).exists) {
        ShowMessage(
            MessageKind::Confirmation,
            QStringLiteral("Necessário conexão com a internet para liberação do acesso e atualização da base "
                           "de dados."),
            DialogButton::Ok, this);
        return;
    }
    // The typed credentials go into the program context before it is copied, so the worker's copy
    // carries them too.
    App().Login = m_login->text();
    App().Password = m_password->text();
    m_busyState.set(true);
    // The verification works on a copy of the context; its result is taken on this thread.
    m_verification = StartBackgroundTask(
        this,
        [path = m_db.path(), server = &m_server, context = App(), usuario = m_login->text(),
         senha = m_password->text()](TaskControl&) mutable {
            LogaSistema(path, *server, context, usuario, senha, [] { return IsInternetConnected(); });
            return context;
        },
        [this](TaskOutcome<AppContext> outcome) {
            // A task that ended without a value becomes the current context with a login error
            // made of the authentication-failure text and the task's error, so verificationDone
            // treats it as an error.
            if (!outcome.value) {
                outcome.value = App();
                outcome.value->LoginError =
                    QString::fromUtf8(kServerAuthenticationFailed) + u'\n' + outcome.error;
            }
            verificationDone(*outcome.value);
        });
}

void TfrmAcesso::verificationDone(const AppContext& result)
{
    // Only the verification's fields reach the program context; the controls are enabled again
    // before the outcome is acted on.
    TakeLoginResult(result, App());
    m_busyState.set(false);

    const AppContext& app = App();
    // No error accepts the dialog. If the server expects another version and both fields are
    // filled, the update is offered instead of an error. Any other error is shown, and for a
    // confirmed user the focus returns to the login field.
    if (app.LoginError.trimmed().isEmpty()) {
        accept();
    } else if (ServerExpectsOtherVersion(app.ServerVersion) && !m_login->text().trimmed().isEmpty() &&
               !m_password->text().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Information, QStringLiteral("Existe uma atualização do sistema disponível"),
                    DialogButton::Ok, this);
        if (m_openUpdate)
            m_openUpdate(*this);
    } else {
        ShowMessage(MessageKind::Error, app.LoginError, DialogButton::Ok, this);
        if (app.LoginConfirmed)
            m_login->setFocus();
    }
    // Emitted for every outcome, even after the dialog has been accepted.
    emit verificationFinished();
}
