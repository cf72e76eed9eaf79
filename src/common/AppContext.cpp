/*
 * Holds the process-wide context with its derived paths, the fixed state list, the version checks,
 * and the copying of session fields between a context and a ServerSession.
 */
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
    // cleanPath drops a trailing slash except on the root, hence the check; e.g. "/opt/x/../rep"
    // gives AppDir "/opt/rep/" and ImagesDir "/opt/rep/Imagens/".
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    AppDir = dir.endsWith('/') ? dir : dir + '/';
    ImagesDir = AppDir + kImagesFolder + '/';
    PdfDir = AppDir + kPdfFolder + '/';
}

QString AppContext::DatabasePath() const
{
    // Relies on SetAppDir's trailing separator; before SetAppDir runs, AppDir is empty and only
    // the file name comes back.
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

bool IsProgramVersion(const QString& version)
{
    return version.trimmed() == QLatin1String(kProgramVersion);
}

bool ServerExpectsOtherVersion(const QString& serverVersion)
{
    // A blank server version means no other version is asked for.
    return !serverVersion.trimmed().isEmpty() && !IsProgramVersion(serverVersion);
}

ServerSession ServerSession::Of(const AppContext& context)
{
    // Of and ApplyTo copy the same seven fields; LoginError and the other context fields are left
    // alone.
    return {context.PreferredServer,      context.LoginConfirmed,    context.ServerVersion,
            context.SalesMessage,         context.EraseNotebookData, context.CompanyCounter,
            context.ShowInactiveCustomers};
}

void ServerSession::ApplyTo(AppContext& context) const
{
    context.PreferredServer = PreferredServer;
    context.LoginConfirmed = LoginConfirmed;
    context.ServerVersion = ServerVersion;
    context.SalesMessage = SalesMessage;
    context.EraseNotebookData = EraseNotebookData;
    context.CompanyCounter = CompanyCounter;
    context.ShowInactiveCustomers = ShowInactiveCustomers;
}
