#include "sync/ui/TfrmVersoes.h"

#include "common/QtPrinters.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "support/WindowHelpers.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class ReleaseNotesWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
        db = store::Database::open(dir.filePath("DADOS.FRM"));
        db.exec("DELETE FROM TB_VERSOES");
    }

    void addNotes(int count, const char* read)
    {
        for (int i = 1; i <= count; ++i)
            db.run("INSERT INTO TB_VERSOES (VERSAO, DATA, TITULO, HISTORICO, LIDA) VALUES ('1.01.030', "
                   "'10/03/2026', "
                   "'Correção', :H, :L)",
                   {{":H", QStringLiteral("Nota %1").arg(i)}, {":L", read}});
    }

    int unread() { return db.scalar("SELECT COUNT(*) FROM TB_VERSOES WHERE LIDA = 'N'").toInt(); }

    QTemporaryDir dir;
    store::Database db;
};

TEST_F(ReleaseNotesWindow, WindowMarksOnlyTheNotesItShowed)
{
    addNotes(55, "N");
    bool seen = false;
    QString shownText;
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
    EXPECT_FALSE(ShowReleaseNotes(db, ReleaseNotesFilter::Unread, QRect(), nullptr));
    testsupport::WhenShown<TfrmVersoes>([](TfrmVersoes* window) { window->close(); });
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
    const Expected lines[] = {
        {"10/03/2026", true, 11, Qt::black, 0},
        {"Versão: 1.01.030", true, 11, Qt::black, 0},
        {"Correção", true, 10, QColor(0, 0, 128), 5},
        {"Nota 1", false, 10, Qt::black, 25},
    };
    for (const Expected& line : lines) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text(), QString::fromUtf8(line.text));
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.fontWeight() == QFont::Bold, line.bold) << line.text;
        EXPECT_EQ(format.fontPointSize(), line.pointSize) << line.text;
        EXPECT_EQ(format.foreground().color(), line.color) << line.text;
        EXPECT_EQ(block.blockFormat().textIndent(), line.indent) << line.text;
        block = block.next();
    }
    EXPECT_EQ(window.Text()->textCursor().position(), 0);
    window.close();
}

} // namespace
