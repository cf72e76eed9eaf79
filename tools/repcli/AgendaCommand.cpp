// repcli agenda: the representative's visit appointments on the server, as the agenda list shows them.

#include "Command.h"
#include "agenda/AgendaSearch.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>

namespace {

// Like the other commands' usage texts, it starts with two spaces, and the usage error below drops
// the first.
const char kAgendaUsage[] =
    "  repcli agenda --app-dir PASTA [--customer CODIGO] [--status Todos|Aberto|Fechado] [--from dd/mm/aaaa] "
    "[--to dd/mm/aaaa]";

int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

// The entry of the window's choice that `typed` names, ignoring case; empty when none does.
QString StatusEntry(const QString& typed)
{
    for (const char* entry : {agenda::kStatusTodos, agenda::kStatusAberto, agenda::kStatusFechado})
        if (typed.trimmed().compare(QLatin1String(entry), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(entry);
    return {};
}

int runAgenda(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    agenda::AgendaFilters filters;
    filters.customer = options.value(QStringLiteral("customer"));
    // Without --status, Aberto is used; an unknown status comes back empty and leads to the usage
    // error.
    filters.status =
        StatusEntry(options.value(QStringLiteral("status"), QString::fromLatin1(agenda::kStatusAberto)));
    filters.start = options.value(QStringLiteral("from"));
    filters.end = options.value(QStringLiteral("to"));
    // A customer code is accepted only when empty or made of up to six digits: "001234" passes,
    // while "1234567" and "12a" fail.
    const bool customerOk =
        filters.customer.isEmpty() ||
        (filters.customer.size() <= 6 &&
         std::all_of(filters.customer.begin(), filters.customer.end(), [](QChar c) { return c.isDigit(); }));
    if (!options.positional().isEmpty() || dir.isEmpty() || filters.status.isEmpty() || !customerOk)
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kAgendaUsage).mid(1)));
    // Turns off the info messages of rep.server so that only the results reach the output.
    QLoggingCategory::setFilterRules(QStringLiteral("rep.server.info=false"));
    AppContext app;
    app.SetAppDir(dir);
    // A missing data file ends the command before any connection is opened.
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    try {
        {
            // The local connection lives only in this block, long enough to copy the user row into
            // the context, which supplies SellerCode for the query.
            store::Database db = store::OpenConnection(app.DatabasePath());
            const store::UserRow user = store::ReadUserRow(db);
            if (!user.exists)
                return fail(QStringLiteral("Nenhum usuário na base de dados: entre no sistema uma vez."));
            store::ApplyUserRow(user, app);
        }
        // The dates are checked before anything is asked of the server.
        const agenda::AgendaQuery query = agenda::BuildAgendaQuery(filters, app.SellerCode);
        if (!query.ok())
            return fail(QString::fromUtf8(agenda::kInvalidFilterDateText) + u' ' +
                        queries::InvalidDateMessage(query.invalid));
        // Being offline ends the command before the server module is built.
        if (!IsInternetConnected())
            return fail(QString::fromUtf8(agenda::kSearchOfflineText));
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const agenda::AgendaSearchResult found =
            agenda::RunAgendaSearch(server, app.DatabasePath(), app, query);
        // Only Received goes on to print; an available update or a failed query each end with 1,
        // the failure text built from the query's result and the search-failed text.
        switch (ClassifyServerQuery(found.query)) {
        case ServerQueryEnd::Received:
            break;
        case ServerQueryEnd::OfferUpdate:
            return fail(QString::fromUtf8(kUpdateAvailableText));
        case ServerQueryEnd::Failed:
            return fail(ServerQueryFailureText(found.query, QString::fromUtf8(agenda::kSearchFailedText)));
        }
        QTextStream& out = repcli::out();
        out << "# Condição: " << query.condition << '\n'
            << "# Ordem: " << query.ordering.trimmed() << '\n'
            << "# Agendamentos (" << found.rows.size() << ")\n"
            << "ID\tCliente\tRazão\tStatus\tData\tMensagem\tResposta\tUsuário\n";
        // Newlines, carriage returns and tabs become spaces, so each appointment stays one
        // tab-separated line under the header.
        const auto oneLine = [](QString text) {
            return text.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
        };
        // An invalid date prints as an empty field, and the customer and seller codes go through
        // ShortestNumber.
        for (const agenda::AgendaRow& row : found.rows)
            out << row.AG_ID << '\t' << repcli::ShortestNumber(row.AG_CODCLI) << '\t' << oneLine(row.CL_RAZAO)
                << '\t' << row.AG_STATUS.trimmed() << '\t'
                << (row.AG_DATA.isValid() ? row.AG_DATA.toString(QStringLiteral("dd/MM/yyyy")) : QString())
                << '\t' << oneLine(row.AG_MENSAGEM) << '\t' << oneLine(row.AG_RETORNO) << '\t'
                << repcli::ShortestNumber(row.AG_VENDEDOR) << '\n';
        out.flush();
        return 0;
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

const repcli::Registration agendaCommand{{"agenda", kAgendaUsage, runAgenda}};

} // namespace
