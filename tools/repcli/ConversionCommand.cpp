// repcli conversion import: a customer's product-code pairs from a file, as the import window takes
// them: the lines checked against the catalogue, each good pair sent to the server and stored.

#include "Command.h"
#include "catalogue/CustomerConversion.h"
#include "common/AppContext.h"
#include "common/Platform.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char kConversionUsage[] = "  repcli conversion import --app-dir PASTA --customer CODIGO ARQUIVO";

// Prints the message on its own line to stderr and yields exit code 1, the code for every failure
// in this command that is not a usage error.
int fail(const QString& message)
{
    repcli::err() << message << Qt::endl;
    return 1;
}

int runConversion(const QStringList& args)
{
    const repcli::Options options(args);
    // The REP_APP_DIR environment variable is the fallback when --app-dir is absent.
    const QString dir = options.value(QStringLiteral("app-dir"), qEnvironmentVariable("REP_APP_DIR"));
    bool ok = false;
    // The customer code is parsed as a double. A missing or non-numeric --customer is a usage
    // error, while a zero or negative code is a separate failure below.
    const double customer = options.value(QStringLiteral("customer")).toDouble(&ok);
    // Exactly two positional arguments are accepted: the word import and the file path.
    if (options.positional().size() != 2 || options.positional().first() != QLatin1String("import") ||
        dir.isEmpty() || !ok)
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kConversionUsage).mid(1)));
    if (customer <= 0)
        return fail(QString::fromUtf8(catalogue::kConversionNeedsCustomer));
    // The path is made absolute before the lines are read, and its native-separator form is what
    // ReadConversionLines receives.
    const QString path = QFileInfo(options.positional().at(1)).absoluteFilePath();
    AppContext app;
    app.SetAppDir(dir);
    if (!QFileInfo::exists(app.DatabasePath()))
        return fail("Arquivo de dados não encontrado: " + QDir::toNativeSeparators(app.DatabasePath()));
    QStringList lines;
    QString error;
    if (!catalogue::ReadTextLines(path, &lines, &error))
        return fail(error);
    try {
        store::Database db = store::OpenConnection(app.DatabasePath());
        store::ApplyUserRow(store::ReadUserRow(db), app);
        const catalogue::ImportSettings settings =
            catalogue::ImportSettings::Read(QDir(app.AppDir).filePath(QStringLiteral("Config.ini")));
        const catalogue::ConversionImportReading reading =
            catalogue::ReadConversionLines(db, lines, QDir::toNativeSeparators(path), settings);
        if (reading.emptyFile)
            return fail(QString::fromUtf8("Arquivo está vazio."));
        // Rejected lines are only listed: the good rows still go on to the import, and rejections
        // alone do not change the exit code.
        for (const catalogue::RejectedLine& rejected : reading.errors)
            repcli::out() << "Linha " << rejected.linha << ": " << rejected.erro << '\n';
        if (reading.rows.empty())
            return fail(QStringLiteral("Nenhum produto para importar."));
        // Connectivity is checked only after the file is read, so file and catalogue errors are
        // reported even without internet.
        if (!IsInternetConnected())
            return fail(QString::fromUtf8(
                "Necessário conexão com a internet para Importar a conversão a conversão de Produtos."));
        TClientModule server(LoadServerEndpoints(app.AppDir));
        int preferred = app.PreferredServer;
        if (!server.Connect(preferred))
            return fail(server.ConnectionFailureText());
        const catalogue::ConversionImportResult result = catalogue::ImportConversions(
            db, catalogue::ServerConversionCall(server.GetSMClient(), app.SystemType.NomeLongo), customer,
            reading.rows);
        repcli::out() << result.message() << Qt::endl;
        // Exit code 0 only when the server refused no pair and no pair failed.
        return result.refused == 0 && result.failed == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
}

const repcli::Registration conversion{{"conversion", kConversionUsage, runConversion}};

} // namespace
