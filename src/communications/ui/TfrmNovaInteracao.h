#pragma once

#include "communications/Communications.h"
#include "communications/ui/MessageEntryWindow.h"

// "N O V A   I N T E R A Ç Ã O": a further message in a conversation the company answered.
class TfrmNovaInteracao : public MessageEntryWindow
{
    Q_OBJECT

public:
    // `last` is the conversation's last message (an answer).
    TfrmNovaInteracao(store::Database& db, communications::Conversation conversation,
                      communications::Message last, QWidget* parent = nullptr);

    void btSalvarClick();

protected:
    bool canSave() const override;
    void save() override { btSalvarClick(); }

private:
    communications::Conversation m_conversation;
    communications::Message m_last;
};
