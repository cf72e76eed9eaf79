/*
 * A window that starts a new conversation. Above the base entry window's text box it adds an
 * upper-case subject field of at most 40 characters. Saving needs both fields non-blank and
 * refuses a subject already used on today's date. It then asks for confirmation and writes through
 * communications::NovaMensagem, using the same timestamp that the duplicate check used.
 */
#include "communications/ui/TfrmNovaMensagem.h"

#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "communications/Communications.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNovaMensagem::TfrmNovaMensagem(store::Database& db, QWidget* parent)
    : MessageEntryWindow(db, QStringLiteral("N O V A   M E N S A G E M"), QStringLiteral("&Salvar Mensagem"),
                         parent)
{
    setObjectName("TfrmNovaMensagem");
    edAssunto = new QLineEdit(this);
    edAssunto->setObjectName("edAssunto");
    edAssunto->setMaxLength(40);
    SetUpperCase(edAssunto);
    TintWhenFocused(edAssunto);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Assunto::"), this));
    row->addWidget(edAssunto, 1);
    fieldsLayout()->addLayout(row);

    setTabOrder(edAssunto, mmMensagem);
    setTabOrder(mmMensagem, btSalvar);
    setTabOrder(btSalvar, btVoltar);
    finishSetUp();
    edAssunto->setFocus();
    resize(560, 340);
}

bool TfrmNovaMensagem::canSave() const
{
    return !mmMensagem->toPlainText().trimmed().isEmpty() && !edAssunto->text().trimmed().isEmpty();
}

void TfrmNovaMensagem::btSalvarClick()
{
    // The subject is trimmed once here, so the duplicate check and the saved row both use the same
    // subject.
    const QString subject = edAssunto->text().trimmed();
    // One timestamp serves both the date check and NovaMensagem, so a save just past midnight
    // cannot check one day and write another.
    const QDateTime now = QDateTime::currentDateTime();
    // The check is by day: the date goes in as dd/MM/yyyy text with the trimmed subject. It runs
    // before the confirmation, so a duplicate is reported without asking first.
    if (communications::SubjectTakenOn(m_db, now.toString(QStringLiteral("dd/MM/yyyy")), subject)) {
        // Focus moves to the subject so it can be changed at once after the notice is closed.
        edAssunto->setFocus();
        ShowMessage(MessageKind::Information,
                    QString::fromUtf8("Já existe uma mensagem sobre esse assunto nessa data."),
                    DialogButton::Ok, this);
        return;
    }
    if (ShowMessage(MessageKind::Confirmation, QString::fromUtf8("Confirma a inclusão da mensagem?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    const communications::Written written =
        communications::NovaMensagem(m_db, subject, mmMensagem->toPlainText(), now);
    // On an error the window stays open with what was typed, and markSaved is skipped.
    if (!written.error.isEmpty()) {
        ShowMessage(MessageKind::Error, written.error, DialogButton::Ok, this);
        return;
    }
    markSaved();
    close();
}
