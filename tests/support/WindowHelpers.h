#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The child of `parent` named `name`; a missing one fails the test (and returns null).
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Replaces the text of an edit as the user does: focus, select all, erase, type. The typing starts
// at the first position, where an edit with an input mask (a CEP, a date) takes its first digit.
inline void type(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, text);
}

// The same in the edit of `parent` named `name`.
inline void type(QWidget* parent, const char* name, const QString& text)
{
    if (auto* edit = child<QLineEdit>(parent, name))
        type(edit, text);
}

// Enter (the main keyboard's Return) on a widget.
inline void pressEnter(QWidget* widget)
{
    QTest::keyClick(widget, Qt::Key_Return);
}

// Enter on the child of `parent` named `name`.
inline void pressEnter(QWidget* parent, const char* name)
{
    if (auto* widget = child<QWidget>(parent, name))
        pressEnter(widget);
}

// Calls action once a top-level window of type T has appeared: shown and exposed, so the platform's
// own show events (its activation among them) have been delivered before the action closes it. A
// window closed while those events are still queued would be activated after it went away and take
// the activation from the window under it. Polled from the event loop, so it also runs inside a
// modal window's loop. Gives up after timeoutMs.
template <typename T> void WhenShown(std::function<void(T*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, action] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* found = qobject_cast<T*>(window);
            if (found && found->isVisible() && found->windowHandle() && found->windowHandle()->isExposed()) {
                timer->stop();
                timer->deleteLater();
                action(found);
                return;
            }
        }
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace testsupport
