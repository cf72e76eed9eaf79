/*
 * Maps a product's IMAGEM value to picture files in the pictures folder. ProductPictureFile trims
 * the name, drops a ".jpg" suffix and rejects anything that is not a plain file name. The other
 * two functions build on it, checking on disk that the file exists before listing numbered extras
 * or falling back to the placeholder.
 */
#include "ProductPicture.h"

#include "common/Files.h"

#include <QDir>
#include <QFileInfo>

namespace reports {

QString ProductPictureFile(const QString& imagesDir, const QString& imagem, const QString& extension)
{
    QString name = imagem.trimmed();
    if (name.isEmpty())
        return {};
    if (name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        name.chop(4);
    // The name comes from the server: a folder part never leads out of the pictures folder.
    if (!IsPlainFileName(name + extension))
        return {};
    return QDir(imagesDir).filePath(name + extension);
}

QStringList ProductPictureFiles(const QString& imagesDir, const QString& imagem, const QString& extension)
{
    const QString file = ProductPictureFile(imagesDir, imagem, extension);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return {};
    QStringList files{file};
    // The path without its extension, so "…/123.png" yields extras "…/123 (1).png" up to "(10)";
    // each n is checked on its own, so gaps are skipped.
    const QString stem = file.chopped(extension.size());
    for (int n = 1; n <= 10; ++n) {
        const QString extra = stem + QStringLiteral(" (%1)").arg(n) + extension;
        if (QFileInfo(extra).isFile())
            files << extra;
    }
    return files;
}

QString ReportPicturePath(const QString& imagesDir, const QString& imagem, const QString& extension)
{
    const QString file = ProductPictureFile(imagesDir, imagem, extension);
    if (!file.isEmpty() && QFileInfo(file).isFile())
        return file;
    // A fixed name, so it skips the plain-name check applied to server names.
    const QString placeholder = QDir(imagesDir).filePath(QStringLiteral("fundo_produto") + extension);
    return QFileInfo(placeholder).isFile() ? placeholder : QString();
}

} // namespace reports
