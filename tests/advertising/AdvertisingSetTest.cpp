/*
 * Tests ReadAreaFile and ReadAdvertisingSet against files written into a temporary folder.
 * AreaFiles writes text files. PictureFolder adds placeholder pictures and lists the numbers of
 * the slides found. The area tests check that an area file always gives kAreasPerSlide entries,
 * with section IMAGEn at index n-1, and that a section needs a non-blank TIPO. A corner that is
 * missing or not a number reads as 0. A missing file gives empty areas, and a path that cannot be
 * read gives no list and an error. The set tests check slide numbering, the extension filter, the
 * banner, and each slide's own links file.
 */
#include "advertising/AdvertisingSet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace advertising;

namespace {

class AreaFiles : public ::testing::Test
{
protected:
    // A failed open is reported but the path is still returned. QFile closes on scope exit, so the
    // text is complete before the reader opens it.
    QString write(const QString& name, const QByteArray& text)
    {
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QTemporaryDir folder;
};

TEST_F(AreaFiles, ValuesAreReadWholeWithTheirCommasAndSemicolons)
{
    // CRLF endings are used, and the value keeps its commas, its semicolons and the spaces around
    // " ; ", so a semicolon does not start a comment. IMAGEM3 fills index 2 and the absent IMAGEM2
    // leaves index 1 empty.
    const QString path = write("links.ini", "[IMAGEM1]\r\n"
                                            "TIPO=LINK\r\n"
                                            "VALOR=https://www.example.com.br/a?b=1,2;c=3 ; x\r\n"
                                            "ESQUERDAX=10\r\nESQUERDAY=20\r\nDIREITAX=110\r\nDIREITAY=220\r\n"
                                            "[IMAGEM3]\r\n"
                                            "TIPO=PRODUTO\r\n"
                                            "VALOR=123,456;789\r\n");
    const std::optional<QList<TCoordenada>> areas = ReadAreaFile(path);
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), kAreasPerSlide);
    EXPECT_EQ(areas->at(0),
              (TCoordenada{"LINK", "https://www.example.com.br/a?b=1,2;c=3 ; x", 10, 20, 110, 220}));
    EXPECT_TRUE(areas->at(1).isEmpty());
    EXPECT_EQ(areas->at(2), (TCoordenada{"PRODUTO", "123,456;789", 0, 0, 0, 0}));
}

// Expected results: IMAGEM2 goes to index 1, with its missing ESQUERDAY read as 0. The blank TIPO
// empties index 3 entirely. Lower-case keys are read, but the kind keeps its own case, and "abc"
// reads as 0. IMAGEM22 is dropped, so exactly two areas are active.
TEST_F(AreaFiles, OnlySectionsWithAKindGiveAreas)
{
    // Area 2 without area 1; a section whose TIPO is blank; a corner that is not a number; a
    // section past the 21st; keys in another case.
    const QString path = write("links.ini", "[IMAGEM2]\nTIPO=GRUPO\nVALOR=FREIOS\nESQUERDAX=5\nDIREITAX=50\n"
                                            "DIREITAY=40\n"
                                            "[IMAGEM4]\nTIPO=  \nVALOR=IGNORADO\nDIREITAX=999\nDIREITAY=999\n"
                                            "[imagem5]\ntipo=fornecedor\nvalor=ACME\nesquerdax=abc\n"
                                            "direitax=30\ndireitay=30\n"
                                            "[IMAGEM22]\nTIPO=LINK\nVALOR=www.example.com\n");
    const std::optional<QList<TCoordenada>> areas = ReadAreaFile(path);
    ASSERT_TRUE(areas);
    ASSERT_EQ(areas->size(), kAreasPerSlide);
    EXPECT_TRUE(areas->at(0).isEmpty());
    EXPECT_EQ(areas->at(1), (TCoordenada{"GRUPO", "FREIOS", 5, 0, 50, 40}));
    EXPECT_TRUE(areas->at(3).isEmpty());
    EXPECT_EQ(areas->at(3).Valor, QString()); // nothing of a section without a kind is kept
    EXPECT_EQ(areas->at(4), (TCoordenada{"fornecedor", "ACME", 0, 0, 30, 30}));
    int active = 0;
    for (const TCoordenada& area : *areas)
        active += area.isEmpty() ? 0 : 1;
    EXPECT_EQ(active, 2);
}

// A missing file is not an error, whereas a folder at the file's path gives nullopt and a
// non-empty error text.
TEST_F(AreaFiles, AMissingFileGivesEmptyAreasAndAnUnreadableOneNothing)
{
    const std::optional<QList<TCoordenada>> missing =
        ReadAreaFile(QDir(folder.path()).filePath("links9.ini"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->size(), kAreasPerSlide);
    EXPECT_TRUE(
        std::all_of(missing->begin(), missing->end(), [](const TCoordenada& a) { return a.isEmpty(); }));

    ASSERT_TRUE(QDir(folder.path()).mkdir("links.ini")); // a folder where the file should be
    QString error;
    EXPECT_FALSE(ReadAreaFile(QDir(folder.path()).filePath("links.ini"), &error));
    EXPECT_FALSE(error.isEmpty());
}

class PictureFolder : public AreaFiles
{
protected:
    // The content is never a real image, so the expectations depend only on the file names.
    void picture(const QString& name) { write(name, "not opened by the reader"); }
    QList<int> numbers(const AdvertisingSet& set)
    {
        QList<int> found;
        for (const Slide& slide : set.slides)
            found << slide.number;
        return found;
    }
};

// Slide 3 takes links3.ini even though links.ini also exists. With no rodape_principal picture,
// the banner path stays empty.
TEST_F(PictureFolder, OnlyTheThirdSlideTakesTheAreasOfItsOwnFile)
{
    picture("fundo_principal3.jpg");
    write("links.ini", "[IMAGEM1]\nTIPO=LINK\nVALOR=www.primeiro.com\n");
    write("links3.ini", "[IMAGEM1]\nTIPO=GRUPO\nVALOR=FREIOS\nDIREITAX=10\nDIREITAY=10\n");
    const AdvertisingSet set = ReadAdvertisingSet(folder.path(), ".jpg");
    ASSERT_EQ(numbers(set), QList<int>{3});
    EXPECT_EQ(set.slides[0].areas.at(0), (TCoordenada{"GRUPO", "FREIOS", 0, 0, 10, 10}));
    EXPECT_TRUE(set.bannerPath.isEmpty());
}

// The name without a number is slide 0 and reads links.ini. Slides are returned in number order,
// not in the order the files were created.
TEST_F(PictureFolder, SlidesComeInOrderWithTheirBannerAndOwnAreas)
{
    for (const char* name : {"fundo_principal5.jpg", "fundo_principal.jpg", "fundo_principal2.jpg",
                             "fundo_principal6.jpg", "fundo_principal1.png", "rodape_principal.jpg"})
        picture(name);
    write("links2.ini", "[IMAGEM1]\nTIPO=PRODUTO\nVALOR=2\n");
    write("links5.ini", "[IMAGEM1]\nTIPO=PRODUTO\nVALOR=5\n");
    const AdvertisingSet set = ReadAdvertisingSet(folder.path(), ".jpg");
    // 6 is past the last slide; the .png is another extension.
    EXPECT_EQ(numbers(set), (QList<int>{0, 2, 5}));
    EXPECT_EQ(set.bannerPath, QDir(folder.path()).filePath("rodape_principal.jpg"));
    EXPECT_TRUE(set.slides[0].areas.at(0).isEmpty()); // no links.ini
    EXPECT_EQ(set.slides[1].areas.at(0).Valor, "2");
    EXPECT_EQ(set.slides[2].areas.at(0).Valor, "5");
}

// Because links1.ini is a folder, slide 1 is dropped and its path is listed in unreadable, while
// slides 0 and 2 are kept.
TEST_F(PictureFolder, ASlideWhoseAreasCannotBeReadIsLeftOutWithThem)
{
    picture("fundo_principal.jpg");
    picture("fundo_principal1.jpg");
    picture("fundo_principal2.jpg");
    write("links.ini", "[IMAGEM1]\nTIPO=PRODUTO\nVALOR=0\n");
    ASSERT_TRUE(QDir(folder.path()).mkdir("links1.ini"));
    write("links2.ini", "[IMAGEM1]\nTIPO=PRODUTO\nVALOR=2\n");
    const AdvertisingSet set = ReadAdvertisingSet(folder.path(), ".jpg");
    ASSERT_EQ(numbers(set), (QList<int>{0, 2}));
    EXPECT_EQ(set.slides[0].areas.at(0).Valor, "0");
    EXPECT_EQ(set.slides[1].areas.at(0).Valor, "2");
    EXPECT_EQ(set.unreadable, QStringList{QDir(folder.path()).filePath("links1.ini")});
}

} // namespace
