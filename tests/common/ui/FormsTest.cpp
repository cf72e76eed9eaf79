#include "common/ui/Forms.h"

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TfrmTesteForms : public QWidget
{
    Q_OBJECT
};

class TfrmOutraForms : public QWidget
{
    Q_OBJECT
};

} // namespace

TEST(Forms, FindFormIndexFindsTheNewestOpenFormIgnoringCase)
{
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), -1);

    auto main = std::make_unique<QWidget>();
    auto* embedded = new TfrmTesteForms; // embedded in the main window, like the side bar's windows
    embedded->setParent(main.get());
    main->show();
    auto second = std::make_unique<TfrmTesteForms>();
    second->show();
    auto other = std::make_unique<TfrmOutraForms>();
    other->show();
    auto plainChild = new QWidget(main.get()); // an ordinary control is not a form
    plainChild->show();

    const QList<QWidget*> forms = OpenForms();
    ASSERT_EQ(forms.size(), 4);
    EXPECT_EQ(forms[0], main.get());
    EXPECT_EQ(forms[1], embedded);
    EXPECT_EQ(FindFormIndex("tfrmtesteforms"), 2);
    EXPECT_EQ(forms[FindFormIndex("TFRMOUTRAFORMS")], other.get());

    second.reset();
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), 1);
    embedded->hide(); // hidden embedded windows stay open
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), 1);
    main.reset();
    EXPECT_EQ(FindFormIndex("TfrmTesteForms"), -1);
    EXPECT_EQ(FindFormIndex("QWidget"), -1) << "other.get() is the only form left";
    EXPECT_EQ(OpenForms(), QList<QWidget*>({other.get()}));
}

TEST(Forms, FitInsideKeepsTheAnchorWhenItFitsAndMovesAsLittleAsNeeded)
{
    const QRect screen(0, 0, 1366, 728); // a laptop screen less its task bar
    struct Case
    {
        QPoint anchor;
        QSize size;
        QPoint placed;
    };
    const Case cases[] = {
        {{300, 200}, {520, 320}, {300, 200}}, // fits: at the anchor
        {{918, 260}, {520, 320}, {846, 260}}, // past the right edge: moved left just enough
        {{918, 600}, {520, 320}, {846, 408}}, // past the bottom too: moved up just enough
        {{-40, -10}, {200, 100}, {0, 0}},     // before the top-left corner
        {{846, 408}, {520, 320}, {846, 408}}, // touching the corner exactly
        {{700, 100}, {1500, 900}, {0, 0}},    // larger than the screen: its top-left corner on it
    };
    for (const Case& c : cases) {
        const QRect placed = FitInside(c.anchor, c.size, screen);
        EXPECT_EQ(placed.topLeft(), c.placed) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(placed.size(), c.size);
        if (c.size.width() <= screen.width() && c.size.height() <= screen.height()) {
            EXPECT_TRUE(screen.contains(placed));
        }
    }
}

TEST(Forms, PlacedWindowsLieInsideTheScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // A card anchored under a value near the right edge, and a dialog centred over a rectangle
    // that runs off the bottom.
    QDialog card(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    card.resize(520, 320);
    PlaceWindow(&card, available.topRight() + QPoint(-100, 40));
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    EXPECT_TRUE(available.contains(card.frameGeometry())) << card.frameGeometry().x();
    EXPECT_EQ(card.frameGeometry().top(), available.top() + 40); // the anchor's height is kept

    // A framed dialog over a framed window: the frame counts before the dialog is first shown.
    QWidget owner;
    owner.resize(400, 300);
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QDialog centred(&owner);
    centred.resize(300, 200);
    CentreWindowOver(&centred, QRect(available.left() + 10, available.bottom() - 50, 200, 400));
    centred.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&centred));
    EXPECT_TRUE(available.contains(centred.frameGeometry()));
    EXPECT_EQ(centred.frameGeometry().bottom(), available.bottom());
}

#include "FormsTest.moc"
