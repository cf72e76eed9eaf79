// The INI reader: any file loads; a value set and saved reads back the same after a new load.
#include "common/IniFile.h"

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace {

QString WorkFile()
{
    // In memory where the system offers it: the files are written at every run.
    static const QString path =
        QDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath())
            .filePath(QStringLiteral("fuzz-ini-%1.ini").arg(QString::number(getpid())));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        QFile file(WorkFile());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    IniFile ini(WorkFile());
    if (!ini.load())
        return 0;
    // Every key of a few sections reads; one value is replaced and must read back after saving.
    const QStringList sections{QStringLiteral("Servidor"), QStringLiteral("IMPORTACAO"), QString()};
    for (const QString& section : sections)
        for (const QString& key : ini.keys(section))
            (void)ini.value(section, key);
    const QString value = QStringLiteral("valor; com, sinais = e acentuação");
    ini.setValue(QStringLiteral("Servidor"), QStringLiteral("Host1"), value);
    if (!ini.save())
        std::abort();
    IniFile again(WorkFile());
    if (!again.load() || again.value(QStringLiteral("Servidor"), QStringLiteral("Host1")) != value)
        std::abort();
    return 0;
}
