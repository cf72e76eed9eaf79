// repcli titles: a customer's open titles and the second copy of a title's bank slip.

#include "Command.h"
#include "common/AppContext.h"
#include "common/Numbers.h"
#include "common/Platform.h"
#include "queries/OpenTitles.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

const char kTitlesUsage[] =
    "  repcli titles --app-dir PASTA --customer CODIGO [--slip DOCUMENTO --out ARQUIVO]";

// Writes the message to standard error and returns 1 for use in return statements.
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

int runTitles(const QStringList& args)
{
    const repcli::Options options(args);
    // Without --app-dir, the folder comes from the REP_APP_DIR environment variable.
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    const QString customer = options.value(QStringLiteral("customer")).trimmed();
    const QString slip = options.value(QStringLiteral("slip")).trimmed();
    const QString out = options.value(QStringLiteral("out")).trimmed();
    // --slip and --out go together: giving only one of them makes the two isEmpty results differ
    // and gives the usage message.
    if (!options.positional().isEmpty() || dir.isEmpty() || customer.isEmpty() ||
        slip.isEmpty() != out.isEmpty())
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kTitlesUsage).mid(1)));
    QLoggingCategory::setFilterRules(QStringLiteral("rep.server.info=false"));
    AppContext app;
    app.SetAppDir(dir);
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    try {
        store::OpenTitleRows titles;
        {
            store::Database db = store::OpenConnection(app.DatabasePath());
            store::ApplyUserRow(store::ReadUserRow(db), app);
            // Today's date is passed in with the customer code for the titles query.
            titles = queries::LoadCustomerTitles(db, customer, QDate::currentDate());
        }
        if (slip.isEmpty()) {
            QTextStream& text = repcli::out();
            text << "Número Documento\tEmissão\tVencimento\tValor\tDias de atraso\n";
            double total = 0;
            // Without --slip, every open title is listed and its VALOR added to the total for the
            // closing line; a null Atraso leaves the days-late cell empty.
            for (int i = 0; i < titles.size(); ++i) {
                const double value = titles.value(i, QStringLiteral("VALOR")).toDouble();
                total += value;
                const QVariant late = titles.value(i, QStringLiteral("Atraso"));
                text << titles.value(i, QStringLiteral("NUMERO")).toString() << '\t'
                     << titles.value(i, QStringLiteral("EMISSAO")).toString() << '\t'
                     << titles.value(i, QStringLiteral("VENCIMENTO")).toString() << '\t'
                     << FormatNumber(2, true, false, value) << '\t'
                     << (late.isNull() ? QString() : QString::number(late.toInt())) << '\n';
            }
            text << queries::OpenTitlesTotalLine(total, titles.size()) << Qt::endl;
            return 0;
        }
        int row = -1;
        // Picks the first title whose trimmed NUMERO equals the trimmed --slip value; the row < 0
        // condition stops the loop at that match.
        for (int i = 0; i < titles.size() && row < 0; ++i)
            if (titles.value(i, QStringLiteral("NUMERO")).toString().trimmed() == slip)
                row = i;
        if (row < 0)
            return fail(QStringLiteral("Documento %1 não está entre os títulos em aberto do cliente %2.")
                            .arg(slip, customer));
        // The connection is needed only for the slip, so it is checked after the local lookup has
        // found the title.
        if (!IsInternetConnected())
            return fail(QString::fromUtf8(queries::kSlipOfflineText));
        // The request carries the row's untrimmed NUMERO, with the customer code and CONTROLE of
        // the same row.
        const queries::SlipRequest request{titles.value(row, QStringLiteral("NUMERO")).toString(),
                                           titles.value(row, QStringLiteral("CODIGOCLIENTE")).toString(),
                                           titles.value(row, QStringLiteral("CONTROLE")).toDouble()};
        TClientModule server(LoadServerEndpoints(app.AppDir));
        const queries::SlipOutcome outcome = queries::FetchSlip(server, app.DatabasePath(), app, request);
        if (outcome.end != queries::SlipEnd::Saved)
            return fail(queries::SlipOutcomeText(outcome));
        const QString saved = QDir(queries::SlipFolder(app.AppDir)).filePath(outcome.fileName);
        // QFile::copy does not overwrite an existing file, so whatever is at --out is removed
        // first.
        QFile::remove(out);
        if (!QFile::copy(saved, out))
            return fail(QStringLiteral("Não foi possível gravar %1.").arg(QDir::toNativeSeparators(out)));
        // The path printed is the slip's copy in the slip folder, not the --out file.
        repcli::out() << QDir::toNativeSeparators(saved) << Qt::endl;
        return 0;
    } catch (const std::exception& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}

const repcli::Registration titles{{"titles", kTitlesUsage, runTitles}};

} // namespace
