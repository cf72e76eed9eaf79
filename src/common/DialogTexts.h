#pragma once

#include <QFlags>
#include <QString>

// Kinds of message box, each with its Portuguese caption.
enum class MessageKind
{
    Information,
    Error,
    Warning,
    Confirmation
};

// Buttons of a message box, in the order they are shown.
enum class DialogButton : unsigned
{
    None = 0,
    Yes = 1u << 0,
    No = 1u << 1,
    Ok = 1u << 2,
    Cancel = 1u << 3,
    Help = 1u << 4,
    Abort = 1u << 5,
    Retry = 1u << 6,
    Ignore = 1u << 7,
    All = 1u << 8,
    NoToAll = 1u << 9,
    YesToAll = 1u << 10,
    Close = 1u << 11,
};
Q_DECLARE_FLAGS(DialogButtons, DialogButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogButtons)

// "Informação", "Erro", "Atenção", "Confirmar".
QString MessageCaption(MessageKind kind);

// Button text with its '&' accelerator ("&Sim", "Não &para todos"); empty for None.
QString ButtonText(DialogButton button);

// Text without accelerator where one is needed ("Ok", "Cancelar", "Ajuda", "Abortar");
// the accelerated text with '&' removed for the other buttons.
QString PlainButtonText(DialogButton button);

// The message shown when help is asked for.
QString HelpUnavailableText();

// The buttons of the set, in display order.
QList<DialogButton> ButtonsInOrder(DialogButtons buttons);

// The answer when the box is closed without a button: Cancel, Abort, Close, No or Ok, the first
// present; otherwise the first button of the set.
DialogButton EscapeAnswer(DialogButtons buttons);
