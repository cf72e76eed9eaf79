/*
 * Tests the release-notes window against the fixture's notes database. The first test shows the
 * unread notes and checks that only the notes the window displayed get marked as read, while the
 * full history shows without changing any read mark. The second test walks the window's text
 * document block by block and checks the font, colour and indent of each kind of line.
 */
#include "sync/ui/TfrmVersoes.h"

#include "common/QtPrinters.h"
#include "store/Database.h"
#include "support/ReleaseNotesFixture.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using ReleaseNotesWindow = testsupport::ReleaseNotesFixture;

TEST_F(ReleaseNotesWindow, WindowMarksOnlyTheNotesItShowed)
{
    // Adds 55 notes; after the window is shown, 5 stay unread, so 50 of them were marked.
    addNotes(55, "N");
    bool seen = false;
    QString shownText;
    // The callback acts on the window once it is shown: it keeps its text, checks that focus is on
    // no other widget, and closes it with Escape.
    testsupport::WhenShown<TfrmVersoes>([&](TfrmVersoes* window) {
        seen = true;
        shownText = window->Text()->toPlainText();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == nullptr || focused == window) << focused->objectName().toStdString();
        QTest::keyClick(window->Text(), Qt::Key_Escape);
    });
    EXPECT_TRUE(ShowReleaseNotes(db, ReleaseNotesFilter::Unread, QRect(), nullptr));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(
        shownText.startsWith(QStringLiteral("10/03/2026\nVersão: 1.01.030\nCorreção\nNota 55\nNota 54")))
        << shownText.left(80).toStdString();
    EXPECT_EQ(unread(), 5); // the five oldest were not shown

    // Nothing unread beyond those five; the full history still shows and changes nothing read.
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    // With every note marked, the unread filter finds nothing and shows no window, so it returns
    // false.
    EXPECT_FALSE(ShowReleaseNotes(db, ReleaseNotesFilter::Unread, QRect(), nullptr));
    testsupport::WhenShown<TfrmVersoes>([](TfrmVersoes* window) { window->close(); });
    // The full history shows even with nothing unread, and it leaves the unread count at 0.
    EXPECT_TRUE(ShowReleaseNotes(db, ReleaseNotesFilter::All, QRect(), nullptr));
    EXPECT_EQ(unread(), 0);
}

TEST_F(ReleaseNotesWindow, TextFormatsFollowTheKindOfLine)
{
    addNotes(1, "N");
    TfrmVersoes window(db, ReadReleaseNotes(db, ReleaseNotesFilter::Unread));
    window.show();
    QTextBlock block = window.Text()->document()->firstBlock();
    struct Expected
    {
        const char* text;
        bool bold;
        int pointSize;
        QColor color;
        int indent;
    };
    // The date and version lines are bold 11 pt black with no indent, the kind heading is 10 pt
    // navy (0, 0, 128) indented 5, and the note text is 10 pt indented 25.
    const Expected lines[] = {
        {"10/03/2026", true, 11, Qt::black, 0},
        {"Versão: 1.01.030", true, 11, Qt::black, 0},
        {"Correção", true, 10, QColor(0, 0, 128), 5},
        {"Nota 1", false, 10, Qt::black, 25},
    };
    for (const Expected& line : lines) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text(), QString::fromUtf8(line.text));
        // Only the format of each block's first fragment is compared.
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.fontWeight() == QFont::Bold, line.bold) << line.text;
        EXPECT_EQ(format.fontPointSize(), line.pointSize) << line.text;
        EXPECT_EQ(format.foreground().color(), line.color) << line.text;
        EXPECT_EQ(block.blockFormat().textIndent(), line.indent) << line.text;
        block = block.next();
    }
    // The window must open with the cursor at the start of the text.
    EXPECT_EQ(window.Text()->textCursor().position(), 0);
    window.close();
}

} // namespace
