/*
 * Runs the modal dialog that sends one e-mail. The recipient field lowercases what is typed and
 * the attachment field is read-only. btEnviarClick checks the attachment and the recipients, reads
 * the SMTP settings and starts a TEnviaEmail worker. FinalizaEnvioEmail receives the worker's
 * result. While the worker runs, BusyState disables the recipient field and both buttons, a
 * one-second timer shows the elapsed time, and reject and closeEvent refuse to close the dialog.
 * AbreEnvioEmail composes the subject and body, fills a dialog on the stack and runs it with exec.
 */
#include "reports/ui/TfrmEnvioEmail.h"

#include "common/AppContext.h"
#include "common/Platform.h"
#include "common/ui/EditFields.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "reports/TEnviaEmail.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QtWidgets>

using namespace reports;

namespace {

// Status text shown on its own when sending starts; showElapsed appends minutes and seconds to it
// every second.
const char* const kSending = "Aguarde, enviando e-mail . . . .";

} // namespace

// Tries the exact name first, then scans the folder's files comparing case-insensitively. It
// returns the name as spelled on disk, taking the first match in entryList order. A folder that
// does not exist yields no entries and so an empty result.
QString FindFileIgnoringCase(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    if (dir.exists(name))
        return dir.filePath(name);
    for (const QString& entry : dir.entryList(QDir::Files))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

TfrmEnvioEmail::TfrmEnvioEmail(store::Database& db, QWidget* parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TfrmEnvioEmail"));
    setWindowTitle(QStringLiteral("Envio de E-mail"));
    setModal(true);

    edDestinatario = new QLineEdit;
    edDestinatario->setObjectName(QStringLiteral("edDestinatario"));
    edDestinatario->setMaxLength(500);
    // textEdited fires only on user edits, not on setText, so lowercasing here does not recurse.
    // The cursor is restored because setText moves it to the end.
    connect(edDestinatario, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int cursor = edDestinatario->cursorPosition();
        edDestinatario->setText(text.toLower());
        edDestinatario->setCursorPosition(cursor);
    });
    edAnexo = new QLineEdit;
    edAnexo->setObjectName(QStringLiteral("edAnexo"));
    edAnexo->setMaxLength(500);
    edAnexo->setReadOnly(true);

    lbStatus = new QLabel(QString::fromUtf8(kSending));
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setVisible(false);
    aniEnvio = NewBusyBar(nullptr, QStringLiteral("aniEnvio"), 10);

    btEnviar = new QPushButton(QStringLiteral("En&viar E-mail"));
    btEnviar->setObjectName(QStringLiteral("btEnviar"));
    // Neither button becomes the default when focused, so Enter does not press it.
    btEnviar->setAutoDefault(false);
    btFechar = new QPushButton(QStringLiteral("&Fechar"));
    btFechar->setObjectName(QStringLiteral("btFechar"));
    btFechar->setAutoDefault(false);
    connect(btEnviar, &QPushButton::clicked, this, &TfrmEnvioEmail::btEnviarClick);
    // Closing goes through the overridden reject, which does nothing while the Close button is
    // disabled.
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    // The attachment field needs no disabling because it is already read-only.
    m_busyState = BusyState({.bar = aniEnvio, .disabled = {btEnviar, btFechar, edDestinatario}});
    // While the worker waits (a server may take minutes to confirm a mail), the status shows for how long.
    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, &TfrmEnvioEmail::showElapsed);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Destinatário:"), edDestinatario);
    form->addRow(QStringLiteral("Anexo:"), edAnexo);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lbStatus, 1);
    buttons->addStretch();
    buttons->addWidget(btEnviar);
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(aniEnvio);
    layout->addLayout(buttons);
    resize(560, sizeHint().height());
    InstallEnterMovesFocus(this);
}

// Recipients are stored lowercased, matching what the edit handler does for typed text.
void TfrmEnvioEmail::SetDestinatario(const QString& addresses)
{
    edDestinatario->setText(addresses.toLower());
}

void TfrmEnvioEmail::SetAnexo(const QString& fileName)
{
    // The attachment name is lowercased, which is why btEnviarClick looks the file up ignoring
    // case.
    edAnexo->setText(fileName.toLower());
}

QString TfrmEnvioEmail::AttachmentFolder() const
{
    // A boleto's file is looked for under the application folder's kBoletosFolder with a trailing
    // '/'. Every other number, including 0, uses PdfDir.
    return Pedido == kBoletoEmailNumber ? App().AppDir + QLatin1String(kBoletosFolder) + '/' : App().PdfDir;
}

void TfrmEnvioEmail::setBusy(bool busy)
{
    m_busyState.set(busy);
    if (busy) {
        // The elapsed timer restarts on every send, so each attempt counts from zero.
        m_elapsed.start();
        m_clock->start();
    } else {
        m_clock->stop();
    }
}

void TfrmEnvioEmail::showElapsed()
{
    // Rounds to the nearest second: 1499 ms gives 1 and 1500 ms gives 2. Minutes are unpadded and
    // seconds have two digits, so 125 s shows as "2:05".
    const qint64 seconds = (m_elapsed.elapsed() + 500) / 1000;
    lbStatus->setText(QStringLiteral("%1 %2:%3")
                          .arg(QString::fromUtf8(kSending))
                          .arg(seconds / 60)
                          .arg(seconds % 60, 2, 10, QLatin1Char('0')));
}

void TfrmEnvioEmail::btEnviarClick()
{
    const QString name = edAnexo->text().trimmed();
    QString attachmentPath;
    if (!name.isEmpty()) {
        // An empty attachment field sends without an attachment. A name that cannot be found shows
        // an error and then closes the dialog with accept, without sending.
        attachmentPath = FindFileIgnoringCase(AttachmentFolder(), name);
        if (attachmentPath.isEmpty()) {
            ShowMessage(MessageKind::Error, QStringLiteral("Arquivo %1 não foi localizado.").arg(name),
                        DialogButton::Ok, this);
            accept();
            return;
        }
    }
    const RecipientCheck recipients = CheckRecipients(edDestinatario->text());
    // Shows the invalid addresses when there are any, otherwise asks for a recipient because none
    // was given.
    if (!recipients.invalid.isEmpty() || recipients.addresses.isEmpty()) {
        ShowMessage(MessageKind::Error,
                    recipients.invalid.isEmpty() ? QStringLiteral("Informe o destinatário do e-mail.")
                                                 : InvalidAddressText(recipients.invalid),
                    DialogButton::Ok, this);
        edDestinatario->setFocus();
        return;
    }

    // Resets the status text left by an earlier attempt's elapsed-time display.
    lbStatus->setText(QString::fromUtf8(kSending));
    lbStatus->setVisible(true);
    // The dialog goes busy before the settings are read, so a DbError must undo both the busy
    // state and the status label.
    setBusy(true);
    SmtpSettings settings;
    try {
        settings = ReadSmtpSettings(m_db, App().SettingsPath());
    } catch (const store::DbError& e) {
        setBusy(false);
        lbStatus->setVisible(false);
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Erro na criação da mensagem de e-mail: ") + e.message(), DialogButton::Ok,
                    this);
        return;
    }
    // The worker receives the parsed recipient list, not the field's text. Its result comes back
    // through FinalizaEnvioEmail.
    TEnviaEmail::Start(this, std::move(settings),
                       EmailMessage{Assunto, Mensagem, recipients.addresses, attachmentPath},
                       [this](const EmailResult& result) { FinalizaEnvioEmail(result); });
}

// Copies the result into the public fields first, so a caller reading them after exec sees this
// attempt. Only a mail that was built with valid addresses, or that was sent, ends with the dialog
// closed.
void TfrmEnvioEmail::FinalizaEnvioEmail(const EmailResult& result)
{
    setBusy(false);
    ConectouFtp = result.connected;
    EnviouEmail = result.sent;
    MensagemErro = result.error;
    const auto showAll = [this](const QStringList& texts) {
        for (const QString& text : texts)
            ShowMessage(MessageKind::Error, text, DialogButton::Ok, this);
    };
    if (!result.sent && (!result.built || !result.invalidAddress.isEmpty())) {
        // Nothing went out: the window stays, so an address can be corrected and sent again.
        lbStatus->setVisible(false);
        showAll(SendFailureMessages(result));
        edDestinatario->setFocus();
        emit envioFinalizado();
        return;
    }
    if (result.sent) {
        // RegistraEnvio runs only after a successful send and only when set. It receives the
        // field's raw text, not the checked address list.
        if (RegistraEnvio) {
            const QString refusal = RegistraEnvio(edDestinatario->text());
            if (!refusal.isEmpty())
                ShowMessage(MessageKind::Error, refusal, DialogButton::Ok, this);
        }
        lbStatus->setText(QStringLiteral("Envio de e-mail finalizado com sucesso."));
        ShowMessage(MessageKind::Information, QStringLiteral("Email enviado com sucesso."), DialogButton::Ok,
                    this);
    } else {
        // Picks the status: no connection first, then a send the server did not confirm, otherwise
        // a generic failure.
        lbStatus->setText(!result.connected ? QStringLiteral("Falha ao conectar no servidor SMTP")
                          : result.unconfirmed
                              ? QStringLiteral("Envio de e-mail não confirmado pelo servidor")
                              : QStringLiteral("Falha ao enviar o e-mail"));
        showAll(SendFailureMessages(result));
    }
    // The signal is emitted before accept, on both paths that handle a result.
    emit envioFinalizado();
    accept();
}

void TfrmEnvioEmail::reject()
{
    // Escape and the Close button do nothing while the busy state has disabled the button.
    if (!btFechar->isEnabled())
        return;
    QDialog::reject();
}

void TfrmEnvioEmail::closeEvent(QCloseEvent* event)
{
    // The window's close button is ignored for as long as a send is in progress.
    if (m_busyState.busy()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void AbreEnvioEmail(store::Database& db, const QString& recipients, const QString& attachment,
                    const QString& customerName, EmailKind kind, const QString& signature,
                    std::int64_t number, const QRect& callerRect, QWidget* parent,
                    std::function<QString(const QString& recipients)> recordSent)
{
    // Without an internet connection no dialog is built at all.
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Necessário conexão com a internet para envio de e-mail."),
                    DialogButton::Ok, parent);
        return;
    }
    QString companyName;
    try {
        // With no stored company settings, the Name of a default CompanySettings is used.
        companyName = store::ReadCompanySettings(db).value_or(store::CompanySettings()).Name;
    } catch (const store::DbError&) {
        // The body is signed without the company's name.
    }
    const EmailText text = ComposeEmail(kind, number, customerName, signature, companyName);
    // The dialog lives on the stack, so exec blocks until it closes and the dialog is destroyed on
    // return.
    TfrmEnvioEmail window(db, parent);
    window.Assunto = text.subject;
    window.Mensagem = text.body;
    window.Pedido = number;
    window.RegistraEnvio = std::move(recordSent);
    window.SetDestinatario(recipients);
    window.SetAnexo(attachment);
    // Centres the dialog only when the caller gave a valid rectangle.
    if (callerRect.isValid())
        CentreWindowOver(&window, callerRect);
    window.exec();
}
