#include "common/ui/BusyCursor.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// How many override cursors the program holds (each set needs its restore).
int OverrideDepth()
{
    int depth = 0;
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++depth;
    }
    for (int i = 0; i < depth; ++i)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    return depth;
}

TEST(BusyCursor, ComesBackAtTheEndOfTheWorkAndWhenItsWindowGoesFirst)
{
    ASSERT_EQ(OverrideDepth(), 0);
    {
        QWidget window;
        BusyCursor busy(&window);
        ASSERT_NE(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        EXPECT_TRUE(busy.active());

        busy.pause(); // a message box in between shows the arrow
        EXPECT_EQ(OverrideDepth(), 0);
        busy.pause();
        EXPECT_EQ(OverrideDepth(), 0);
        busy.resume();
        busy.resume();
        EXPECT_EQ(OverrideDepth(), 1) << "a second resume stacks no second cursor";
    }
    EXPECT_EQ(OverrideDepth(), 0);

    // The window is closed and deleted in the middle of the work.
    auto window = std::make_unique<QWidget>();
    auto busy = std::make_unique<BusyCursor>(window.get(), Qt::BusyCursor);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    window.reset();
    EXPECT_EQ(OverrideDepth(), 0);
    EXPECT_FALSE(busy->active());
    busy->resume(); // nothing left to put back
    busy.reset();
    EXPECT_EQ(OverrideDepth(), 0);

    // Without a window it lasts as long as the object.
    {
        BusyCursor alone(nullptr);
        EXPECT_EQ(OverrideDepth(), 1);
    }
    EXPECT_EQ(OverrideDepth(), 0);
}

} // namespace
