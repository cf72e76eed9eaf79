/*
 * Tests BusyCursor, which holds an application override cursor while it lives, and BusyState,
 * which switches a window's parts between busy and idle in one call. OverrideDepth reads the
 * override stack from the outside, and the tests use it after each step to prove that pause,
 * resume, destruction and the loss of the owning window push or pop exactly the right number of
 * cursors. The BusyState test builds a real shown window so that visibility, enabled state and
 * read-only state can be checked on live widgets.
 */
#include "common/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// How many override cursors the program holds (each set needs its restore).
int OverrideDepth()
{
    // Qt exposes only the top override cursor, so the stack is counted by popping every entry.
    int depth = 0;
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth;
    }
    // Pushes the same number back, so the depth survives the count but every shape becomes
    // Qt::WaitCursor; any shape check must come before a call.
    for (int i = 0; i < depth; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return depth;
}

TEST(BusyCursor, ComesBackAtTheEndOfTheWorkAndWhenItsWindowGoesFirst)
{
    // Precondition: no earlier test left an override cursor behind.
    ASSERT_EQ(OverrideDepth(), 0);
    {
        QWidget window;
        BusyCursor busy(&window);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(busy.active());

        // Pause and resume are idempotent: two pauses leave depth 0 and two resumes leave depth 1.
        busy.pause(); // a message box in between shows the arrow
        EXPECT_EQ(OverrideDepth(), 0);
        busy.pause();
        EXPECT_EQ(OverrideDepth(), 0);
        busy.resume();
        busy.resume();
        EXPECT_EQ(OverrideDepth(), 1) << "a second resume stacks no second cursor";
    }
    // Leaving the scope destroys busy before window, since locals are destroyed in reverse order,
    // and the cursor is popped once.
    EXPECT_EQ(OverrideDepth(), 0);

    // The window is closed and deleted in the middle of the work.
    auto window = std::make_unique<QWidget>();
    auto busy = std::make_unique<BusyCursor>(window.get(), Qt::BusyCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // Deleting the window while the guard lives pops the cursor at once and makes the guard
    // inactive; the later resume and destructor push or pop nothing.
    window.reset();
    EXPECT_EQ(OverrideDepth(), 0);
    EXPECT_FALSE(busy->active());
    busy->resume(); // nothing left to put back
    busy.reset();
    EXPECT_EQ(OverrideDepth(), 0);

    // Without a window it lasts as long as the object.
    {
        // With a null window, only the guard's own destructor ends the cursor.
        BusyCursor alone(nullptr);
        EXPECT_EQ(OverrideDepth(), 1);
    }
    EXPECT_EQ(OverrideDepth(), 0);
}

TEST(BusyState, HoldsTheWindowWhileBusyAndGivesEverythingBackAfter)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // The bar gets the given object name and a maximum height of 8, and starts hidden and without
    // text.
    QProgressBar* bar = NewBusyBar(&window, QStringLiteral("aniBusca"), 8);
    auto* button = new QPushButton(QStringLiteral("&Pesquisar"), &window);
    auto* code = new QLineEdit(&window);
    auto* memo = new QPlainTextEdit(&window);
    auto* status = new QLabel(QStringLiteral("Aguarde..."), &window);
    auto* grid = new QTableView(&window);
    for (QWidget* w : std::initializer_list<QWidget*>{bar, button, code, memo, status, grid})
        layout->addWidget(w);
    // Hidden beforehand, so its visibility follows the busy flag.
    status->setVisible(false);
    window.show();
    EXPECT_EQ(bar->objectName(), "aniBusca");
    EXPECT_EQ(bar->maximumHeight(), 8);
    EXPECT_FALSE(bar->isVisible()) << "hidden until the work starts";
    EXPECT_FALSE(bar->isTextVisible());

    QList<bool> holds;
    // Each part is optional; holdSideBar records every value it is called with.
    BusyState state({.bar = bar,
                     .disabled = {button},
                     .readOnly = {code, memo},
                     .shown = {status},
                     .frozen = grid,
                     .holdSideBar = [&holds](bool busy) { holds.append(busy); }});
    // Sets busy, then idle, and checks every part in both states.
    for (const bool busy : {true, false}) {
        state.set(busy);
        EXPECT_EQ(state.busy(), busy);
        EXPECT_EQ(bar->isVisible(), busy);
        EXPECT_EQ(status->isVisible(), busy);
        EXPECT_EQ(button->isEnabled(), !busy);
        // Read-only boxes stay enabled: their text stays readable.
        EXPECT_TRUE(code->isEnabled());
        EXPECT_EQ(code->isReadOnly(), busy);
        EXPECT_EQ(memo->isReadOnly(), busy);
        EXPECT_EQ(grid->updatesEnabled(), !busy);
    }
    // The callback runs once per set call, in call order.
    EXPECT_EQ(holds, (QList<bool>{true, false}));

    // Parts left out are simply not touched.
    BusyState barOnly({.bar = bar});
    barOnly.set(true);
    EXPECT_TRUE(bar->isVisible());
    // Still enabled after the idle pass above, which proves a state without disabled widgets
    // leaves the button alone.
    EXPECT_TRUE(button->isEnabled());
}

} // namespace
