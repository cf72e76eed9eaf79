/*
 * Sets Brazilian Portuguese as the default locale and installs Qt's own translations from the
 * first folder that has them. The folders are tried in the order given, and each failed translator
 * is deleted, so at most one stays installed.
 */
#include "app/AppLocale.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

Q_LOGGING_CATEGORY(lcLocale, "rep.app.locale")

QStringList QtTranslationFolders()
{
    // Qt's installed translations come first; the "translations" folder next to the program is
    // used only when they are missing.
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

bool ApplyPortugueseLocale(QCoreApplication& app, const QStringList& folders)
{
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    // The default locale is set before any file is looked for, so it holds even when every folder
    // fails.
    QLocale::setDefault(brazil);
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        // QTranslator::load tries the names built from the locale, stem and "_" prefix, such as
        // qtbase_pt_BR and then qtbase_pt. A folder counts only when both loading and installing
        // succeed.
        if (translator->load(brazil, QString::fromLatin1(kQtTranslationsName), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            qCInfo(lcLocale) << "Qt translations from" << translator->filePath();
            return true;
        }
        // Translators that fail are deleted rather than left parented to the application.
        delete translator;
    }
    qCWarning(lcLocale) << "Qt's Portuguese translations not found in" << folders;
    return false;
}
