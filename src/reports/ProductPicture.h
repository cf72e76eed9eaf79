#pragma once

#include <QString>
#include <QStringList>

namespace reports {

// The picture file of a product: the IMAGEM column names it without extension; a trailing ".jpg"
// of any case, as older rows carry, is replaced by the program's picture extension.
QString ProductPictureFile(const QString& imagesDir, const QString& imagem, const QString& extension);

// The pictures of a product that exist: its file, then "name (n)" for n = 1..10; none when the
// product's own file is missing.
QStringList ProductPictureFiles(const QString& imagesDir, const QString& imagem, const QString& extension);

// The picture a report cell shows: the product's file when it exists, else the placeholder
// "fundo_produto" of the same folder when that exists, else empty (the cell has no picture).
QString ReportPicturePath(const QString& imagesDir, const QString& imagem, const QString& extension);

} // namespace reports
