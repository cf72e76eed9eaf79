#pragma once

#include <QList>
#include <QString>

class QWidget;

// The program's open windows ("forms"), oldest first: every top-level window and every widget of
// a Tfrm class embedded in another window, numbered when first polished (just before the first
// show, a window before the forms inside it), for as long as they exist (a hidden embedded window
// stays open).
QList<QWidget*> OpenForms();

// Index in OpenForms() of the newest form whose class name equals className ignoring case, or -1.
int FindFormIndex(const QString& className);
