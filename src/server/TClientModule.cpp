/*
 * Establishes the program's single REST connection to one of two server endpoints and checks that
 * the server accepts this company, version and user. ConectaServidor deciphers the endpoints onto
 * a RestConnection and probes the hosts with TestServerConnection. TClientModule::Connect runs it
 * on a copy and publishes the result under m_mutex, and GetSMClient's proxies copy the published
 * connection. VerificaServidor comes before other server work: it connects, then reads the company
 * and user rows through a proxy and fills AppContext.
 */
#include "TClientModule.h"

#include "ServerLog.h"
#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "store/Database.h"
#include "store/Settings.h"

namespace {

QString decipher(const QString& hex)
{
    return DecryptText(hex, QString::fromLatin1(kCipherKey));
}

// Port of the endpoints; 0 when the deciphered text is not a port number.
int decipheredPort(const ServerEndpoints& endpoints)
{
    bool ok = false;
    const int port = decipher(endpoints.port).trimmed().toInt(&ok);
    return ok && port > 0 && port <= 65535 ? port : 0;
}

// Each line is always logged at info level; it is also appended when a list is given.
void addLog(QStringList* log, const QString& line)
{
    qCInfo(lcServer).noquote() << line;
    if (log)
        log->append(line);
}

} // namespace

bool TestServerConnection(const RestConnection& connection)
{
    try {
        // GetPlatformName declares a single Return parameter, so items.back() is its result.
        const std::vector<JsonItem> items = ExecuteRestCall(connection, PlatformNameMethod(), {});
        if (tsmcall::ToText(items.back(), PlatformNameMethod().params.back()).isEmpty()) {
            qCWarning(lcServer) << "Unexpected server method result from" << connection.host;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcServer).noquote() << "Connection test of" << connection.host << "failed:" << e.what();
        return false;
    }
}

bool ConectaServidor(RestConnection& connection, int preferredServer, const ServerEndpoints& endpoints,
                     const ConnectionLimits& limits)
{
    // Credentials, limits and caFile are set before the port check, so a false return still leaves
    // them changed on `connection`.
    connection.user = decipher(endpoints.user);
    connection.password = decipher(endpoints.password);
    connection.connectTimeoutMs = limits.connectTimeoutMs;
    connection.inactivitySeconds = limits.inactivitySeconds;
    connection.caFile = endpoints.caFile;
    const int port = decipheredPort(endpoints);
    if (port == 0) {
        qCWarning(lcServer) << "Porta do servidor inválida";
        return false;
    }
    // Any value other than 2 tries host1 first.
    const QString first = preferredServer == 2 ? endpoints.host2 : endpoints.host1;
    const QString second = preferredServer == 2 ? endpoints.host1 : endpoints.host2;
    for (const QString& host : {first, second}) {
        connection.host = decipher(host);
        connection.port = port;
        // Each test is a full call under the connect time-out, so two unreachable hosts can take
        // twice that long; after two failures `connection` holds the second host.
        if (TestServerConnection(connection))
            return true;
    }
    return false;
}

int PreferredServerFor(const RestConnection& connection, const ServerEndpoints& endpoints)
{
    // If both hosts decipher to the same text, the answer is always 1.
    const bool first =
        connection.host == decipher(endpoints.host1) && connection.port == decipheredPort(endpoints);
    return first ? 1 : 2;
}

TClientModule::TClientModule(ServerEndpoints endpoints, ConnectionLimits limits)
    : m_endpoints(std::move(endpoints)), m_limits(limits)
{
}

RestConnection TClientModule::connection() const
{
    std::lock_guard lock(m_mutex);
    return m_connection;
}

bool TClientModule::Connect(int& preferredServer)
{
    // Works on a copy so that readers of m_connection never see a host under test; two concurrent
    // Connect calls each publish, the last one winning.
    RestConnection connection = this->connection();
    if (!ConectaServidor(connection, preferredServer, m_endpoints, m_limits))
        return false;
    {
        std::lock_guard lock(m_mutex);
        m_connection = connection;
    }
    preferredServer = PreferredServerFor(connection, m_endpoints);
    return true;
}

QString TClientModule::ConnectionFailureText() const
{
    QString text = QStringLiteral("Falha na conexão ao servidor. Tente novamente");
    if (!m_endpoints.settingsProblem.isEmpty())
        text += QStringLiteral(" (%1; usados os endereços padrão)").arg(m_endpoints.settingsProblem);
    return text;
}

bool TClientModule::VerificaServidor(store::Database& database, AppContext& app, QStringList* log)
{
    // Connect updates app.PreferredServer in place through the reference.
    if (!Connect(app.PreferredServer)) {
        addLog(log, ConnectionFailureText());
        return false;
    }
    try {
        // Without stored company settings the counter of a default CompanySettings is used.
        app.CompanyCounter = store::ReadCompanySettings(database).value_or(store::CompanySettings()).Counter;

        const TSMClient client = GetSMClient();
        const DataSetContainer company = client.AtualizaEmpresaJSON(app.SellerCode, app.SystemType.NomeLongo);
        const DataSet& companyRow = RequireSingle(company);
        if (companyRow.isEmpty()) {
            addLog(log, QStringLiteral("Falha na localização dos dados da empresa"));
            return false;
        }
        app.SalesMessage = companyRow.field(0, "CT_MSG_VENDAS").asString();
        app.ServerVersion = companyRow.field(0, "VERSAO").asString();
        // Reset on each check, whatever the server says.
        app.ShowInactiveCustomers = false;

        // A padded version text from the server still names the same version.
        const bool versionMatches = IsProgramVersion(app.ServerVersion);
        // A version mismatch is only logged here; the user check still runs, and the mismatch
        // makes the final result false even with LoginConfirmed true.
        if (!versionMatches) {
            addLog(log, QStringLiteral("VERSÃO DO SISTEMA DESATUALIZADA!"));
            addLog(log, QStringLiteral("Versão instalada: %1").arg(QLatin1StringView(kProgramVersion)));
            addLog(log, QStringLiteral("Versão atual: %1").arg(app.ServerVersion));
        }

        const DataSetContainer user =
            client.LiberaUsuarioJSON(app.Login, app.Password, app.SystemType.NomeLongo);
        const DataSet& userRow = RequireSingle(user);
        if (userRow.isEmpty()) {
            addLog(log, QStringLiteral("Usuário não localizado."));
            app.LoginConfirmed = false;
            return false;
        }
        app.LoginConfirmed = true;
        app.EraseNotebookData = userRow.field(0, "APAGA_INF_NOTEBOOK").asString();
        return versionMatches;
    } catch (const std::exception& e) {
        addLog(log,
               QStringLiteral("Falha na inicialização dos parâmetros: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}
