/*
 * Installs the program-wide keyboard behaviour as event filters. A single application filter
 * selects a line edit's text on focus and lets Enter press only the focused push or tool button.
 * Per-box filters turn F5 into a click on the picker. Picker buttons are tagged with a dynamic
 * property, so FocusNextField, the Enter-driven walk through the focus chain, skips them while Tab
 * still reaches them.
 */
#include "common/ui/KeyConventions.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

constexpr const char* kTabOnly = "repReachedByTabOnly";

bool isEnter(const QKeyEvent* key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool selectsOnFocus(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::MouseFocusReason: // the caret goes where the click was
    case Qt::PopupFocusReason: // back from a menu or a completer: the editing goes on
        return false;
    default:
        return true;
    }
}

class KeyConventions : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            selectWholeText(watched, static_cast<QFocusEvent*>(event)->reason());
        else if (event->type() == QEvent::KeyPress)
            return pressFocusedButton(watched, static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    // Runs before the box's own focus handling, which keeps a selection it finds.
    static void selectWholeText(QObject* watched, Qt::FocusReason reason)
    {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit && selectsOnFocus(reason) && edit->inputMask().isEmpty())
            edit->selectAll();
    }

    // A key event travels up the parents until one takes it: only the focused button itself
    // answers, so Enter in a box of a window never presses that window's buttons here.
    static bool pressFocusedButton(QObject* watched, QKeyEvent* key)
    {
        if (!isEnter(key))
            return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (!button || !button->hasFocus() ||
            !(qobject_cast<QPushButton*>(button) || qobject_cast<QToolButton*>(button)))
            return false;
        // A repeated or disabled press still consumes the key, so holding Enter never clicks
        // twice.
        if (!key->isAutoRepeat() && button->isEnabled())
            button->click();
        return true;
    }
};

class PickerKey : public QObject
{
public:
    PickerKey(QLineEdit* code, QAbstractButton* picker) : QObject(code), m_picker(picker) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // F5 is consumed even when the picker is disabled or hidden, so it never reaches the box's
        // own handling.
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F5)
            return false;
        if (m_picker->isEnabled() && m_picker->isVisible())
            m_picker->click();
        return true;
    }

private:
    QAbstractButton* m_picker;
};

} // namespace

void InstallKeyConventions(QApplication& app)
{
    static constexpr const char* kInstalled = "repKeyConventions";
    // The property marks the application, so a second call, from the start or from the tests, adds
    // no second filter.
    if (app.property(kInstalled).toBool())
        return;
    app.setProperty(kInstalled, true);
    app.installEventFilter(new KeyConventions(&app));
}

void AttachPickerButton(QLineEdit* code, QAbstractButton* picker, QAbstractButton* extra)
{
    code->installEventFilter(new PickerKey(code, picker));
    QWidget* previous = code;
    // The tab chain runs box, picker, extra; a null extra is skipped, and previous stays on the
    // last button placed.
    for (QAbstractButton* button : {picker, extra})
        if (button) {
            button->setFocusPolicy(Qt::StrongFocus);
            button->setProperty(kTabOnly, true);
            QWidget::setTabOrder(previous, button);
            previous = button;
        }
}

bool ReachedByTabOnly(const QWidget* widget)
{
    return widget && widget->property(kTabOnly).toBool();
}

bool FocusNextField(QWidget* window)
{
    QWidget* from = QApplication::focusWidget();
    // When the application focus lies outside window, for example in a dialog, the walk starts
    // from window's own focus widget or from window itself.
    if (!from || (from != window && !window->isAncestorOf(from)))
        from = window->focusWidget() ? window->focusWidget() : window;
    const auto takesEnter = [window](QWidget* w) {
        return (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window) &&
               window->isAncestorOf(w) && !ReachedByTabOnly(w);
    };
    // The focus chain is circular, so stopping on reaching from again visits each widget once and
    // ends with none found.
    for (QWidget* next = from->nextInFocusChain(); next && next != from; next = next->nextInFocusChain())
        if (takesEnter(next)) {
            next->setFocus(Qt::TabFocusReason);
            return true;
        }
    return false;
}

QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& name)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // An auto-default button becomes a dialog's default while focused; turning that off leaves
    // Enter to the filter above.
    button->setAutoDefault(false);
    return button;
}
