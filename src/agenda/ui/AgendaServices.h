#pragma once

#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

// What the agenda windows ask of the rest of the program (filled in src/app).
struct AgendaServices
{
    // A search or a save started (true) or ended (false): the main window holds its side bar.
    std::function<void(bool busy)> holdSideBar{};
    // The application update, when the server expects another program version.
    std::function<void(QWidget* parent)> openUpdate{};
    // The date picker below a date box; writes the date chosen as "dd/mm/yyyy".
    std::function<void(QLineEdit* field)> datePicker{};
};
