/*
 * A window that adds an interaction to an existing conversation. The base MessageEntryWindow
 * supplies the text box and the buttons; this class decides when saving is allowed and writes the
 * row. Saving asks for confirmation and passes the conversation and its last message to
 * communications::NovaInteracao. On success it marks the window saved and then closes it.
 */
#include "communications/ui/TfrmNovaInteracao.h"

#include "common/ui/MessageBox.h"

#include <QPlainTextEdit>
#include <QPushButton>

TfrmNovaInteracao::TfrmNovaInteracao(store::Database& db, communications::Conversation conversation,
                                     communications::Message last, QWidget* parent)
    : MessageEntryWindow(db, QString::fromUtf8("N O V A   I N T E R A Ç Ã O"),
                         QString::fromUtf8("&Salvar Interação"), parent),
      m_conversation(std::move(conversation)), m_last(std::move(last))
{
    setObjectName("TfrmNovaInteracao");
    setTabOrder(mmMensagem, btSalvar);
    setTabOrder(btSalvar, btVoltar);
    finishSetUp();
    mmMensagem->setFocus();
    resize(560, 300);
}

bool TfrmNovaInteracao::canSave() const
{
    // A text of only spaces or line breaks gives false, so it cannot be saved.
    return !mmMensagem->toPlainText().trimmed().isEmpty();
}

void TfrmNovaInteracao::btSalvarClick()
{
    // Any answer but Yes returns with nothing written and the window still open.
    if (ShowMessage(MessageKind::Confirmation, QString::fromUtf8("Confirma a inclusão da interação?"),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // The text goes in as typed, not trimmed as it is in canSave.
    const communications::Written written =
        communications::NovaInteracao(m_db, m_conversation, m_last, mmMensagem->toPlainText());
    // On an error the message is shown and markSaved is skipped, so the window stays open with its
    // text.
    if (!written.error.isEmpty()) {
        ShowMessage(MessageKind::Error, written.error, DialogButton::Ok, this);
        return;
    }
    markSaved();
    close();
}
