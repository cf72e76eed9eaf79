#include "advertising/ui/TfrmPropaganda.h"

#include "common/ui/MessageBox.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using advertising::TCoordenada;
using testsupport::child;

namespace {

// A pictures folder with slides of 800x450 pixels, each a colour of its own, and their area files.
class StartPage : public ::testing::Test
{
protected:
    void slide(const QString& name, QColor colour, QSize size = {800, 450})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(folder.filePath(name), "JPG"));
    }
    void text(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Slide 0: a product area (left half) over a link area (whole picture, second);
    // slide 1: a refused link and a supplier area; slide 2: no areas at all.
    void threeSlides()
    {
        slide("fundo_principal.jpg", Qt::red);
        text("links.ini", "[IMAGEM1]\nTIPO=PRODUTO\nVALOR=123,456\nESQUERDAX=0\nESQUERDAY=0\nDIREITAX=399\n"
                          "DIREITAY=449\n"
                          "[IMAGEM2]\nTIPO=LINK\nVALOR=www.example.com.br/ofertas\nESQUERDAX=0\nESQUERDAY=0\n"
                          "DIREITAX=799\nDIREITAY=449\n");
        slide("fundo_principal1.jpg", Qt::green);
        text("links1.ini", "[IMAGEM1]\nTIPO=LINK\nVALOR=file:///etc/passwd\nESQUERDAX=0\nESQUERDAY=0\n"
                           "DIREITAX=99\nDIREITAY=99\n"
                           "[IMAGEM2]\nTIPO=FORNECEDOR\nVALOR=ACME\nESQUERDAX=100\nESQUERDAY=100\n"
                           "DIREITAX=799\nDIREITAY=449\n");
        slide("fundo_principal2.jpg", Qt::blue);
    }

    // The start page with its services recorded, sized so that a picture shows at its own size.
    std::unique_ptr<TfrmPropaganda> open()
    {
        TfrmPropaganda::Services services;
        services.rodape = [this](const QPixmap& picture) { banners << picture.size(); };
        services.buscaPropaganda = [this](const QString& condition) { searches << condition; };
        services.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        auto page = std::make_unique<TfrmPropaganda>(folder.path(), ".jpg", services);
        page->CarregaImagem();
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        page->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(page.get()));
        resizeViewTo(*page, {800, 450});
        return page;
    }
    static void resizeViewTo(TfrmPropaganda& page, QSize view)
    {
        page.resize(page.size() + view - page.SlideView()->size());
        QTest::qWait(0);
        EXPECT_EQ(page.SlideView()->size(), view);
    }
    static void click(TfrmPropaganda& page, QPoint at)
    {
        QTest::mouseMove(page.SlideView(), at);
        QTest::mouseClick(page.SlideView(), Qt::LeftButton, {}, at);
    }
    static QColor shownColour(TfrmPropaganda& page)
    {
        const QImage shot = page.SlideView()->grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }
    // Which strip buttons are enabled: previous, pause, next, continue.
    static QString controls(TfrmPropaganda& page)
    {
        QString state;
        for (const char* name : {"btAnterior", "btPausar", "btProximo", "btContinuar"})
            state += child<QToolButton>(&page, name)->isEnabled() ? '1' : '0';
        return state;
    }

    QTemporaryDir temporary;
    QDir folder{temporary.path()};
    QList<QSize> banners;
    QStringList searches;
    QStringList opened;
    MessageRecorder messages;
};

TEST_F(StartPage, SlidesShowFourSecondsEachAndStartAgainAfterTheLast)
{
    threeSlides();
    slide("rodape_principal.jpg", Qt::white, {1000, 40});
    auto page = open();
    EXPECT_EQ(banners, QList<QSize>{QSize(1000, 40)});
    ASSERT_EQ(page->SlideCount(), 3);
    EXPECT_EQ(page->SlideTimer().interval(), 4000);
    EXPECT_TRUE(page->SlideTimer().isActive());
    EXPECT_TRUE(page->Running());
    EXPECT_EQ(page->CurrentSlide(), 0);
    EXPECT_GT(shownColour(*page).red(), 200);

    page->SlideTimer().setInterval(5); // the same show, faster
    QList<int> seen{page->CurrentSlide()};
    EXPECT_TRUE(QTest::qWaitFor([&] {
        if (seen.last() != page->CurrentSlide())
            seen << page->CurrentSlide();
        return seen.size() >= 5;
    }));
    EXPECT_EQ(seen.mid(0, 5), (QList<int>{0, 1, 2, 0, 1}));
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(StartPage, ControlStripFollowsTheShow)
{
    threeSlides();
    auto page = open();
    EXPECT_EQ(controls(*page), "0100"); // running: only pause
    QTest::mouseClick(child<QToolButton>(page.get(), "btPausar"), Qt::LeftButton);
    EXPECT_FALSE(page->Running());
    EXPECT_FALSE(page->SlideTimer().isActive());
    EXPECT_EQ(controls(*page), "0011"); // first slide: next and continue
    QTest::mouseClick(child<QToolButton>(page.get(), "btProximo"), Qt::LeftButton);
    EXPECT_EQ(page->CurrentSlide(), 1);
    EXPECT_EQ(controls(*page), "1011");
    QTest::mouseClick(child<QToolButton>(page.get(), "btProximo"), Qt::LeftButton);
    EXPECT_EQ(page->CurrentSlide(), 2);
    EXPECT_EQ(controls(*page), "1001"); // last slide: previous and continue
    EXPECT_GT(shownColour(*page).blue(), 200);
    QTest::mouseClick(child<QToolButton>(page.get(), "btAnterior"), Qt::LeftButton);
    EXPECT_EQ(page->CurrentSlide(), 1);
    QTest::mouseClick(child<QToolButton>(page.get(), "btContinuar"), Qt::LeftButton);
    EXPECT_TRUE(page->Running());
    EXPECT_TRUE(page->SlideTimer().isActive());
    EXPECT_EQ(page->CurrentSlide(), 1); // the show goes on from where it was
    EXPECT_EQ(controls(*page), "0100");
}

TEST_F(StartPage, AreasActOnlyWhileTheShowIsPaused)
{
    threeSlides();
    auto page = open();
    click(*page, {10, 10});
    EXPECT_TRUE(page->LinkSelecionado().isEmpty());
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    page->btPausarClick();
    // Left half: the product area comes first; right half: only the link covers it.
    QTest::mouseMove(page->SlideView(), {399, 449});
    EXPECT_EQ(page->LinkSelecionado().Tipo, "PRODUTO");
    EXPECT_EQ(page->SlideView()->cursor().shape(), Qt::PointingHandCursor);
    click(*page, {399, 449});
    EXPECT_EQ(searches,
              QStringList{"((TB_PRODUTO.CODIGO LIKE '%123%') OR (TB_PRODUTO.CODIGO LIKE '%456%'))"});
    click(*page, {400, 10});
    EXPECT_EQ(opened, QStringList{"http://www.example.com.br/ofertas"});

    page->btProximoClick();
    click(*page, {50, 50}); // a local file
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(messages.texts(), QStringList{"Endereço não permitido: file:///etc/passwd"});
    click(*page, {100, 100});
    EXPECT_EQ(searches.last(), "((TB_PRODUTO.FORNECEDOR LIKE '%ACME%'))");

    page->btProximoClick(); // the slide without areas
    for (const QPoint at : {QPoint(0, 0), QPoint(400, 225), QPoint(799, 449)}) {
        click(*page, at);
        EXPECT_TRUE(page->LinkSelecionado().isEmpty());
        EXPECT_EQ(page->SlideView()->cursor().shape(), Qt::ArrowCursor);
    }
    EXPECT_EQ(searches.size(), 2);
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(StartPage, TheSelectedAreaGoesWhenTheShowContinuesOrTheSlideChanges)
{
    threeSlides();
    auto page = open();
    page->btPausarClick();
    QTest::mouseMove(page->SlideView(), {10, 10});
    ASSERT_EQ(page->LinkSelecionado().Tipo, "PRODUTO");
    page->btProximoClick();
    EXPECT_TRUE(page->LinkSelecionado().isEmpty());
    EXPECT_EQ(page->SlideView()->cursor().shape(), Qt::ArrowCursor);

    QTest::mouseMove(page->SlideView(), {300, 300});
    ASSERT_EQ(page->LinkSelecionado().Tipo, "FORNECEDOR");
    page->btContinuarClick();
    EXPECT_TRUE(page->LinkSelecionado().isEmpty());
    // A click that arrives while the show runs opens nothing, wherever the pointer was.
    click(*page, {300, 300});
    EXPECT_TRUE(searches.isEmpty());

    // Loading the pictures again starts over without a choice.
    page->btPausarClick();
    QTest::mouseMove(page->SlideView(), {300, 300});
    ASSERT_FALSE(page->LinkSelecionado().isEmpty());
    page->CarregaImagem();
    EXPECT_TRUE(page->LinkSelecionado().isEmpty());
    EXPECT_EQ(page->CurrentSlide(), 0);
    EXPECT_TRUE(page->Running());
}

TEST_F(StartPage, AScaledPictureKeepsItsAreas)
{
    threeSlides();
    auto page = open();
    page->btPausarClick();
    // Half size, centred vertically in a taller view: 400x225 from (0, 100).
    resizeViewTo(*page, {400, 425});
    EXPECT_EQ(page->ShownRect(), QRectF(0, 100, 400, 225));
    QTest::mouseMove(page->SlideView(), {199, 150});
    EXPECT_EQ(page->LinkSelecionado().Tipo, "PRODUTO"); // pixel 398
    QTest::mouseMove(page->SlideView(), {200, 150});
    EXPECT_EQ(page->LinkSelecionado().Tipo, "LINK"); // pixel 400
    QTest::mouseMove(page->SlideView(), {200, 99});
    EXPECT_TRUE(page->LinkSelecionado().isEmpty()); // above the picture
    click(*page, {100, 320});
    EXPECT_EQ(searches.size(), 1);
}

TEST_F(StartPage, TheKeyboardChoosesAndOpensAreas)
{
    threeSlides();
    auto page = open();
    auto* pause = child<QToolButton>(page.get(), "btPausar");
    pause->setFocus();
    QTest::mouseMove(pause); // the pointer is not over an area when the show stops
    QTest::keyClick(pause, Qt::Key_Space);
    ASSERT_FALSE(page->Running());
    // The pause button is off now: the focus goes to the slide, where the arrows choose the areas.
    ASSERT_TRUE(page->SlideView()->hasFocus());
    QTest::keyClick(page->SlideView(), Qt::Key_Right);
    EXPECT_EQ(page->LinkSelecionado().Tipo, "PRODUTO");
    QTest::keyClick(page->SlideView(), Qt::Key_Right);
    EXPECT_EQ(page->LinkSelecionado().Tipo, "LINK");
    QTest::keyClick(page->SlideView(), Qt::Key_Right); // wraps past the 19 empty areas
    EXPECT_EQ(page->LinkSelecionado().Tipo, "PRODUTO");
    QTest::keyClick(page->SlideView(), Qt::Key_Left);
    EXPECT_EQ(page->LinkSelecionado().Tipo, "LINK");
    QTest::keyClick(page->SlideView(), Qt::Key_Return);
    EXPECT_EQ(opened, QStringList{"http://www.example.com.br/ofertas"});

    // Tab goes through the strip; continue hands the focus to pause.
    QTest::keyClick(page->SlideView(), Qt::Key_Tab);
    EXPECT_TRUE(child<QToolButton>(page.get(), "btProximo")->hasFocus()); // previous is off
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    auto* resume = child<QToolButton>(page.get(), "btContinuar");
    EXPECT_TRUE(resume->hasFocus());
    QTest::keyClick(resume, Qt::Key_Space);
    EXPECT_TRUE(page->Running());
    EXPECT_TRUE(pause->hasFocus());
    // Running, the arrows choose nothing.
    QTest::keyClick(page->SlideView(), Qt::Key_Right);
    EXPECT_TRUE(page->LinkSelecionado().isEmpty());
}

TEST_F(StartPage, PicturesThatDoNotLoadAreLeftOutWithTheirAreas)
{
    threeSlides();
    text("fundo_principal1.jpg", "not a picture");
    auto page = open();
    ASSERT_EQ(page->SlideCount(), 2);
    EXPECT_EQ(page->SlideNumber(1), 2);
    // Slide 2 keeps its own (empty) areas, not those of the picture that failed.
    for (const TCoordenada& area : page->SlideAreas(1))
        EXPECT_TRUE(area.isEmpty());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(StartPage, WithoutPicturesNothingShowsAndNothingRuns)
{
    auto page = open();
    EXPECT_EQ(page->SlideCount(), 0);
    EXPECT_EQ(page->CurrentSlide(), -1);
    EXPECT_FALSE(page->SlideTimer().isActive());
    EXPECT_EQ(controls(*page), "0000");
    EXPECT_TRUE(banners.isEmpty());
    click(*page, {10, 10});
    EXPECT_TRUE(searches.isEmpty());
    EXPECT_TRUE(opened.isEmpty());

    // A later picture update brings them.
    threeSlides();
    page->CarregaImagem();
    EXPECT_EQ(page->SlideCount(), 3);
    EXPECT_EQ(controls(*page), "0100");
}

} // namespace
