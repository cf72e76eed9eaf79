/*
 * Implements `repcli order pdf`, which writes one order's document to a PDF file and prints that
 * file's path. It checks the id, the output path and the app directory; the directory falls back
 * to REP_APP_DIR. It then opens the database read-only, loads the company context, settles the
 * layout through OrderLayoutOption and hands the rest to WriteOrderPdf. OrderLayoutOption is also
 * called by the print command, so both commands read --layout the same way.
 */
#include "OrderPdfCommand.h"

#include "Command.h"
#include "common/AppContext.h"
#include "orders/OrderDocument.h"
#include "store/CompanyContext.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>

int RunOrderPdf(const QStringList& args)
{
    const repcli::Options options(args);
    const QStringList& positional = options.positional();
    QString dir = options.value(QStringLiteral("app-dir"));
    if (dir.isEmpty())
        dir = qEnvironmentVariable("REP_APP_DIR");
    const QString out = options.value(QStringLiteral("out"));
    bool ok = false;
    // The id is the second positional word. A missing one reads as an empty string, which leaves
    // ok false.
    const qint64 id = positional.value(1).toLongLong(&ok);
    if (positional.size() != 2 || !ok || out.isEmpty() || dir.isEmpty())
        return repcli::usageError(QStringLiteral("uso:\n") + QString::fromLatin1(kOrderPdfUsage));
    const QString database = QDir(dir).filePath(QString::fromLatin1(kDatabaseFileName));
    // This is checked before opening, so a wrong directory is reported with the path it looked
    // for.
    if (!QFileInfo(database).isFile())
        return repcli::usageError(QStringLiteral("arquivo não encontrado: ") + database);
    try {
        store::Database db = store::Database::open(database, store::Database::OpenMode::ReadOnly);
        AppContext context;
        LoadCompanyContext(db, context);
        const std::optional<int> chosen = OrderLayoutOption(options, context.OrderLayout);
        // OrderLayoutOption has already printed its usage message, so only the exit code is left
        // to return.
        if (!chosen)
            return 2;
        const int layout = *chosen;
        const TResultado result =
            WriteOrderPdf(db, id, layout, reports::ReportCompany::FromApp(context), out);
        if (!result.Resultado) {
            repcli::err() << result.Mensagem << Qt::endl;
            return 1;
        }
    } catch (const store::DbError& e) {
        repcli::err() << QStringLiteral("Erro na base de dados: ") << e.message() << Qt::endl;
        return 1;
    }
    repcli::out() << out << Qt::endl;
    return 0;
}

namespace {
const repcli::SubcommandRegistration pdf{{"order", "pdf", kOrderPdfUsage, RunOrderPdf}};
}

std::optional<int> OrderLayoutOption(const repcli::Options& options, int companyLayout)
{
    // When --layout is absent, the company's stored layout is used unchanged.
    if (!options.has(QStringLiteral("layout")))
        return companyLayout;
    const QString value = options.value(QStringLiteral("layout"));
    // Only the exact texts "0" and "1" pass, so " 1", "01" or "2" are all rejected.
    if (value != QLatin1String("0") && value != QLatin1String("1")) {
        repcli::usageError(QStringLiteral("--layout: use 0 ou 1"));
        return std::nullopt;
    }
    return value.toInt();
}
