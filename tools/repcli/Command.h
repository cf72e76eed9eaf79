#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <vector>

namespace repcli {

// One command group of the support command line ("version", "cipher", "db", ...).
struct CommandGroup
{
    QString name;
    QString usage; // one or more usage lines, shown by "repcli help"
    std::function<int(const QStringList& args)> run;
    // Actions (first argument) that lay out reports and so need fonts; "*" for every action.
    QStringList reportActions = {};
};

std::vector<CommandGroup>& Registry();

// A subcommand that one group adds to another's ("order total"): "repcli GROUP NAME ..." runs it
// with the same arguments a group gets (NAME first), ahead of the group of that name.
struct Subcommand
{
    QString group;
    QString name;
    QString usage;
    std::function<int(const QStringList& args)> run;
};

std::vector<Subcommand>& Subcommands();

struct SubcommandRegistration
{
    explicit SubcommandRegistration(Subcommand subcommand) { Subcommands().push_back(std::move(subcommand)); }
};

// Registers a group at static-initialisation time: `static repcli::Registration r{{...}};`.
struct Registration
{
    explicit Registration(CommandGroup group) { Registry().push_back(std::move(group)); }
};

QTextStream& out();
QTextStream& err();

// Options of the form "--name value" (or "--flag") after the positional arguments.
class Options
{
public:
    explicit Options(const QStringList& args);
    bool has(const QString& name) const;
    QString value(const QString& name, const QString& fallback = {}) const;
    const QStringList& positional() const { return m_positional; }

private:
    QStringList m_positional;
    QList<QPair<QString, QString>> m_options;
};

// The shortest text that reads back as the same double (C locale): full precision in scripts.
QString ShortestNumber(double value);

// Prints "repcli: MESSAGE" to stderr and returns the exit code for a usage error (2).
int usageError(const QString& message);

} // namespace repcli
