#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// Calls action once a visible top-level window of type T appears (polled from the event loop,
// so it also runs inside a modal window's loop). Gives up after timeoutMs.
template <typename T> void WhenShown(std::function<void(T*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto remaining = std::make_shared<int>(timeoutMs / 10);
    QObject::connect(timer, &QTimer::timeout, [timer, remaining, action] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(window); found && found->isVisible()) {
                timer->stop();
                timer->deleteLater();
                action(found);
                return;
            }
        if (--*remaining <= 0) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

} // namespace testsupport
