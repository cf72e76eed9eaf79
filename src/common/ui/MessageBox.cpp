/*
 * ShowMessage logs every message and then answers it in one of three ways. On a worker thread, or
 * without a widget application, it returns the escape answer and shows nothing. While a hook is
 * set, the hook answers. Otherwise RunDialog shows a modal QMessageBox. The hook is one
 * function-local static shared by SetMessageHook and MessageRecorder. A recorder installs itself
 * when built and puts back the hook it replaced when destroyed, so nested recorders unwind in
 * reverse order of creation.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

Q_LOGGING_CATEGORY(lcMessage, "rep.ui.message")

namespace {

// A function-local static is built on first use, so a hook can be set from any static initialiser.
MessageHook& Hook()
{
    static MessageHook hook;
    return hook;
}

QMessageBox::Icon IconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return QMessageBox::Information;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Confirmation:
        return QMessageBox::Question;
    }
    // Reached only for a value outside the enumerators.
    return QMessageBox::NoIcon;
}

const char* KindName(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information:
        return "information";
    case MessageKind::Error:
        return "error";
    case MessageKind::Warning:
        return "warning";
    case MessageKind::Confirmation:
        return "confirmation";
    }
    return "";
}

DialogButton RunDialog(MessageKind kind, const QString& text, DialogButtons buttons, QWidget* parent)
{
    // The box starts with no standard buttons; the loop below adds the program's own.
    QMessageBox box(IconOf(kind), MessageCaption(kind), text, QMessageBox::NoButton, parent);
    QHash<QAbstractButton*, DialogButton> answers;
    for (DialogButton b : ButtonsInOrder(buttons)) {
        // One role for all keeps the buttons in the program's fixed order on every platform.
        QPushButton* pushButton = box.addButton(ButtonText(b), QMessageBox::AcceptRole);
        answers.insert(pushButton, b);
        // The first button added, which is the first of ButtonsInOrder, becomes the default for
        // Enter.
        if (answers.size() == 1)
            box.setDefaultButton(pushButton);
        if (b == EscapeAnswer(buttons))
            box.setEscapeButton(pushButton);
    }
    for (;;) {
        box.exec();
        // A button not in the map, such as a null clickedButton, counts as the escape answer.
        const DialogButton chosen = answers.value(box.clickedButton(), EscapeAnswer(buttons));
        if (chosen != DialogButton::Help)
            return chosen;
        // Help opens an information box parented to this one; the loop then runs the same box
        // again, so the choice is still open.
        ShowMessage(MessageKind::Information, HelpUnavailableText(), DialogButton::Ok, &box);
    }
}

} // namespace

DialogButton ShowMessage(MessageKind kind, const QString& text, DialogButtons buttons, QWidget* parent)
{
    // An empty set becomes Ok, so the escape answer and the first button always come from a
    // non-empty set.
    if (!buttons)
        buttons = DialogButton::Ok;
    // Logged before any check, so messages dropped on a worker thread still reach the log.
    qCInfo(lcMessage).noquote() << KindName(kind) << text;
    // A worker never answers a message, not even a test's hook, which belongs to the UI thread.
    const QCoreApplication* core = QCoreApplication::instance();
    if (core && QThread::currentThread() != core->thread()) {
        qCWarning(lcMessage) << "message box asked for on a worker thread; not shown";
        return EscapeAnswer(buttons);
    }
    if (Hook())
        return Hook()(kind, text, buttons);
    // A null application also fails the cast, so without any application the message ends here
    // unless a hook answered.
    if (!qobject_cast<const QApplication*>(core)) {
        qCWarning(lcMessage) << "message box asked for without a widget application; not shown";
        return EscapeAnswer(buttons);
    }
    return RunDialog(kind, text, buttons, parent);
}

MessageHook SetMessageHook(MessageHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

MessageRecorder::MessageRecorder(DialogButton defaultAnswer) : m_defaultAnswer(defaultAnswer)
{
    // The lambda keeps `this`; the recorder cannot be copied, so the pointer stays the one that
    // set the hook.
    m_previous = SetMessageHook([this](MessageKind kind, const QString& text, DialogButtons buttons) {
        return answer(kind, text, buttons);
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessageHook(std::move(m_previous));
}

QStringList MessageRecorder::texts() const
{
    QStringList result;
    for (const Message& m : m_messages)
        result << m.text;
    return result;
}

DialogButton MessageRecorder::answer(MessageKind kind, const QString& text, DialogButtons buttons)
{
    m_messages.append({kind, text, buttons});
    // Queued answers are used first in, first out; once the queue is empty each message gets the
    // default.
    const DialogButton wanted = m_queued.isEmpty() ? m_defaultAnswer : m_queued.takeFirst();
    // Example: wanted Yes on an Ok|Cancel message gives Ok, the first button of ButtonsInOrder.
    return buttons.testFlag(wanted) ? wanted : ButtonsInOrder(buttons).first();
}
