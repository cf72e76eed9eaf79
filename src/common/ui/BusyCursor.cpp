/*
 * Keeps Qt's application-wide override cursor balanced, and switches a window's waiting controls
 * in one call. BusyCursor owns a Guard that is a child of the window and reaches it through a
 * QPointer. Whichever goes first, the BusyCursor or the window, deletes the Guard, and the Guard's
 * destructor restores the cursor. After that the pointer reads null, so pause, resume and active
 * do nothing. BusyState stores its Parts and pushes them into the widgets on each set call.
 */
#include "common/ui/BusyCursor.h"

#include <QApplication>
#include <QProgressBar>
#include <QWidget>

// Holds one override cursor while it is active; destroying it (with its window or through
// BusyCursor) gives the cursor back.
struct BusyCursor::Guard : QObject
{
    Guard(QWidget* window, Qt::CursorShape shape) : QObject(window) { set(shape); }
    ~Guard() override { release(); }
    void set(Qt::CursorShape shape)
    {
        // A second set would push another override, and a single restore would then leave the
        // hourglass on.
        if (active)
            return;
        QApplication::setOverrideCursor(shape);
        active = true;
    }
    void release()
    {
        if (!active)
            return;
        QApplication::restoreOverrideCursor();
        active = false;
    }
    bool active = false;
};

BusyCursor::BusyCursor(QWidget* window, Qt::CursorShape shape)
    : m_shape(shape), m_guard(new Guard(window, shape))
{
}

BusyCursor::~BusyCursor()
{
    // The pointer is null when the window already destroyed the guard, and deleting null does
    // nothing.
    delete m_guard.data();
}

void BusyCursor::pause()
{
    if (auto* guard = static_cast<Guard*>(m_guard.data()))
        guard->release();
}

void BusyCursor::resume()
{
    if (auto* guard = static_cast<Guard*>(m_guard.data()))
        guard->set(m_shape);
}

bool BusyCursor::active() const
{
    const auto* guard = static_cast<const Guard*>(m_guard.data());
    return guard && guard->active;
}

QProgressBar* NewBusyBar(QWidget* parent, const QString& objectName, int maximumHeight)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // A range of 0 to 0 makes Qt draw the bar as a moving busy indicator with no value.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(maximumHeight);
    bar->setVisible(false);
    return bar;
}

void BusyState::set(bool busy)
{
    m_busy = busy;
    if (m_parts.bar)
        m_parts.bar->setVisible(busy);
    for (QWidget* widget : m_parts.shown)
        widget->setVisible(busy);
    for (QWidget* widget : m_parts.disabled)
        widget->setEnabled(!busy);
    // QLineEdit and QPlainTextEdit both have the property.
    for (QWidget* widget : m_parts.readOnly)
        widget->setProperty("readOnly", busy);
    if (m_parts.frozen)
        m_parts.frozen->setUpdatesEnabled(!busy);
    if (m_parts.holdSideBar)
        m_parts.holdSideBar(busy);
}
