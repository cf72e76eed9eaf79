/*
 * Drives the start page inside the real main window over the catalogue fixture, with pictures
 * written to the application's ImagesDir before the window opens. SetUp builds the window,
 * registers the product search and the start page, and waits until the start page is open. page()
 * then reaches it by name through TelaAberta. One test checks that the page fills the work area,
 * hands the banner to the main window and reloads on a picture update. The other checks that a
 * click on a product area, only while paused, opens the product search limited just once.
 */
#include "CatalogueFixture.h"
#include "advertising/ui/TfrmPropaganda.h"
#include "app/AdvertisingWindows.h"
#include "app/ProductWindows.h"
#include "app/TfrmPrincipal.h"
#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::child;

namespace {

// The program's main window over the catalogue fixture, with the product search and the start
// page registered as the program does, and a pictures folder with one slide and a banner.
class StartPageInMainWindow : public cataloguetest::CatalogueFixture
{
protected:
    void SetUp() override
    {
        CatalogueFixture::SetUp();
        // Stops Qt from quitting the application when the last visible window closes, since the
        // tests open and close windows while the event loop must keep running.
        QApplication::setQuitOnLastWindowClosed(false);
        db.exec("UPDATE TB_VERSOES SET LIDA = 'S'"); // no release notes at the first activation
        // Resets the shared application context so that settings from an earlier test do not carry
        // over before the folder is set.
        App() = AppContext();
        App().SetAppDir(dir.path());
        ASSERT_TRUE(QDir().mkpath(App().ImagesDir));
        picture("fundo_principal.jpg", {800, 450});
        picture("rodape_principal.jpg", {1200, 46});
        QFile areas(QDir(App().ImagesDir).filePath("links.ini"));
        ASSERT_TRUE(areas.open(QIODevice::WriteOnly));
        // A single area covering the whole 800x450 slide, so a click at the centre lands in it.
        // Its value names two product codes, AB1 and P30.
        areas.write("[IMAGEM1]\r\nTIPO=PRODUTO\r\nVALOR=AB1,P30\r\nESQUERDAX=0\r\nESQUERDAY=0\r\n"
                    "DIREITAX=799\r\nDIREITAY=449\r\n");
        areas.close();

        main = std::make_unique<TfrmPrincipal>(&db);
        RegisterProductWindows(*main, db, nullptr);
        RegisterAdvertisingWindow(*main);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        // Both waits must pass before page() can return the start page; until then TelaAberta
        // gives null.
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->FirstActivationDone(); }));
        ASSERT_TRUE(QTest::qWaitFor([this] { return main->TelaAberta("TfrmPropaganda") != nullptr; }));
    }

    void picture(const QString& name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        ASSERT_TRUE(image.save(QDir(App().ImagesDir).filePath(name), "JPG"));
    }
    // qobject_cast yields null when no window of that name is open or it is of another type, which
    // the tests check before use.
    TfrmPropaganda* page() const { return qobject_cast<TfrmPropaganda*>(main->TelaAberta("TfrmPropaganda")); }
    // Reads column 0 of every row, in grid order, as the product codes the tests compare.
    static QStringList gridCodes(QTableView* grid)
    {
        QStringList codes;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            codes << grid->model()->index(r, 0).data().toString();
        return codes;
    }

    MessageRecorder messages;
    std::unique_ptr<TfrmPrincipal> main;
};

TEST_F(StartPageInMainWindow, FillsTheWorkAreaBehindTheWindowsAndSendsTheBanner)
{
    TfrmPropaganda* start = page();
    ASSERT_NE(start, nullptr);
    EXPECT_TRUE(start->isVisible());
    EXPECT_EQ(start->SlideCount(), 1);
    EXPECT_TRUE(start->Running());
    // While only the start page shows, no toolbar button is recorded as the last screen.
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
    // The page is laid out after showing, so this polls until its geometry matches the work area
    // instead of checking once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return start->geometry() == main->WorkArea()->rect(); }))
        << start->width() << "x" << start->height();
    EXPECT_EQ(main->BannerPicture().size(), QSize(1200, 46));

    // A picture update brings another slide: the start page loads it.
    picture("fundo_principal1.jpg", {800, 450});
    // Emitting the signal makes the start page load the pictures again, and it finds the slide
    // just written.
    emit main->imagesUpdateFinished();
    EXPECT_EQ(start->SlideCount(), 2);
}

TEST_F(StartPageInMainWindow, AClickOnAProductAreaOpensTheSearchLimitedOnce)
{
    TfrmPropaganda* start = page();
    ASSERT_NE(start, nullptr);
    const QPoint centre = start->ShownRect().center().toPoint();
    QTest::mouseClick(start->SlideView(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(main->TelaAberta("TfrmConsultaProdutos"), nullptr); // running: nothing happens

    // Areas react only while paused. The mouse move selects the area under the pointer before the
    // click acts on it.
    start->btPausarClick();
    QTest::mouseMove(start->SlideView(), centre);
    QTest::mouseClick(start->SlideView(), Qt::LeftButton, {}, centre);
    auto* search = qobject_cast<TfrmConsultaProdutos*>(main->TelaAberta("TfrmConsultaProdutos"));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->isVisible());
    // The search is recorded as opened from btProdutos, whose label turns bold.
    EXPECT_EQ(main->ControleUltimaTela(), QStringList{"btProdutos"});
    EXPECT_TRUE(main->Button("btProdutos")->font().bold());
    auto* grid = child<QTableView>(search, "dbgProdutos");
    // Only codes containing AB1 or P30 are listed; in the fixture these are P300 and XAB12.
    EXPECT_EQ(gridCodes(grid), (QStringList{"P300", "XAB12"}));
    EXPECT_TRUE(messages.messages().isEmpty()) << messages.texts().join('|').toStdString();

    // The next search of the window is not limited any more.
    ASSERT_TRUE(search->btPesquisarClick());
    EXPECT_TRUE(gridCodes(grid).contains("P200")) << gridCodes(grid).join(' ').toStdString();
    EXPECT_GT(gridCodes(grid).size(), 2);

    // Closing the search leaves the start page alone in the work area.
    QTest::mouseClick(child<QPushButton>(search, "btFechar"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return main->TelaAberta("TfrmConsultaProdutos") == nullptr; }));
    EXPECT_TRUE(main->ControleUltimaTela().isEmpty());
    EXPECT_TRUE(start->isVisible());
}

} // namespace
