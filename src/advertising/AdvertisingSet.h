#pragma once

#include "advertising/TCoordenada.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace advertising {

// The number of areas an area file describes ([IMAGEM1] ... [IMAGEM21]).
inline constexpr int kAreasPerSlide = 21;
// Slides after the first: "fundo_principal1" ... "fundo_principal5".
inline constexpr int kFurtherSlides = 5;

// A slide picture with the areas of its own area file: the two always travel together, so a
// slide that is skipped takes its areas with it.
struct Slide
{
    int number = 0;           // 0 for "fundo_principal", i for "fundo_principal" + i
    QString picturePath;      // the picture file
    QString areaFilePath;     // "links.ini" or "links" + i + ".ini" (it may not exist)
    QList<TCoordenada> areas; // always kAreasPerSlide entries; absent ones are empty
};

// What the pictures folder holds for the start page.
struct AdvertisingSet
{
    QString bannerPath; // "rodape_principal" + extension, empty when the file is absent
    QList<Slide> slides;
    // Area files that exist but could not be read; their slides are left out.
    QStringList unreadable;
};

// The area list of one area file: for n = 1..21 the section "IMAGEM" + n, when its TIPO is not
// blank, gives area n (TIPO, VALOR and the four corners, integers defaulting to 0); any other
// area is empty. Values are taken whole, commas and semicolons included. A missing file gives 21
// empty areas; an unreadable one gives nothing and the reason in error.
std::optional<QList<TCoordenada>> ReadAreaFile(const QString& path, QString* error = nullptr);

// The banner and the slides present in imagesDir, in show order: "fundo_principal" then
// "fundo_principal1" ... "fundo_principal5", each only when its picture file exists, each with
// the areas of its own area file. Pictures are not opened here (the window skips a picture that
// does not load).
AdvertisingSet ReadAdvertisingSet(const QString& imagesDir, const QString& imageExtension);

} // namespace advertising
