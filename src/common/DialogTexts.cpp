/*
 * Maps message-box kinds and buttons to their Portuguese texts. The kButtons table drives both the
 * text lookups and the display order, so a row added there gives a button its texts and its place
 * at once. EscapeAnswer falls back on ButtonsInOrder when no preferred button is present.
 */
#include "DialogTexts.h"

#include <QList>
#include <array>

namespace {

// One row per button: accelerated marks the access key with '&', and plain is the same text
// without it.
struct ButtonTexts
{
    DialogButton button;
    const char* accelerated;
    const char* plain;
};

// Display order and texts of every button.
constexpr std::array kButtons = {
    ButtonTexts{DialogButton::Yes, "&Sim", "Sim"},
    ButtonTexts{DialogButton::No, "&Não", "Não"},
    ButtonTexts{DialogButton::Ok, "&Ok", "Ok"},
    ButtonTexts{DialogButton::Cancel, "&Cancelar", "Cancelar"},
    ButtonTexts{DialogButton::Help, "&Ajuda", "Ajuda"},
    ButtonTexts{DialogButton::Abort, "&Abortar", "Abortar"},
    ButtonTexts{DialogButton::Retry, "&Retornar", "Retornar"},
    ButtonTexts{DialogButton::Ignore, "&Ignorar", "Ignorar"},
    ButtonTexts{DialogButton::All, "&Todos", "Todos"},
    ButtonTexts{DialogButton::NoToAll, "Não &para todos", "Não para todos"},
    ButtonTexts{DialogButton::YesToAll, "Sim para &todos", "Sim para todos"},
    ButtonTexts{DialogButton::Close, "&Fechar", "Fechar"},
};

// Linear search of the table. None, or a value with several bits set, has no row and yields
// nullptr, which ButtonText and PlainButtonText turn into an empty text.
const ButtonTexts* Find(DialogButton button)
{
    for (const ButtonTexts& entry : kButtons)
        if (entry.button == button)
            return &entry;
    return nullptr;
}

} // namespace

QString MessageCaption(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QStringLiteral("Informação");
    case MessageKind::Error:
        return QStringLiteral("Erro");
    case MessageKind::Warning:
        return QStringLiteral("Atenção");
    case MessageKind::Confirmation:
        return QStringLiteral("Confirmar");
    }
    return {};
}

QString ButtonText(DialogButton button)
{
    const ButtonTexts* entry = Find(button);
    return entry ? QString::fromUtf8(entry->accelerated) : QString();
}

QString PlainButtonText(DialogButton button)
{
    const ButtonTexts* entry = Find(button);
    return entry ? QString::fromUtf8(entry->plain) : QString();
}

QString HelpUnavailableText()
{
    return QStringLiteral("Ajuda não disponível");
}

// Order comes from the table, not from bit values: Close|Yes gives [Yes, Close].
QList<DialogButton> ButtonsInOrder(DialogButtons buttons)
{
    QList<DialogButton> result;
    for (const ButtonTexts& entry : kButtons)
        if (buttons.testFlag(entry.button))
            result << entry.button;
    return result;
}

// Preference list first, then display order: Yes|No gives No, Yes|Retry has no preferred button
// and gives Yes, and an empty set gives None.
DialogButton EscapeAnswer(DialogButtons buttons)
{
    for (DialogButton b :
         {DialogButton::Cancel, DialogButton::Abort, DialogButton::Close, DialogButton::No, DialogButton::Ok})
        if (buttons.testFlag(b))
            return b;
    const QList<DialogButton> ordered = ButtonsInOrder(buttons);
    return ordered.isEmpty() ? DialogButton::None : ordered.first();
}
