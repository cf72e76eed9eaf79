#pragma once

#include <QPointer>
#include <QString>
#include <Qt>

class QProgressBar;
class QWidget;

// The bar that keeps moving while a window waits on a worker: no text, 14 pixels high at the most,
// hidden until the work starts.
QProgressBar* NewBusyBar(QWidget* parent, const QString& objectName);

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
