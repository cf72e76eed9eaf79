#pragma once

class QAbstractButton;
class QApplication;
class QPushButton;
class QString;
class QLineEdit;
class QWidget;

// The keyboard conventions every window of the program shares, installed once on the application
// (the program's start and the window tests both call it):
//
// - A single-line box that takes the focus from the keyboard (Tab, Enter moving on, a shortcut)
//   or from the program (a window that closed, a step that moves the focus) selects its whole
//   text, so that what is typed replaces the value shown. A mouse click places the caret where it
//   clicks; a masked box (a date) keeps the caret at its first blank.
// - Enter on a focused push or tool button presses it, in a dialog or in an embedded window alike.
//   Enter in a box is left to the window (it moves to the next field).
void InstallKeyConventions(QApplication& app);

// A "..." picker button beside a code box: F5 in the box presses it (when it is enabled), and the
// button takes the focus from Tab, right after the box in the tab order, while Enter moving through
// the fields passes it by (a picker pressed by the Enter that only meant "next field" would open a
// window in the middle of the typing). extra are further
// buttons of the same box (the customer's "Info"), placed after the picker. Call it once the window
// has set its own tab order.
void AttachPickerButton(QLineEdit* code, QAbstractButton* picker, QAbstractButton* extra = nullptr);

// Whether Enter moving from field to field passes this control by (it is reached with Tab).
bool ReachedByTabOnly(const QWidget* widget);

// Enter's "next field": moves the focus from the focused control of window to the next control of
// the tab order that belongs to window (also when window is embedded in another one), is shown,
// enabled and takes Tab, passing by the controls reached by Tab only. Returns false when none.
bool FocusNextField(QWidget* window);

// A push button named `name` that never becomes a dialog's default button: Enter presses it only
// when it has the focus.
QPushButton* MakeButton(QWidget* parent, const QString& text, const QString& name);
