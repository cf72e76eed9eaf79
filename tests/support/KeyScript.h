#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

// A representative's keys, played to whatever widget has the focus at each step, as a keyboard
// does: nothing is clicked or called on a window. The keys run from the event loop, so a key that
// opens a modal window goes on with the next steps inside that window's loop. Waiting steps hold
// the script until a window is up or a result is there; a key never goes to a window that is not
// ready for it.
//
//   KeyScript script;
//   script.type("A100").key(Qt::Key_Return).until("quantity", [&] { return quantity->hasFocus(); });
//   ASSERT_TRUE(script.run()) << script.where().toStdString();
//   script.keys(); // the keys pressed
//
// REP_KEYSCRIPT_TRACE=1 prints each step as it is played.
class KeyScript
{
public:
    KeyScript& key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            m_steps.push_back({QStringLiteral("key %1").arg(QKeySequence(key | modifiers).toString()),
                               [key, modifiers] { press(key, modifiers); },
                               {},
                               1});
        return *this;
    }
    // Each character is one key.
    KeyScript& type(const QString& text)
    {
        for (const QChar c : text)
            m_steps.push_back({QStringLiteral("type %1").arg(c),
                               [c] {
                                   if (QWidget* w = QApplication::focusWidget())
                                       QTest::keyClick(w, c.toLatin1());
                               },
                               {},
                               1});
        return *this;
    }
    // Holds the script until ready() is true (polled); the script fails when it never is.
    KeyScript& until(const QString& what, std::function<bool()> ready)
    {
        m_steps.push_back({QStringLiteral("waiting for ") + what, {}, std::move(ready), 0});
        return *this;
    }
    // Runs checks at this point of the script (they see the windows as the keys left them).
    KeyScript& then(const QString& what, std::function<void()> action)
    {
        m_steps.push_back({what, std::move(action), {}, 0});
        return *this;
    }

    // Plays the steps; true when every step ran within timeoutMs.
    bool run(int timeoutMs = 60000)
    {
        auto state = std::make_shared<State>(); // outlives run() for a key still on its way
        state->clock.start();
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [this, state, timeoutMs] { tick(state, timeoutMs); });
        timer.start(5);
        const bool finished =
            QTest::qWaitFor([state] { return state->done || state->failed; }, timeoutMs + 5000);
        timer.stop();
        m_where = state->where;
        return finished && state->done && !state->failed;
    }

    int keys() const
    {
        int count = 0;
        for (const Step& step : m_steps)
            count += step.keys;
        return count;
    }
    // The step the script stopped at (for the failure message).
    QString where() const { return m_where; }

private:
    struct Step
    {
        QString what;
        std::function<void()> action;
        std::function<bool()> ready;
        int keys = 0;
    };
    struct State
    {
        size_t next = 0;
        bool done = false;
        bool failed = false;
        bool pending = false; // a key is on its way
        QString where;
        QElapsedTimer clock;
    };

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        if (QWidget* w = QApplication::focusWidget())
            QTest::keyClick(w, key, modifiers);
    }

    // The offscreen platform does not always activate a modal window when it opens, nor the window
    // below when it closes; a window manager does: the modal window, else the window that had the
    // focus, else the newest visible window.
    static bool activateAsAWindowManagerWould()
    {
        QWidget* window = QApplication::activeModalWidget();
        if (!window && QApplication::focusWidget())
            return true;
        if (!window)
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && !w->inherits("QTipLabel"))
                    window = w;
        if (!window)
            return false;
        if (!window->isActiveWindow())
            window->activateWindow();
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == window;
    }

    // A key that opens a modal window returns only when it closes: the next ticks, from that
    // window's loop, play the next steps meanwhile.
    void tick(const std::shared_ptr<State>& shared, int timeoutMs)
    {
        State& state = *shared;
        if (state.done || state.failed || state.pending)
            return;
        if (state.clock.elapsed() > timeoutMs) {
            state.failed = true;
            QWidget* focus = QApplication::focusWidget();
            state.where += QStringLiteral(" (focus: %1 of %2)")
                               .arg(focus ? focus->objectName() : QStringLiteral("none"),
                                    focus ? focus->window()->metaObject()->className() : "");
            // The modal windows the keys left open close, so that the test can end.
            while (QWidget* modal = QApplication::activeModalWidget())
                if (!modal->close())
                    break;
            return;
        }
        if (state.next >= m_steps.size()) {
            state.done = true;
            return;
        }
        const Step& step = m_steps[state.next];
        state.where = QStringLiteral("step %1: %2").arg(state.next + 1).arg(step.what);
        if (qEnvironmentVariableIsSet("REP_KEYSCRIPT_TRACE"))
            qDebug("%s", qPrintable(state.where));
        if (step.keys > 0 && !activateAsAWindowManagerWould())
            return; // the key waits for a window to take it
        if (step.ready) {
            if (step.ready())
                ++state.next;
            return;
        }
        // Qt does not fire a timer again while its handler runs, so the key goes from a timer of
        // its own: a modal window it opens leaves this one ticking.
        ++state.next;
        state.pending = true;
        QTimer::singleShot(0, [shared, action = step.action] {
            shared->pending = false;
            action();
        });
    }

    std::vector<Step> m_steps;
    QString m_where;
};

} // namespace testsupport
