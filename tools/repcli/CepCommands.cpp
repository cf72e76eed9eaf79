/*
 * Registers the cep command, which checks a postal code, looks it up and prints the fitted address
 * on success. When --app-dir is given, the service settings come from the folder's settings file.
 * --url replaces the service address after that read, so it wins over the file. A wrong argument
 * count gives exit code 2; a malformed code, not found and a failed lookup give 1.
 */
#include "Command.h"
#include "catalogue/CepLookup.h"
#include "common/AppContext.h"

#include <algorithm>

namespace {

const char* const kCepUsage = "  repcli cep CEP [--app-dir PASTA] [--url ENDERECO]";

// Looks a postal code up as the new-customer window does and prints the address the window
// would take: street, district, city and state, tab-separated.
int runCep(const QStringList& args)
{
    const repcli::Options options(args);
    if (options.positional().size() != 1)
        return repcli::usageError(QStringLiteral("uso:\n") + kCepUsage);
    // Surrounding spaces and every hyphen are dropped, so "01310-100" becomes "01310100" and
    // passes the eight-digit check.
    const QString cep = options.positional()[0].trimmed().remove(u'-');
    if (cep.size() != 8 || !std::all_of(cep.begin(), cep.end(), [](QChar c) { return c.isDigit(); })) {
        repcli::err() << "CEP inválido." << Qt::endl;
        return 1;
    }
    CepServiceSettings settings;
    if (options.has(QStringLiteral("app-dir"))) {
        AppContext context;
        context.SetAppDir(options.value(QStringLiteral("app-dir")));
        settings = ReadCepServiceSettings(context.SettingsPath());
    }
    if (options.has(QStringLiteral("url")))
        settings.url = options.value(QStringLiteral("url"));
    const CepLookupResult result = ConsultaCep(settings, cep);
    switch (result.kind) {
    case CepLookupResult::Kind::Found: {
        const CepAddress a = FitCepAddress(result.address);
        repcli::out() << QStringList{a.end, a.bairro, a.cidade, a.uf}.join(u'\t') << Qt::endl;
        return 0;
    }
    case CepLookupResult::Kind::NotFound:
        repcli::err() << "Cep não localizado." << Qt::endl;
        return 1;
    case CepLookupResult::Kind::Failed:
        // Failed falls through to the shared error line below, which also catches any value
        // outside the listed kinds.
        break;
    }
    repcli::err() << "Falha na consulta do CEP: " << result.error << Qt::endl;
    return 1;
}

const repcli::Registration cep{{"cep", kCepUsage, runCep}};

} // namespace
