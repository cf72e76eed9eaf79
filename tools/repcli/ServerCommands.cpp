/*
 * Provides three commands that deal with the server: config writes the server endpoints into the
 * application folder, server check verifies a login against those endpoints, and call invokes one
 * server method by name with typed arguments and prints its outputs. All three take the folder
 * through folderOption, and check and call build their client from LoadServerEndpoints on the same
 * folder that config writes to. call converts each typed argument with argumentValue and prints
 * each output with printOutput, which writes data sets as tab-separated tables through
 * printDataSet and cellText.
 */
#include "Command.h"
#include "common/AppContext.h"
#include "server/ServerEndpoints.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace {

const char kConfigUsage[] =
    "  repcli config server --app-dir PASTA --host1 H --host2 H --port P --user U --password W [--ca-file "
    "CA.pem]\n"
    "    (H pode ser https://NOME para conexão segura)";
const char kServerUsage[] = "  repcli server check --app-dir PASTA --login L --password W [--seller CODIGO]";
const char kCallUsage[] = "  repcli call --app-dir PASTA METODO [ARGUMENTO ...]";

// Gives an empty string both when --app-dir is missing and when it names no existing directory, so
// callers test a single condition.
QString folderOption(const repcli::Options& options)
{
    const QString dir = options.value(QStringLiteral("app-dir"));
    return dir.isEmpty() || !QFileInfo(dir).isDir() ? QString() : dir;
}

int runConfig(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = folderOption(options);
    // Trimmed values of the five required options; contains(QString()) is then true when any of
    // them was absent or only blanks, since a null and an empty QString compare equal.
    const QStringList names = {"host1", "host2", "port", "user", "password"};
    QStringList values;
    for (const QString& name : names)
        values.append(options.value(name).trimmed());
    // "server" must be the only positional word. mid(1) drops one of the usage text's two leading
    // spaces, so the message reads "uso: repcli config server ...".
    if (options.positional() != QStringList{"server"} || dir.isEmpty() || values.contains(QString()))
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kConfigUsage).mid(1)));
    bool ok = false;
    // The port must be 1 to 65535 ("0", "70000" and "80a" are refused), yet FromPlain receives the
    // original text in values[2], not the parsed number.
    const int port = values[2].toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return repcli::usageError(QStringLiteral("porta inválida: %1").arg(values[2]));

    ServerEndpoints endpoints =
        ServerEndpoints::FromPlain(values[0], values[1], values[2], values[3], values[4]);
    // Set after FromPlain, which takes no CA file.
    endpoints.caFile = options.value(QStringLiteral("ca-file")).trimmed();
    QString error;
    if (!SaveServerEndpoints(dir, endpoints, &error)) {
        repcli::err() << "Falha ao gravar " << kServerSettingsFileName << ": " << error << Qt::endl;
        return 1;
    }
    // Reports the file written, with the platform's path separators.
    repcli::out() << QDir::toNativeSeparators(QDir(dir).filePath(kServerSettingsFileName)) << " gravado"
                  << Qt::endl;
    return 0;
}

// Seller code of the local database's user, 0 without one.
double localSellerCode(store::Database& database)
{
    // Testing for the table first means a database without TB_USUARIO gives 0 instead of reaching
    // ReadUserRow.
    if (!database.tableExists(QStringLiteral("TB_USUARIO")))
        return 0;
    return store::ReadUserRow(database).code;
}

int runServerCheck(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = folderOption(options);
    // "check" must be the only positional word, and both --login and --password must be present.
    if (options.positional() != QStringList{"check"} || dir.isEmpty() || !options.has("login") ||
        !options.has("password"))
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kServerUsage).mid(1)));
    // The check's lines go to standard output once; the log category would repeat them.
    QLoggingCategory::setFilterRules(QStringLiteral("rep.server.info=false"));

    AppContext app;
    app.SetAppDir(dir);
    if (!QFileInfo::exists(app.DatabasePath())) {
        repcli::err() << "Arquivo de dados não encontrado: " << QDir::toNativeSeparators(app.DatabasePath())
                      << Qt::endl;
        return 1;
    }
    try {
        store::Database database =
            store::Database::open(app.DatabasePath(), store::Database::OpenMode::ReadOnly);
        app.Login = options.value("login");
        app.Password = options.value("password");
        app.SellerCode =
            options.has("seller") ? options.value("seller").toDouble() : localSellerCode(database);

        TClientModule module(LoadServerEndpoints(dir));
        QStringList log;
        // The log lines are printed whether or not the check passed, so a failure still shows how
        // far it got; only success goes on to print host, port, preferred server and version.
        const bool ok = module.VerificaServidor(database, app, &log);
        for (const QString& line : log)
            repcli::out() << line << Qt::endl;
        if (!ok)
            return 1;
        repcli::out() << "Servidor " << module.connection().host << ':' << module.connection().port
                      << " verificado (servidor preferencial " << app.PreferredServer << ", versão "
                      << app.ServerVersion << ')' << Qt::endl;
        return 0;
    } catch (const std::exception& e) {
        repcli::err() << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

// An argument typed on the command line as the parameter's value.
InValue argumentValue(const ParamDecl& param, const QString& text)
{
    // String text passes through unchanged. The numeric cases rely on Qt's conversion flags, so
    // "3.5" or "3000000000" is refused for Int32 while "1e3" is accepted for Double. Boolean takes
    // only the exact words true and false, so "True" or "1" is refused, and any other parameter
    // type is refused outright. A refusal throws ServerError naming the text and the parameter.
    bool ok = true;
    InValue value;
    switch (param.type) {
    case ParamType::String:
        return text;
    case ParamType::Double:
        value = text.toDouble(&ok);
        break;
    case ParamType::Int32:
        value = qint32(text.toInt(&ok));
        break;
    case ParamType::Int64:
        value = qint64(text.toLongLong(&ok));
        break;
    case ParamType::Boolean:
        ok = text == u"true" || text == u"false";
        value = text == u"true";
        break;
    default:
        ok = false;
    }
    if (!ok)
        throw ServerError(QStringLiteral("Valor \"%1\" inválido para o parâmetro %2")
                              .arg(text, QLatin1StringView(param.name)));
    return value;
}

// One field of the tab-separated listing: tabs and line breaks shown as escapes.
QString cellText(const FieldRef& field)
{
    // A null field prints as an empty cell.
    if (field.isNull())
        return QString();
    QString text = field.asString();
    // The backslash is doubled first, because doing it later would also double the backslashes of
    // the escapes just added; a value a, tab, b, backslash, c prints as a\tb\\c.
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\t', QStringLiteral("\\t"));
    text.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return text;
}

void printDataSet(const DataSet& set)
{
    QTextStream& out = repcli::out();
    // Each set starts with a line "# NAME (N linhas)", then its column names and one line per row;
    // the separator goes before every column except the first.
    out << "# " << set.name() << " (" << set.rowCount() << " linhas)\n";
    for (int c = 0; c < set.columnCount(); ++c)
        out << (c ? "\t" : "") << set.column(c).name;
    out << '\n';
    for (qsizetype r = 0; r < set.rowCount(); ++r) {
        for (int c = 0; c < set.columnCount(); ++c)
            out << (c ? "\t" : "") << cellText(set.field(r, c));
        out << '\n';
    }
}

void printOutput(const ParamDecl& param, const JsonItem& item)
{
    // A container prints all its data sets and no name=value line.
    if (item.isContainer()) {
        for (const DataSet& set : item.container->dataSets())
            printDataSet(set);
        return;
    }
    // Strings print as they are, objects and arrays as compact one-line JSON, and any other value
    // is formatted by tsmcall::ToText with the parameter's declaration.
    const QString text =
        item.json.isString() ? item.json.toString()
        : item.json.isObject()
            ? QString::fromUtf8(QJsonDocument(item.json.toObject()).toJson(QJsonDocument::Compact))
        : item.json.isArray()
            ? QString::fromUtf8(QJsonDocument(item.json.toArray()).toJson(QJsonDocument::Compact))
            : tsmcall::ToText(item, param);
    repcli::out() << param.name << '=' << text << '\n';
}

int runCall(const QStringList& args)
{
    const repcli::Options options(args);
    const QString dir = folderOption(options);
    // The first positional word is the method name and the rest are its arguments in declaration
    // order.
    if (dir.isEmpty() || options.positional().isEmpty())
        return repcli::usageError(QStringLiteral("uso:%1").arg(QLatin1StringView(kCallUsage).mid(1)));
    const QString name = options.positional().first();
    const QStringList texts = options.positional().mid(1);
    const MethodDecl* method = FindTsmMethod(name);
    if (!method)
        return repcli::usageError(QStringLiteral("método desconhecido: %1").arg(name));
    const std::vector<ParamDecl> inputs = method->inputs();
    QStringList names;
    for (const ParamDecl& param : inputs)
        names.append(QString::fromLatin1(param.name));
    // The count must match exactly: a method with inputs a and b called with one argument gets
    // "NAME recebe 2 argumentos: a, b".
    if (size_t(texts.size()) != inputs.size())
        return repcli::usageError(QStringLiteral("%1 recebe %2 argumentos: %3")
                                      .arg(name)
                                      .arg(inputs.size())
                                      .arg(names.join(QStringLiteral(", "))));
    try {
        std::vector<InValue> values;
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Parameters taking JSON or a data set cannot be typed on the command line; this check
            // runs inside the conversion loop, before any connection is made.
            if (inputs[i].type == ParamType::JsonObject || inputs[i].type == ParamType::JsonArray ||
                inputs[i].type == ParamType::Container)
                return repcli::usageError(
                    QStringLiteral("%1 recebe JSON ou conjunto de dados e não pode ser chamado daqui")
                        .arg(name));
            values.push_back(argumentValue(inputs[i], texts[int(i)]));
        }
        // All arguments are converted before this point, so a bad value never opens a connection;
        // the connection starts with server 1 as the preferred one.
        TClientModule module(LoadServerEndpoints(dir));
        int preferred = 1;
        if (!module.Connect(preferred)) {
            repcli::err() << module.ConnectionFailureText() << Qt::endl;
            return 1;
        }
        // Output items are matched to the method's output declarations by position.
        const std::vector<JsonItem> items = ExecuteRestCall(module.connection(), *method, values);
        const std::vector<ParamDecl> outputs = method->outputs();
        for (size_t i = 0; i < outputs.size(); ++i)
            printOutput(outputs[i], items[i]);
        // Flushed explicitly because the name=value lines end with '\n' rather than Qt::endl.
        repcli::out().flush();
        return 0;
    } catch (const std::exception& e) {
        repcli::err() << QString::fromUtf8(e.what()) << Qt::endl;
        return 1;
    }
}

// Namespace-scope registrations, built during static initialization, for the three commands.
const repcli::Registration config{{"config", kConfigUsage, runConfig}};
const repcli::Registration server{{"server", kServerUsage, runServerCheck}};
const repcli::Registration call{{"call", kCallUsage, runCall}};

} // namespace
