// Zip archives from the server: whatever their entry names or damage, nothing is written outside
// the target folder, and an archive refused for its names writes nothing at all.
#include "common/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString Root()
{
    // In memory where the system offers it: the files are written at every run.
    static const QString root =
        QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .filePath(QStringLiteral("fuzz-zip-%1").arg(QString::number(getpid())));
    return root;
}

// Every path below the folder, folders included.
QStringList Contents(const QString& folder)
{
    QStringList paths;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    return paths;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QDir(Root()).removeRecursively();
    QDir().mkpath(Root() + QStringLiteral("/target"));
    const QString archive = Root() + QStringLiteral("/archive.zip");
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QString error;
    const bool extracted = UnzipFile(archive, Root() + QStringLiteral("/target"), &error);
    const QStringList all = Contents(Root());
    for (const QString& path : all)
        if (path != archive && !path.startsWith(Root() + QStringLiteral("/target")))
            std::abort(); // written outside the target folder
    // Entries before a damaged one stay (each written whole); a name refusal comes before any write.
    if (!extracted && error.contains(QStringLiteral("nome inválido")) &&
        !Contents(Root() + QStringLiteral("/target")).isEmpty())
        std::abort(); // an archive refused for its names left files behind
    return 0;
}
