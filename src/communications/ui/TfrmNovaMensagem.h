#pragma once

#include "communications/ui/MessageEntryWindow.h"

class QLineEdit;

// "N O V A   M E N S A G E M": the subject and the first message of a new conversation.
class TfrmNovaMensagem : public MessageEntryWindow
{
    Q_OBJECT

public:
    TfrmNovaMensagem(store::Database& db, QWidget* parent = nullptr);

    void btSalvarClick();

protected:
    bool canSave() const override;
    void save() override { btSalvarClick(); }

private:
    QLineEdit* edAssunto;
};
