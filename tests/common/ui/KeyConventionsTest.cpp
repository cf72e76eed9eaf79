// The program's keyboard conventions (installed by the test main, as by the program's start).
#include "common/ui/KeyConventions.h"

#include "common/ui/EditFields.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A window with a value box holding "1,00", a masked date box, a second box and a button.
struct Form
{
    Form()
    {
        auto* layout = new QHBoxLayout(&window);
        for (QWidget* w : {static_cast<QWidget*>(quantity), static_cast<QWidget*>(date),
                           static_cast<QWidget*>(other), static_cast<QWidget*>(button)})
            layout->addWidget(w);
        quantity->setText("1,00");
        date->setInputMask("99/99/9999;_");
        date->setText("01022026");
        other->setText("abc");
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QLineEdit* quantity = new QLineEdit;
    QLineEdit* date = new QLineEdit;
    QLineEdit* other = new QLineEdit;
    QPushButton* button = new QPushButton("&Gravar");
};

// Whatever gives a box the focus other than the mouse, a typed digit replaces what it showed.
TEST(KeyConventions, ABoxFocusedByTheKeyboardOrTheProgramIsReplacedByWhatIsTyped)
{
    const std::pair<const char*, std::function<void(Form&)>> ways[] = {
        {"the program", [](Form& f) { f.quantity->setFocus(); }},
        {"Tab",
         [](Form& f) {
             f.button->setFocus();
             QTest::keyClick(f.button, Qt::Key_Tab);
         }},
        {"Shift+Tab",
         [](Form& f) {
             f.date->setFocus();
             QTest::keyClick(f.date, Qt::Key_Backtab);
         }},
        {"another window that closed",
         [](Form& f) {
             f.quantity->setFocus();
             f.quantity->deselect();
             f.quantity->end(false);
             QWidget other;
             other.show();
             other.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&other));
             other.close();
             // The window is active again: its focused box gets the focus back.
             f.window.activateWindow();
             EXPECT_TRUE(QTest::qWaitForWindowActive(&f.window));
         }},
    };
    for (const auto& [way, focus] : ways) {
        SCOPED_TRACE(way);
        Form f;
        f.other->setFocus();
        focus(f);
        ASSERT_TRUE(f.quantity->hasFocus());
        QTest::keyClick(f.quantity, Qt::Key_4);
        EXPECT_EQ(f.quantity->text(), "4");
    }
}

// A click places the caret where it clicks; a masked box keeps its caret at its first position.
TEST(KeyConventions, AClickOrAMaskedBoxKeepsTheTextUnselected)
{
    Form f;
    f.other->setFocus();
    QTest::mouseClick(f.quantity, Qt::LeftButton, {},
                      QPoint(f.quantity->width() - 4, f.quantity->height() / 2));
    EXPECT_FALSE(f.quantity->hasSelectedText());
    QTest::keyClick(f.quantity, Qt::Key_4);
    EXPECT_EQ(f.quantity->text(), "1,004");

    f.date->setFocus();
    EXPECT_FALSE(f.date->hasSelectedText());
    QTest::keyClick(f.date, Qt::Key_0);
    EXPECT_EQ(f.date->text(), "01/02/2026");
}

// Enter on a focused button presses it once, in a plain window as in a dialog (where the button is
// also the dialog's default); Enter in a box does not press the window's button.
TEST(KeyConventions, EnterPressesTheFocusedButtonOnce)
{
    Form f;
    QSignalSpy clicked(f.button, &QPushButton::clicked);
    f.button->setFocus();
    QTest::keyClick(f.button, Qt::Key_Return);
    QTest::keyClick(f.button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicked.size(), 2);
    f.quantity->setFocus();
    QTest::keyClick(f.quantity, Qt::Key_Return);
    EXPECT_EQ(clicked.size(), 2);
    f.button->setEnabled(false);
    QTest::keyClick(f.button, Qt::Key_Return);
    EXPECT_EQ(clicked.size(), 2);

    f.window.hide();
    QDialog dialog;
    auto* ok = new QPushButton("&OK", &dialog);
    auto* tool = new QToolButton(&dialog);
    tool->setFocusPolicy(Qt::StrongFocus);
    new QHBoxLayout(&dialog);
    dialog.layout()->addWidget(ok);
    dialog.layout()->addWidget(tool);
    ok->setDefault(true);
    QSignalSpy okClicked(ok, &QPushButton::clicked);
    QSignalSpy toolClicked(tool, &QToolButton::clicked);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    tool->setFocus();
    ASSERT_TRUE(tool->hasFocus());
    QTest::keyClick(tool, Qt::Key_Return);
    EXPECT_EQ(toolClicked.size(), 1);
    EXPECT_EQ(okClicked.size(), 0) << "the focused button, not the default one";
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(okClicked.size(), 1);
}

// A picker beside a code box: F5 in the box presses it, Tab reaches it and the button after it,
// Enter moving from field to field passes them by.
TEST(KeyConventions, APickerAnswersF5AndTabButNotTheEnterChain)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* code = new QLineEdit;
    auto* next = new QLineEdit;
    auto* picker = new QPushButton("...");
    auto* info = new QPushButton("Info");
    for (QWidget* w : {static_cast<QWidget*>(code), static_cast<QWidget*>(next),
                       static_cast<QWidget*>(picker), static_cast<QWidget*>(info)})
        layout->addWidget(w);
    picker->setFocusPolicy(Qt::NoFocus);
    AttachPickerButton(code, picker, info);
    InstallEnterMovesFocus(&window);
    QSignalSpy picked(picker, &QPushButton::clicked);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    code->setFocus();
    QTest::keyClick(code, Qt::Key_F5);
    EXPECT_EQ(picked.size(), 1);
    QTest::keyClick(code, Qt::Key_Tab);
    EXPECT_TRUE(picker->hasFocus());
    QTest::keyClick(picker, Qt::Key_Tab);
    EXPECT_TRUE(info->hasFocus());
    QTest::keyClick(info, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());

    code->setFocus();
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(picked.size(), 1);

    picker->setEnabled(false);
    QTest::keyClick(code, Qt::Key_F5);
    EXPECT_EQ(picked.size(), 1);
}

} // namespace
