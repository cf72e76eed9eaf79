/*
 * Turns the server's command line into a ServerOptions, reading it as name-value pairs, then
 * checks the options that belong together and fills in the default files folder.
 * ParseServerOptions walks the list, takes the next argument as the value of each name, stores it
 * and checks its range. The per-method fault tables go through parsePair, which splits
 * METHOD=NUMBER and adds the entry. The first bad argument stops the walk and its message is
 * returned. An empty result means the options are complete, and options stored by earlier
 * arguments stay set when a later one fails.
 */
#include "ServerOptions.h"

#include "ServerClock.h"

namespace salesserver {

namespace {

// METHOD=NUMBER pairs of --fail and --delay.
bool parsePair(const QString& text, QHash<QString, int>* into, int minimum, int maximum)
{
    // The method is the text before the first '='. An eq of 0 (empty method) or -1 (no '=') is
    // refused. For "Query=503", eq is 5, which gives method "Query" and value "503".
    const int eq = int(text.indexOf(QLatin1Char('=')));
    if (eq <= 0)
        return false;
    bool ok = false;
    const int value = text.mid(eq + 1).toInt(&ok);
    if (!ok || value < minimum || value > maximum)
        return false;
    // The value is checked before the insert, so a refused pair leaves the table as it was. A
    // repeated method replaces its earlier number.
    into->insert(text.left(eq), value);
    return true;
}

} // namespace

QString ServerUsage()
{
    return QStringLiteral(
        "uso: salesserver --db ARQUIVO --port PORTA [--bind 127.0.0.1] [--user U --password S]\n"
        "                 [--seed demo --scale N] [--files PASTA] [--fail METODO=STATUS]\n"
        "                 [--delay METODO=MS] [--late METODO=MS] [--now \"dd/mm/aaaa hh:nn:ss\"]\n"
        "                 [--cut METODO=LINHAS] [--stall METODO=LINHAS] [--bad-row METODO=LINHA]\n"
        "                 [--cert CERTIFICADO.pem --key CHAVE.pem] [--request-timeout SEGUNDOS]\n"
        "                 [--max-body BYTES] [--gzip-level 0-9] [--answer-as USUARIO]\n");
}

QString ParseServerOptions(const QStringList& args, ServerOptions* options)
{
    // "--help" is tested before a value is required, so it also works as the last argument. Its
    // usage text is not empty, so the caller handles it like an error message.
    for (int i = 0; i < args.size(); ++i) {
        const QString& name = args[i];
        if (name == QLatin1String("--help") || name == QLatin1String("-h"))
            return ServerUsage();
        // Every other name needs a value. A name at the end of the list gets this message before
        // it is looked up, so an unknown trailing name is reported as lacking a value.
        if (i + 1 >= args.size())
            return QStringLiteral("Argumento sem valor: %1").arg(name);
        const QString value = args[++i];
        bool ok = true;
        if (name == QLatin1String("--db")) {
            options->databasePath = value;
        } else if (name == QLatin1String("--files")) {
            options->filesPath = value;
        } else if (name == QLatin1String("--port")) {
            const uint port = value.toUInt(&ok);
            // Port 0 and anything above 65535 are refused. toUInt also fails on a sign, so "-1" is
            // refused.
            ok = ok && port > 0 && port < 65536;
            options->port = quint16(port);
        } else if (name == QLatin1String("--bind")) {
            options->bind = value;
        } else if (name == QLatin1String("--user")) {
            options->user = value;
        } else if (name == QLatin1String("--password")) {
            options->password = value;
        } else if (name == QLatin1String("--seed")) {
            // Only the exact text "demo" is accepted.
            ok = value == QLatin1String("demo");
            options->seed = value;
        } else if (name == QLatin1String("--scale")) {
            options->scale = value.toInt(&ok);
            ok = ok && options->scale >= 1 && options->scale <= 1000;
        } else if (name == QLatin1String("--gzip-level")) {
            options->gzipLevel = value.toInt(&ok);
            ok = ok && options->gzipLevel >= 0 && options->gzipLevel <= 9;
        } else if (name == QLatin1String("--now")) {
            // The clock text is only validated here; main parses it again with the same function
            // to build the clock.
            ok = ServerClock::ParseCommandLine(value).isValid();
            options->now = value;
        } else if (name == QLatin1String("--fail")) {
            // Failure statuses are limited to 400..599, so "--fail Query=200" is refused.
            ok = parsePair(value, &options->failures, 400, 599);
        } else if (name == QLatin1String("--delay")) {
            // Delays and late answers may be at most 3,600,000 ms, one hour.
            ok = parsePair(value, &options->delays, 0, 3600000);
        } else if (name == QLatin1String("--late")) {
            ok = parsePair(value, &options->lateAnswers, 0, 3600000);
        } else if (name == QLatin1String("--cut")) {
            ok = parsePair(value, &options->cuts, 0, 100000000);
        } else if (name == QLatin1String("--stall")) {
            ok = parsePair(value, &options->stalls, 0, 100000000);
        } else if (name == QLatin1String("--bad-row")) {
            // Bad rows count from 1, so 0 is refused here, while cuts and stalls accept 0.
            ok = parsePair(value, &options->badRows, 1, 100000000);
        } else if (name == QLatin1String("--answer-as")) {
            options->answerAs = value.trimmed();
            // The name is trimmed first, so a blank or whitespace-only name is refused.
            ok = !options->answerAs.isEmpty();
        } else if (name == QLatin1String("--cert")) {
            options->certificatePath = value;
        } else if (name == QLatin1String("--key")) {
            options->keyPath = value;
        } else if (name == QLatin1String("--request-timeout")) {
            const int seconds = value.toInt(&ok);
            ok = ok && seconds >= 1 && seconds <= 3600;
            // One number sets both the head and the idle time-outs.
            options->limits.headSeconds = options->limits.idleSeconds = seconds;
        } else if (name == QLatin1String("--max-body")) {
            options->limits.maxBodyBytes = value.toLongLong(&ok);
            // Bodies under 1024 bytes are refused; no upper bound is checked.
            ok = ok && options->limits.maxBodyBytes >= 1024;
        } else {
            return QStringLiteral("Argumento desconhecido: %1\n%2").arg(name, ServerUsage());
        }
        if (!ok)
            return QStringLiteral("Valor inválido para %1: %2").arg(name, value);
    }
    // The database is the one required option. It is checked after the loop, so --db may appear
    // anywhere in the line.
    if (options->databasePath.isEmpty())
        return QStringLiteral("Informe o banco de dados do servidor com --db ARQUIVO.\n") + ServerUsage();
    // The certificate and the key must be given both or neither. Neither leaves HTTPS off.
    if (options->certificatePath.isEmpty() != options->keyPath.isEmpty())
        return QStringLiteral("Informe o certificado e a chave juntos: --cert ARQUIVO --key ARQUIVO.\n") +
               ServerUsage();
    // With "--db sales.db" and no --files, the folder becomes "sales.db.files".
    if (options->filesPath.isEmpty())
        options->filesPath = options->databasePath + QStringLiteral(".files");
    return {};
}

} // namespace salesserver
