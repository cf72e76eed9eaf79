#pragma once

// Checks of a window on the screen of a laptop, at any text scale.
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>
#include <gtest/gtest.h>

// The whole main window, frame included, lies in the available area of its screen. At a
// fractional scale the platform rounds the window's and the frame's pixels apart: one pixel.
inline void ExpectOnScreen(const QWidget& main)
{
    const int rounding = main.devicePixelRatio() == qRound(main.devicePixelRatio()) ? 0 : 1;
    const QRect available =
        main.screen()->availableGeometry().adjusted(-rounding, -rounding, rounding, rounding);
    const QRect frame = main.frameGeometry();
    EXPECT_TRUE(available.contains(frame))
        << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height()
        << " outside " << available.width() << "x" << available.height();
}

// The pixels a box has for its text: its contents less its text margins and the 2 pixels
// QLineEdit keeps on either side.
inline int TextRoom(QLineEdit* box)
{
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
    return contents.width() - box->textMargins().left() - box->textMargins().right() - 4;
}

// The embedded window has at least the size its layout needs (it scrolls when the screen
// leaves less) and each box shown in it holds its whole text.
inline void ExpectWholeValues(QWidget* window)
{
    EXPECT_GE(window->width(), window->minimumSizeHint().width()) << "the window is squeezed";
    EXPECT_GE(window->height(), window->minimumSizeHint().height()) << "the window is squeezed";
    int boxes = 0;
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (!box->isVisible())
            continue;
        ++boxes;
        const int room = TextRoom(box);
        const QString text = box->displayText();
        EXPECT_GE(room, box->fontMetrics().horizontalAdvance(text))
            << box->objectName().toStdString() << " cuts \"" << text.toStdString() << "\" in " << box->width()
            << " pixels";
    }
    EXPECT_GT(boxes, 5) << "the window shows its boxes";
}
