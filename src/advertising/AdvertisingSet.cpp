/*
 * Finds the start page's banner and slide pictures in a folder and reads each slide's clickable
 * areas from its INI area file. ReadAdvertisingSet checks which picture files exist, pairs each
 * with its links file and calls ReadAreaFile. A slide whose area file exists but fails to load is
 * left out. ReadAreaFile yields kAreasPerSlide entries, with section IMAGEMn landing at index n -
 * 1.
 */
#include "advertising/AdvertisingSet.h"

#include "common/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAdvertising, "rep.advertising")

namespace advertising {

namespace {

// A missing, blank or non-numeric corner reads as 0. Spaces around the number are trimmed first.
int cornerValue(const IniFile& ini, const QString& section, const char* key)
{
    bool ok = false;
    const int value = ini.value(section, QString::fromLatin1(key)).trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

std::optional<QList<TCoordenada>> ReadAreaFile(const QString& path, QString* error)
{
    QList<TCoordenada> areas(kAreasPerSlide);
    // A missing area file is not an error: the slide gets 21 empty areas.
    if (!QFileInfo::exists(path))
        return areas;
    IniFile ini(path);
    if (!ini.load(error))
        return std::nullopt;
    for (int n = 1; n <= kAreasPerSlide; ++n) {
        const QString section = QStringLiteral("IMAGEM%1").arg(n);
        const QString tipo = ini.value(section, QStringLiteral("TIPO"));
        // A section with a blank TIPO leaves its area empty, so the hit test skips it even when
        // corners are given.
        if (tipo.trimmed().isEmpty())
            continue;
        TCoordenada& area = areas[n - 1];
        area.Tipo = tipo;
        area.Valor = ini.value(section, QStringLiteral("VALOR"));
        area.EsquerdaX = cornerValue(ini, section, "ESQUERDAX");
        area.EsquerdaY = cornerValue(ini, section, "ESQUERDAY");
        area.DireitaX = cornerValue(ini, section, "DIREITAX");
        area.DireitaY = cornerValue(ini, section, "DIREITAY");
    }
    return areas;
}

AdvertisingSet ReadAdvertisingSet(const QString& imagesDir, const QString& imageExtension)
{
    const QDir dir(imagesDir);
    AdvertisingSet set;
    const QString banner = dir.filePath(QStringLiteral("rodape_principal") + imageExtension);
    if (QFileInfo(banner).isFile())
        set.bannerPath = banner;
    // Number 0 has no suffix, so six names are tried: fundo_principal, then fundo_principal1 to
    // fundo_principal5. Absent ones are skipped, so slide numbers need not be consecutive.
    for (int number = 0; number <= kFurtherSlides; ++number) {
        const QString suffix = number == 0 ? QString() : QString::number(number);
        const QString picture = dir.filePath(QStringLiteral("fundo_principal") + suffix + imageExtension);
        if (!QFileInfo(picture).isFile())
            continue;
        Slide slide;
        slide.number = number;
        slide.picturePath = picture;
        slide.areaFilePath = dir.filePath(QStringLiteral("links") + suffix + QStringLiteral(".ini"));
        QString error;
        std::optional<QList<TCoordenada>> areas = ReadAreaFile(slide.areaFilePath, &error);
        if (!areas) {
            qCWarning(lcAdvertising).noquote() << "slide left out, areas not read:" << error;
            // The unreadable file is recorded so the caller can report it.
            set.unreadable << slide.areaFilePath;
            continue;
        }
        slide.areas = std::move(*areas);
        set.slides << slide;
    }
    return set;
}

} // namespace advertising
