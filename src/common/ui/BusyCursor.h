#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <Qt>
#include <functional>

class QProgressBar;
class QWidget;

// The bar that keeps moving while a window waits on a worker: no text, `maximumHeight` pixels high
// at the most, hidden until the work starts.
QProgressBar* NewBusyBar(QWidget* parent, const QString& objectName, int maximumHeight = 14);

// What a window holds while it waits on a worker, set on and off in one call: its busy bar shown,
// its controls disabled (or only made read-only, for the boxes whose text stays readable), and the
// program's side bar held through the window's hook. Whatever depends on more than "busy" (a button
// that also needs a picker) the window still sets itself after set().
//
//   m_busyState = BusyState({.bar = NewBusyBar(this, "aniEnvio"), .disabled = {btEnviar, btFechar}});
//   m_busyState.set(true); ... the worker runs ... m_busyState.set(false);
class BusyState
{
public:
    struct Parts
    {
        QProgressBar* bar = nullptr;
        QList<QWidget*> disabled{}; // disabled while busy
        QList<QWidget*> readOnly{}; // boxes (QLineEdit, QPlainTextEdit) read-only while busy
        QList<QWidget*> shown{};    // shown only while busy, besides the bar (a status line)
        QWidget* frozen = nullptr;  // not repainted while busy (a grid about to be refilled)
        std::function<void(bool busy)> holdSideBar{};
    };

    BusyState() = default;
    explicit BusyState(Parts parts) : m_parts(std::move(parts)) {}

    void set(bool busy);
    bool busy() const { return m_busy; }

private:
    Parts m_parts;
    bool m_busy = false;
};

// The wait cursor over the program while a window does a short piece of work on the UI thread.
// It comes back when the object goes, and also when the window it belongs to is destroyed
// first (a window closed in the middle of the work), so no arrow is left turned into an
// hourglass. pause()/resume() give the user the arrow for a message box in between.
class BusyCursor
{
public:
    explicit BusyCursor(QWidget* window, Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    void pause();
    void resume();
    bool active() const;

private:
    struct Guard;
    Qt::CursorShape m_shape;
    QPointer<QObject> m_guard; // a child of the window; it restores the cursor when destroyed
};
