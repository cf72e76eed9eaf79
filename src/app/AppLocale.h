#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

// The file name stem of Qt's own translations of its standard dialogs and controls.
inline constexpr const char* kQtTranslationsName = "qtbase";

// Where Qt's translations are looked for: Qt's translations folder, then "translations" next to
// the program.
QStringList QtTranslationFolders();

// Brazilian Portuguese for the whole process, whatever the machine's locale: the default locale
// (calendar names, numbers and dates of every window) and Qt's own translations of its standard
// dialogs, looked for in folders. Without a translations file the locale is still set; the result
// says whether the translations were installed.
bool ApplyPortugueseLocale(QCoreApplication& app, const QStringList& folders = QtTranslationFolders());
