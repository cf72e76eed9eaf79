#pragma once

#include "common/DialogTexts.h"

#include <QList>
#include <QStringList>
#include <functional>

class QWidget;

// The program's one message box: Portuguese caption of the kind, Portuguese button texts, modal.
// Returns the button chosen (the escape answer when closed otherwise). The Help button shows
// "Ajuda não disponível" and leaves the box open. UI thread only: on another thread
// nothing is shown (not even to the hook below), a warning is logged and the escape answer returned.
DialogButton ShowMessage(MessageKind kind, const QString& text, DialogButtons buttons = DialogButton::Ok,
                         QWidget* parent = nullptr);

// While set, the hook answers every message instead of a dialog (tests). Returns the previous hook.
using MessageHook = std::function<DialogButton(MessageKind kind, const QString& text, DialogButtons buttons)>;
MessageHook SetMessageHook(MessageHook hook);

// Intercepts and records every message while it lives, so that no test waits on a modal dialog.
// Answers are taken from the queue given to queueAnswers, then the default answer; an answer
// that is not among a message's buttons gives that message's first button.
class MessageRecorder
{
public:
    struct Message
    {
        MessageKind kind;
        QString text;
        DialogButtons buttons;
    };

    explicit MessageRecorder(DialogButton defaultAnswer = DialogButton::Ok);
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    void setDefaultAnswer(DialogButton answer) { m_defaultAnswer = answer; }
    void queueAnswers(const QList<DialogButton>& answers) { m_queued += answers; }
    const QList<Message>& messages() const { return m_messages; }
    QStringList texts() const;
    void clear() { m_messages.clear(); }

private:
    DialogButton answer(MessageKind kind, const QString& text, DialogButtons buttons);

    DialogButton m_defaultAnswer;
    QList<DialogButton> m_queued;
    QList<Message> m_messages;
    MessageHook m_previous;
};
