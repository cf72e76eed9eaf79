#include "Command.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace repcli {

std::vector<CommandGroup>& Registry()
{
    static std::vector<CommandGroup> groups;
    return groups;
}

std::vector<Subcommand>& Subcommands()
{
    static std::vector<Subcommand> subcommands;
    return subcommands;
}

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

Options::Options(const QStringList& args)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg.startsWith("--")) {
            const QString name = arg.mid(2);
            const bool hasValue = i + 1 < args.size() && !args[i + 1].startsWith("--");
            m_options.append({name, hasValue ? args[++i] : QString()});
        } else {
            m_positional.append(arg);
        }
    }
}

bool Options::has(const QString& name) const
{
    return std::any_of(m_options.begin(), m_options.end(), [&](const auto& o) { return o.first == name; });
}

QString Options::value(const QString& name, const QString& fallback) const
{
    for (const auto& o : m_options)
        if (o.first == name)
            return o.second;
    return fallback;
}

QString ShortestNumber(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return QString::fromLatin1(text, int(result.ptr - text));
}

int usageError(const QString& message)
{
    err() << "repcli: " << message << Qt::endl;
    return 2;
}

static int printHelp()
{
    auto groups = Registry();
    std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    out() << "uso: repcli COMANDO [ARGUMENTOS]\n";
    for (const auto& g : groups) {
        out() << g.usage << '\n';
        for (const auto& sub : Subcommands())
            if (sub.group == g.name)
                out() << sub.usage << '\n';
    }
    out().flush();
    return 0;
}

} // namespace repcli

namespace {

// Every command ends with a message and exit status 1 on a failure it did not handle itself (a
// locked, read-only, damaged or foreign file), never with an uncaught exception.
int runGuarded(const std::function<int()>& command)
{
    int rc = 1;
    try {
        rc = command();
    } catch (const store::DbError& e) {
        repcli::err() << "Erro na base de dados: " << e.message() << Qt::endl;
    } catch (const std::exception& e) {
        repcli::err() << "Erro: " << QString::fromLocal8Bit(e.what()) << Qt::endl;
    }
    repcli::out().flush();
    repcli::err().flush();
    return rc;
}

// Qt wants the session's private runtime folder (XDG_RUNTIME_DIR); a shell without one (a service,
// su, CI) would get Qt's warning about it ahead of the command's answer. Without it, repcli uses a
// folder of its own in the temporary folder, private to the user as the standard asks.
void prepareRuntimeFolder()
{
#ifdef Q_OS_UNIX
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return;
    const QByteArray folder =
        QFile::encodeName(QDir::tempPath()) + "/repcli-runtime-" + QByteArray::number(uint(getuid()));
    ::mkdir(folder.constData(), 0700);
    struct stat info = {};
    if (::lstat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
        (info.st_mode & 0777) == 0700)
        qputenv("XDG_RUNTIME_DIR", folder);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    prepareRuntimeFolder();
    // Reports lay out text with the system's fonts: their commands run as a GUI application that
    // never shows a window.
    bool reports = false;
    for (const auto& group : repcli::Registry())
        if (argc > 1 && group.name == QString::fromLocal8Bit(argv[1]))
            reports = group.reportActions.contains("*") ||
                      (argc > 2 && group.reportActions.contains(QString::fromLocal8Bit(argv[2])));
    std::unique_ptr<QCoreApplication> app;
    if (reports) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = app->arguments().mid(1);
    if (args.isEmpty() || args.first() == "help" || args.first() == "--help")
        return repcli::printHelp();
    const QString name = args.takeFirst();
    for (const auto& sub : repcli::Subcommands())
        if (sub.group == name && !args.isEmpty() && args.first() == sub.name)
            return runGuarded([&] { return sub.run(args); });
    for (const auto& group : repcli::Registry())
        if (group.name == name)
            return runGuarded([&] { return group.run(args); });
    return repcli::usageError(QString("comando desconhecido: %1 (veja \"repcli help\")").arg(name));
}
