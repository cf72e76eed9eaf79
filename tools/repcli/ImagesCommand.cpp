// repcli images: the picture update of the main window without a window, for support.
#include "Command.h"
#include "common/AppContext.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"
#include "sync/BackgroundUpdates.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Runs the picture update for the folder given by --app-dir or REP_APP_DIR, passing --all through
// to AtualizaImagens. Afterwards it reports the row count of TB_ARQUIVO_IMAGENS. A non-empty
// string from the update counts as failure with exit code 1. Any std::exception from opening or
// updating is printed and also gives exit code 1.
int runImages(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    if (dir.isEmpty() || !options.positional().isEmpty())
        return repcli::usageError(QStringLiteral("uso: repcli images --app-dir PASTA [--all]"));
    AppContext app;
    app.SetAppDir(dir);
    if (!QFileInfo::exists(app.DatabasePath())) {
        repcli::err() << "Arquivo de dados não encontrado: " << QDir::toNativeSeparators(app.DatabasePath())
                      << Qt::endl;
        return 1;
    }
    try {
        store::Database db = store::OpenConnection(app.DatabasePath());
        // Only the seller code from the user row is copied into the context handed to the update.
        app.SellerCode = store::ReadUserRow(db).code;
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const QString result = datasync::AtualizaImagens(db, server, app, options.has(QStringLiteral("all")));
        if (!result.isEmpty()) {
            repcli::err() << "Erro na atualização das imagens: " << result << Qt::endl;
            return 1;
        }
        // The count covers every row in the table after the update, not only the rows this run
        // added.
        repcli::out() << db.scalar(QStringLiteral("SELECT COUNT(*) FROM TB_ARQUIVO_IMAGENS")).toInt()
                      << " arquivos de imagens aplicados" << Qt::endl;
        return 0;
    } catch (const std::exception& error) {
        repcli::err() << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}

const repcli::Registration images{{"images", "  repcli images --app-dir PASTA [--all]", runImages}};

} // namespace
