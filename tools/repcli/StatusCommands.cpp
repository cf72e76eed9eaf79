// repcli status: a customer's orders at the distributor, as the order status window shows them.

#include "Command.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "queries/OrderStatus.h"
#include "server/ServerEndpoints.h"
#include "server/ServerQuery.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

const char kStatusUsage[] = "  repcli status --app-dir PASTA --customer CODIGO";

// Writes the message to standard error and returns exit code 1, so callers can write return
// fail(...).
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// Day/month/year with zero padding; an invalid date prints as an empty cell.
QString dateText(const QDateTime& moment)
{
    return moment.isValid() ? moment.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString number(double value)
{
    return repcli::ShortestNumber(value);
}

int runStatus(const QStringList& args)
{
    const repcli::Options options(args);
    // Without --app-dir, the folder comes from the REP_APP_DIR environment variable.
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    bool ok = false;
    const double customer = options.value(QStringLiteral("customer")).toDouble(&ok);
    // The customer code must parse as a number above zero: "abc", "0" and "-5" all give the usage
    // message.
    if (!options.positional().isEmpty() || dir.isEmpty() || !ok || customer <= 0)
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kStatusUsage).mid(1)));
    QLoggingCategory::setFilterRules(QStringLiteral("rep.server.info=false"));
    AppContext app;
    app.SetAppDir(dir);
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    // Connectivity is checked before the database is opened, so an offline machine fails at once.
    if (!IsInternetConnected())
        return fail(QString::fromUtf8(queries::kStatusOfflineText));
    try {
        {
            store::Database db = store::OpenConnection(app.DatabasePath());
            const store::UserRow user = store::ReadUserRow(db);
            if (!user.exists)
                return fail(QStringLiteral("Nenhum usuário na base de dados: entre no sistema uma vez."));
            store::ApplyUserRow(user, app);
        }
        TClientModule server(LoadServerEndpoints(app.AppDir));
        queries::OrderStatusAnswer answer;
        const ServerQueryResult result =
            RunServerQuery(server, app.DatabasePath(), app, [&](const TSMClient& client) {
                answer = queries::ConsultaPedidos(client, customer, app);
            });
        // Only Received goes on to print; an offered update and a failure both exit 1, each with
        // its own text.
        switch (ClassifyServerQuery(result)) {
        case ServerQueryEnd::Received:
            break;
        case ServerQueryEnd::OfferUpdate:
            return fail(QString::fromUtf8(kUpdateAvailableText));
        case ServerQueryEnd::Failed:
            return fail(ServerQueryFailureText(result, QString::fromUtf8(queries::kStatusFailedText)));
        }
        QTextStream& out = repcli::out();
        out << "# Pedidos (" << answer.orders.size() << ")\n"
            << "Pedido\tValor\tData\tRecebido\tProcessado\tCrédito\tVendas\tSeparação\tConferência\t"
               "Faturamento\tStatus\n";
        for (const queries::StatusOrder& order : answer.orders) {
            out << order.SEQUENCIA << '\t' << number(order.VALOR) << '\t' << dateText(order.DATA_RECEBIDO);
            for (queries::OrderStage stage : queries::kOrderStages)
                out << '\t' << (queries::StageReached(order, stage) ? "x" : "");
            out << '\t' << order.STATUS.trimmed() << '\n';
        }
        out << "# Itens (" << answer.items.size() << ")\n"
            << "Pedido\tDesdob\tCódigo\tPedido\tEnviado\tSaldo\tEstoque\tDescrição\n";
        for (const queries::StatusItem& item : answer.items)
            out << number(item.PEDIDO) << '\t' << number(item.DESDOB) << '\t' << item.CODIGO << '\t'
                << number(item.QTDE_PED) << '\t' << number(item.QTDE_ENV) << '\t' << number(item.SALDO)
                << '\t' << item.infEstoque << '\t' << item.DESRICAO << '\n';
        out.flush();
        return 0;
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

const repcli::Registration status{{"status", kStatusUsage, runStatus}};

} // namespace
