#pragma once

#include <QList>
#include <QString>

// What a side-bar button does.
enum class SideBarAction
{
    Embed,         // brings its window to the front of the work area
    OverdueReport, // the overdue-titles report
    Synchronise,   // the synchronisation window
    CloseProgram,  // asks and closes the program
};

struct SideBarButton
{
    const char* group;
    const char* name;
    const char* caption;
    const char* windowClass; // for Embed
    SideBarAction action;
};

// The five groups and their buttons, top to bottom.
const QList<SideBarButton>& SideBarButtons();

// The button of that name, or nullptr.
const SideBarButton* FindSideBarButton(const QString& name);

// Which control takes the focus after a button brought its window forward: filledControl when
// the window's result list already has rows (always when emptyControl is empty), else emptyControl.
struct EmbeddedFocus
{
    const char* windowClass;
    const char* filledControl;
    const char* emptyControl;
};
const EmbeddedFocus* FindEmbeddedFocus(const QString& windowClass);

// Tooltip of a button whose window is not part of this version.
inline constexpr const char* kNotAvailableHint = "Disponível em uma próxima versão";
