/*
 * Tests ProductPhotoStrip, a label that shows one picture from a list of files, with previous and
 * next arrows. The fixture writes single-colour 40 x 30 PNG files and a file that is not an image
 * into a temporary directory, which is removed with the fixture. To tell which picture is on
 * screen, it reads the colour at the centre of the shown pixmap. An invalid QColor stands for "no
 * pixmap", the state in which the strip shows "Sem foto".
 */
#include "common/ui/ProductPhotoStrip.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class PhotoStrip : public ::testing::Test
{
protected:
    // A 40 x 30 picture of one colour.
    QString picture(const QString& name, QColor colour)
    {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    QString notAPicture(const QString& name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        return path;
    }
    static QColor shownColour(const ProductPhotoStrip& strip)
    {
        const QImage shown = strip.picture()->pixmap().toImage();
        // Samples the centre pixel; a null image gives an invalid QColor, matching the cases
        // without a picture.
        return shown.isNull() ? QColor() : shown.pixelColor(shown.width() / 2, shown.height() / 2);
    }

    QTemporaryDir dir;
};

TEST_F(PhotoStrip, ShowsEachPictureOrSemFoto)
{
    const QString red = picture("a.png", Qt::red);
    const QString blue = picture("a (1).png", Qt::blue);
    const QString broken = notAPicture("a (2).png");
    const QString missing = dir.filePath("gone.png");
    // index is the requested position and current the expected one after clamping; the arrows show
    // only for two or more files.
    const struct
    {
        const char* what;
        QStringList files;
        int index;
        QColor colour; // invalid: no picture, "Sem foto"
        int current;
        bool arrows, previous, next;
    } cases[] = {
        {"none", {}, 0, QColor(), 0, false, false, false},
        {"one", {red}, 0, Qt::red, 0, false, false, false},
        {"first of two", {red, blue}, 0, Qt::red, 0, true, false, true},
        {"second of two", {red, blue}, 1, Qt::blue, 1, true, true, false},
        {"past the end stays on the last", {red, blue}, 5, Qt::blue, 1, true, true, false},
        {"before the start stays on the first", {red, blue}, -1, Qt::red, 0, true, false, true},
        {"an unreadable file", {broken}, 0, QColor(), 0, false, false, false},
        {"a file that went away", {missing, red}, 0, QColor(), 0, true, false, true},
        {"an unreadable file among good ones", {red, broken}, 1, QColor(), 1, true, true, false},
    };
    for (const auto& c : cases) {
        // A fresh strip per case, shown so that the buttons' isVisible is meaningful.
        ProductPhotoStrip strip("imFoto", QSize(220, 165), ProductPhotoStrip::Arrows::Below);
        strip.show();
        strip.setFiles(c.files);
        // Out-of-range requests clamp: 5 of two files lands on 1, and -1 lands on 0. A missing or
        // unreadable file keeps its index and arrows but shows "Sem foto".
        strip.showPicture(c.index);
        EXPECT_EQ(strip.current(), c.current) << c.what;
        EXPECT_EQ(shownColour(strip), c.colour) << c.what;
        EXPECT_EQ(strip.picture()->text(), c.colour.isValid() ? QString() : QString("Sem foto")) << c.what;
        EXPECT_EQ(strip.previousButton()->isVisible(), c.arrows) << c.what;
        EXPECT_EQ(strip.nextButton()->isVisible(), c.arrows) << c.what;
        if (c.arrows) {
            EXPECT_EQ(strip.previousButton()->isEnabled(), c.previous) << c.what;
            EXPECT_EQ(strip.nextButton()->isEnabled(), c.next) << c.what;
        }
    }
}

TEST_F(PhotoStrip, ArrowsPageThroughThePicturesAndANewListStartsAtItsFirst)
{
    ProductPhotoStrip strip("imProduto", QSize(150, 100), ProductPhotoStrip::Arrows::Beside);
    strip.show();
    EXPECT_EQ(strip.picture()->objectName(), "imProduto");
    EXPECT_EQ(strip.picture()->size(), QSize(150, 100));
    strip.setFiles(
        {picture("p.png", Qt::red), picture("p (1).png", Qt::green), picture("p (2).png", Qt::blue)});
    strip.nextButton()->click();
    strip.nextButton()->click();
    EXPECT_EQ(shownColour(strip), QColor(Qt::blue));
    strip.previousButton()->click();
    EXPECT_EQ(shownColour(strip), QColor(Qt::green));
    // The picture is scaled into the label, keeping its shape.
    EXPECT_EQ(strip.picture()->pixmap().size(), QSize(133, 100));
    // A new list resets the position to its first file.
    strip.setFiles({picture("q.png", Qt::yellow)});
    EXPECT_EQ(strip.current(), 0);
    EXPECT_EQ(shownColour(strip), QColor(Qt::yellow));
}

} // namespace
