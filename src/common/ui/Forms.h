#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// The program's open windows ("forms"), oldest first: every top-level window and every widget of
// a Tfrm class embedded in another window, numbered when first polished (just before the first
// show, a window before the forms inside it), for as long as they exist (a hidden embedded window
// stays open).
QList<QWidget*> OpenForms();

// Index in OpenForms() of the newest form whose class name equals className ignoring case, or -1.
int FindFormIndex(const QString& className);

// Where a window the program places itself goes: at topLeft when it fits, else moved as little as
// needed to lie wholly inside available (its top-left corner inside when it is larger).
QRect FitInside(const QPoint& topLeft, const QSize& size, const QRect& available);

// Moves a top-level window to topLeft (global coordinates), kept wholly inside the available area
// of the screen that holds topLeft. A window not yet sized takes its preferred size first.
void PlaceWindow(QWidget* window, const QPoint& topLeft);

// Centres a top-level window over area (global coordinates), kept inside the screen the same way.
void CentreWindowOver(QWidget* window, const QRect& area);

// Keeps a top-level window that is neither maximised nor full screen within the available area of
// its screen, frame included: a larger window shrinks (not below its minimum size) and the window
// moves as little as needed to lie inside.
void KeepOnScreen(QWidget* window);
