// repcli order send: the order transmission without a window, for support and scripts.

#include "Command.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "orders/OrderStore.h"
#include "orders/OrderTransmission.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Writes the message to stderr and returns exit code 1, so a caller can simply `return fail(...)`.
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// The representative and the station the order is sent for.
bool LoadSender(store::Database& db, AppContext& app)
{
    // With no user row, app is left untouched and the caller reports that nobody has logged in
    // yet.
    const store::UserRow user = store::ReadUserRow(db);
    if (!user.exists)
        return false;
    store::ApplyUserRow(user, app);
    app.ComputerName = ReadComputerName();
    return true;
}

int runOrderSend(const QStringList& args)
{
    const repcli::Options options(args);
    // REP_APP_DIR is the fallback when --app-dir is absent.
    QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    bool ok = false;
    const qint64 id = options.positional().value(1).toLongLong(&ok);
    // The id must be the second positional word and greater than zero.
    if (options.positional().size() != 2 || !ok || id <= 0 || dir.isEmpty())
        return repcli::usageError(QStringLiteral("uso: repcli order send ID --app-dir PASTA"));
    AppContext app;
    app.SetAppDir(dir);
    // The data file is checked before connectivity, so a wrong directory is reported first.
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    if (!IsInternetConnected())
        return fail(QStringLiteral("Necessário conexão com a internet para transmissão do pedido."));
    try {
        store::Database db = store::OpenConnection(app.DatabasePath());
        if (!LoadSender(db, app))
            return fail(QStringLiteral(
                "Nenhum usuário na base de dados: entre no sistema uma vez antes de transmitir."));
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const orders::TransmissionOutcome outcome =
            orders::TransmitePedido(db, server, app, id, QDate::currentDate());
        // Notes are printed before the outcome is checked, so they appear on failure too.
        for (const QString& note : outcome.notes)
            repcli::out() << note << Qt::endl;
        if (!outcome.transmitted())
            return fail(outcome.message());
        // On success, the server's order number is the last line on stdout. The warnings below go
        // to stderr so they do not mix with it.
        repcli::out() << outcome.number << Qt::endl;
        // Both cases still exit with 0, because the server has accepted the order even though the
        // local mark was not saved.
        if (outcome.markPending)
            repcli::err() << "Pedido aceito pelo servidor; a marca local de transmitido está pendente."
                          << Qt::endl;
        else if (outcome.held)
            repcli::err() << "Pedido aceito pelo servidor com o número " << outcome.number
                          << ", mas a marca local não foi gravada: "
                          << QString::fromUtf8(orders::kHeldOrderText) << Qt::endl;
        return 0;
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

const repcli::SubcommandRegistration send{
    {"order", "send", "  repcli order send ID --app-dir PASTA", runOrderSend}};

} // namespace
