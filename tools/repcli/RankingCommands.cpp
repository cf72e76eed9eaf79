// repcli ranking: the customer and seller rankings of the last six months' sales (TB_VENDAS).

#include "AppDatabase.h"
#include "Command.h"
#include "analytics/ProductRanking.h"
#include "analytics/SalesRanking.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char* const kUsage =
    "  repcli ranking customers [--seller CODIGO] [--from dd/mm/aaaa --to dd/mm/aaaa] --app-dir PASTA\n"
    "  repcli ranking sellers [--from dd/mm/aaaa --to dd/mm/aaaa] --app-dir PASTA\n"
    "  repcli ranking products [--customer CODIGO] [--seller CODIGO] [--type Produtos|Grupos|Marcas]\n"
    "                          [--uf UF] --app-dir PASTA";

// The server's product ranking: one line per row (position, code, description, pieces), then the
// totals line.
int runProductRanking(const repcli::Options& options)
{
    // REP_APP_DIR is the fallback. This is the only required option for the product ranking.
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    if (dir.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromUtf8(kUsage));
    analytics::ProductCriteria criteria;
    criteria.customer = options.value(QStringLiteral("customer"));
    criteria.seller = options.value(QStringLiteral("seller"));
    // Without --type, the criteria's own default type is kept.
    criteria.type = options.value(QStringLiteral("type"), criteria.type);
    criteria.state = options.value(QStringLiteral("uf"));
    // The type is checked against the known ranking types before any file or network work.
    if (!analytics::ProductRankingTypes().contains(criteria.type))
        return repcli::usageError(QStringLiteral("tipo inválido: ") + criteria.type);
    AppContext app;
    app.SetAppDir(dir);
    // The data file is checked before connectivity, so a wrong directory is reported first.
    if (!QFileInfo::exists(app.DatabasePath())) {
        repcli::err() << "Arquivo de dados não encontrado: " << QDir::toNativeSeparators(app.DatabasePath())
                      << Qt::endl;
        return 1;
    }
    if (!IsInternetConnected()) {
        repcli::err() << "Necessário conexão com a internet para consultar cadastro de clientes." << Qt::endl;
        return 1;
    }
    try {
        {
            store::Database db = store::OpenConnection(app.DatabasePath());
            store::ApplyUserRow(store::ReadUserRow(db), app);
        }
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const analytics::ProductRankingAnswer answer =
            analytics::QueryProductRanking(server, app.DatabasePath(), app, criteria);
        // Any end other than Received counts as failure and is described by
        // ServerQueryFailureText.
        if (ClassifyServerQuery(answer.query) != ServerQueryEnd::Received) {
            repcli::err() << ServerQueryFailureText(answer.query) << Qt::endl;
            return 1;
        }
        for (const analytics::ProductRankingRow& row : answer.rows)
            repcli::out() << row.Posicao << '\t' << row.IT_CODPRO << '\t' << row.PR_DESCRI << '\t'
                          << repcli::ShortestNumber(row.TOTAL) << Qt::endl;
        // The totals line follows the rows and depends on the ranking type.
        repcli::out() << analytics::ProductTotalsText(answer.rows, criteria.type) << Qt::endl;
        return 0;
    } catch (const std::exception& error) {
        repcli::err() << QString::fromUtf8(error.what()) << Qt::endl;
        return 1;
    }
}

// The seller of TB_VENDAS named by its code ("00001") or its whole text ("00001-JOAO"); empty when
// no seller matches.
QString FindSeller(store::Database& db, const QString& wanted)
{
    // Sellers match exactly or by code followed by '-'. So "00001" matches "00001-JOAO" but not
    // "000012-ANA". The first match in SalesSellers order wins, and empty entries are skipped.
    for (const QString& seller : analytics::SalesSellers(db))
        if (!seller.isEmpty() && (seller == wanted || seller.startsWith(wanted + u'-')))
            return seller;
    return {};
}

// One line per row: position, name, total, orders (and customers), tab-separated; the totals line last.
int runRanking(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& positional = options.positional();
    // The products ranking is sent off first because it takes different options and asks the
    // server instead of the local TB_VENDAS.
    if (positional.size() == 1 && positional[0] == QLatin1String("products"))
        return runProductRanking(options);
    if (positional.size() != 1 ||
        (positional[0] != QLatin1String("customers") && positional[0] != QLatin1String("sellers")))
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromUtf8(kUsage));
    const bool customers = positional[0] == QLatin1String("customers");
    // --seller only filters the customer ranking.
    if (!customers && options.has(QStringLiteral("seller")))
        return repcli::usageError(QStringLiteral("--seller vale apenas para o ranking de clientes"));
    std::optional<store::Database> db = repcli::OpenAppDatabase(options, QString::fromUtf8(kUsage));
    if (!db)
        return 1;
    try {
        QString seller;
        if (options.has(QStringLiteral("seller"))) {
            // The given code is trimmed before matching. A code with no sales stops the command
            // with exit code 1.
            seller = FindSeller(*db, options.value(QStringLiteral("seller")).trimmed());
            if (seller.isEmpty()) {
                repcli::err() << "Vendedor sem vendas: " << options.value(QStringLiteral("seller"))
                              << Qt::endl;
                return 1;
            }
        }
        // The requested dates are checked against the period the sales table actually covers.
        const analytics::CheckedPeriod period =
            analytics::CheckPeriod(options.value(QStringLiteral("from")), options.value(QStringLiteral("to")),
                                   analytics::AvailablePeriod(*db));
        // Any invalid date stops the command with its message and exit code 1.
        if (period.invalid != queries::InvalidDate::None) {
            repcli::err() << queries::InvalidDateMessage(period.invalid) << Qt::endl;
            return 1;
        }
        QString totals;
        if (customers) {
            const auto rows = analytics::RankCustomers(*db, seller, period);
            for (const analytics::CustomerRankingRow& row : rows)
                repcli::out() << row.Posicao << '\t' << row.CLIENTE << '\t'
                              << repcli::ShortestNumber(row.TOTAL) << '\t' << row.PEDIDOS << Qt::endl;
            totals = analytics::CustomerTotalsText(rows);
        } else {
            const auto rows = analytics::RankSellers(*db, period);
            for (const analytics::SellerRankingRow& row : rows)
                repcli::out() << row.Posicao << '\t' << row.VENDEDOR << '\t'
                              << repcli::ShortestNumber(row.TOTAL) << '\t' << row.PEDIDOS << '\t'
                              << row.CLIENTES << Qt::endl;
            totals = analytics::SellerTotalsText(rows);
        }
        // An empty totals text means no orders fell in the period, and a fixed message is printed
        // instead.
        repcli::out() << (totals.isEmpty() ? QStringLiteral("Nenhum pedido encontrado.") : totals)
                      << Qt::endl;
        return 0;
    } catch (const store::DbError& error) {
        repcli::err() << error.message() << Qt::endl;
        return 1;
    }
}

const repcli::Registration ranking{{"ranking", QString::fromUtf8(kUsage), runRanking}};

} // namespace
