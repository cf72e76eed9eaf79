#include "AppContext.h"

#include <QDir>

const QStringList& StateCodes()
{
    static const QStringList codes = {"AC", "AL", "AP", "AM", "BA", "CE", "DF", "ES", "GO",
                                      "MA", "MT", "MS", "MG", "PA", "PB", "PR", "PE", "PI",
                                      "RJ", "RN", "RS", "RO", "RR", "SC", "SP", "SE", "TO"};
    return codes;
}

void AppContext::SetAppDir(const QString& folder)
{
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    AppDir = dir.endsWith('/') ? dir : dir + '/';
    ImagesDir = AppDir + kImagesFolder + '/';
    PdfDir = AppDir + kPdfFolder + '/';
}

QString AppContext::DatabasePath() const
{
    return AppDir + kDatabaseFileName;
}

QString AppContext::SettingsPath() const
{
    return AppDir + kSettingsFileName;
}

AppContext& App()
{
    static AppContext context;
    return context;
}
