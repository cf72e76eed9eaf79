/*
 * Keeps the program's forms in the order they were first polished, and places top-level windows
 * inside the available screen area. An application-wide filter, installed at startup for widget
 * applications, stamps each form with a rising number in a dynamic property. OpenForms collects
 * the stamped widgets and sorts them by that number. Placement estimates the framed size before
 * the first show and moves the window with FitInside. For a hidden window it also leaves a
 * one-shot filter that corrects the position once the real frame is known.
 */
#include "Forms.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace {

constexpr const char* kOrderProperty = "_rep_form_order";

QString PlainClassName(const QObject* object)
{
    const QString name = QString::fromLatin1(object->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    // "ns::TfrmPedido" gives "TfrmPedido", so classes inside a namespace still match the Tfrm
    // prefix and FindFormIndex.
    return colons < 0 ? name : name.mid(colons + 2);
}

bool IsForm(const QWidget* widget)
{
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet ||
           PlainClassName(widget).startsWith(QStringLiteral("Tfrm"), Qt::CaseInsensitive);
}

// Numbers every form when it is first polished (before it is first shown, a window before the
// forms embedded in it); Qt keeps no creation order of its own.
class FormTracker : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polish can arrive more than once, and the validity check keeps the first number.
        if (event->type() == QEvent::Polish && watched->isWidgetType() &&
            !watched->property(kOrderProperty).isValid() && IsForm(static_cast<QWidget*>(watched)))
            watched->setProperty(kOrderProperty, ++m_next);
        return false;
    }

private:
    qulonglong m_next = 0;
};

void InstallFormTracker()
{
    // The startup function also runs for a plain QCoreApplication, which has no widgets to watch.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        qApp->installEventFilter(new FormTracker(qApp)); // goes with the application object
}
Q_COREAPP_STARTUP_FUNCTION(InstallFormTracker)

} // namespace

QList<QWidget*> OpenForms()
{
    QList<QWidget*> forms;
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->property(kOrderProperty).isValid())
            forms << widget;
    std::sort(forms.begin(), forms.end(), [](QWidget* a, QWidget* b) {
        return a->property(kOrderProperty).toULongLong() < b->property(kOrderProperty).toULongLong();
    });
    return forms;
}

int FindFormIndex(const QString& className)
{
    const QList<QWidget*> forms = OpenForms();
    // Walking back from the end returns the newest of several open forms of the same class.
    for (qsizetype i = forms.size() - 1; i >= 0; --i)
        if (PlainClassName(forms[i]).compare(className, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QRect FitInside(const QPoint& topLeft, const QSize& size, const QRect& available)
{
    // The inner min pulls back a window that would cross the right edge, and the outer max wins
    // when the window is wider than the area, pinning its left side. For an area of 0..1919 and a
    // width of 400, an x of 1700 becomes min(1700, 1520) = 1520.
    const int x = std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - size.width()));
    const int y = std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

namespace {

QSize FrameOf(const QWidget* window)
{
    return window->frameGeometry().size() - window->geometry().size();
}

// The window's size with its frame. The window system gives the frame once the window is shown;
// before, the frame of the window it opens over is the best guess.
QSize FrameSize(QWidget* window)
{
    // A window never resized by code still has its default size, so adjustSize gives it the
    // layout's preferred size first.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    QSize frame = FrameOf(window);
    if (frame.isNull() && !window->isVisible() && !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        const QWidget* over =
            window->parentWidget() ? window->parentWidget()->window() : QApplication::activeWindow();
        if (over && over != window)
            frame = FrameOf(over);
    }
    return window->size() + frame;
}

QRect AvailableAround(const QPoint& point, const QWidget* window)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen at all the area is a huge square starting at the point, so the window stays
    // where it was asked to go.
    return screen ? screen->availableGeometry() : QRect(point, QSize(1 << 20, 1 << 20));
}

// Once the window is shown and its frame is known, moves it back inside available if the frame
// took it out.
class FitWhenShown : public QObject
{
public:
    FitWhenShown(QWidget* window, const QRect& available) : QObject(window), m_available(available)
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* window = static_cast<QWidget*>(watched);
            const QRect frame = window->frameGeometry();
            if (!m_available.contains(frame))
                window->move(FitInside(frame.topLeft(), frame.size(), m_available).topLeft());
            // One show is enough, so the helper removes itself after it.
            deleteLater();
        }
        return false;
    }

private:
    QRect m_available;
};

void Place(QWidget* window, const QPoint& topLeft, const QSize& size, const QRect& available)
{
    window->move(FitInside(topLeft, size, available).topLeft());
    if (!window->isVisible())
        new FitWhenShown(window, available);
}

} // namespace

void PlaceWindow(QWidget* window, const QPoint& topLeft)
{
    Place(window, topLeft, FrameSize(window), AvailableAround(topLeft, window));
}

void CentreWindowOver(QWidget* window, const QRect& area)
{
    const QSize size = FrameSize(window);
    Place(window, area.center() - QPoint(size.width() / 2, size.height() / 2), size,
          AvailableAround(area.center(), window));
}

void KeepOnScreen(QWidget* window)
{
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return;
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The client area may only be as large as the available area minus the frame, so that the
    // whole framed window fits.
    const QSize room = available.size() - FrameOf(window);
    if (window->width() > room.width() || window->height() > room.height())
        window->resize(window->size().boundedTo(room));
    const QRect frame = window->frameGeometry();
    if (!available.contains(frame))
        window->move(FitInside(frame.topLeft(), frame.size(), available).topLeft());
}
