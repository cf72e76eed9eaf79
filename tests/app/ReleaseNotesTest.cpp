/*
 * Tests the release-notes path from rows to screen. LayoutReleaseNotes turns note rows into date,
 * version, title, text and gap blocks. ReadReleaseNotes selects rows from TB_VERSOES by filter.
 * ShowReleaseNotes opens TfrmVersoes and marks as read only what it showed. The window gives each
 * kind of line its own text format. The ReleaseNotesDatabase fixture creates a schema in a
 * temporary directory and empties TB_VERSOES, so each test sees only the rows it adds.
 */
#include "sync/ReleaseNotes.h"

#include "WindowHelpers.h"
#include "common/QtPrinters.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "sync/ui/TfrmVersoes.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using Kind = ReleaseNoteBlock::Kind;

// Fields go in the order id, version, date, title, text.
ReleaseNoteRow note(qint64 id, const char* version, const char* date, const char* title, const char* text)
{
    return {id, version, date, title, text};
}

TEST(LayoutReleaseNotes, DatesVersionsAndTitlesAreWrittenOnceEach)
{
    // Three notes share a date and version, and one older note has another of each, so the layout
    // must both group and split.
    const QList<ReleaseNoteRow> notes = {
        note(4, "1.01.030", "10/03/2026", "Correção", "Total do pedido."),
        note(3, "1.01.030", "10/03/2026", "Correção", "Desconto máximo."),
        note(2, "1.01.030", "10/03/2026", "Nova funcionalidade", "Agenda."),
        note(1, "1.01.029", "01/02/2026", "Correção", "Frete."),
    };
    // A date and version pair opens each group, and a title is written only when it changes inside
    // the group. Two gap blocks separate groups, so these four rows give thirteen blocks.
    const QList<ReleaseNoteBlock> expected = {
        {Kind::Date, "10/03/2026"},
        {Kind::Version, "Versão: 1.01.030"},
        {Kind::Title, "Correção"},
        {Kind::Text, "Total do pedido."},
        {Kind::Text, "Desconto máximo."}, // same date, version and title: no second title
        {Kind::Title, "Nova funcionalidade"},
        {Kind::Text, "Agenda."},
        {Kind::Gap, ""},
        {Kind::Gap, ""},
        {Kind::Date, "01/02/2026"},
        {Kind::Version, "Versão: 1.01.029"},
        {Kind::Title, "Correção"}, // same title as before, but another date and version
        {Kind::Text, "Frete."},
    };
    EXPECT_EQ(LayoutReleaseNotes(notes), expected);
    // An empty list yields no blocks at all, not even a gap.
    EXPECT_TRUE(LayoutReleaseNotes({}).isEmpty());
}

class ReleaseNotesDatabase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store::CreateDatabase(dir.filePath("DADOS.FRM"), store::kCurrentSchemaVersion);
        db = store::Database::open(dir.filePath("DADOS.FRM"));
        // The schema as created can hold notes of its own; deleting them keeps counts and MAX(ID)
        // limited to rows added here.
        db.exec("DELETE FROM TB_VERSOES");
    }

    // Inserts notes 'Nota 1' to 'Nota count' in that order, all with one version, date and title,
    // and LIDA set to read ('S' or 'N').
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

// With 3 read and 52 unread notes, Unread returns the 50 newest unread by descending id. The first
// is the last one inserted, 'Nota 52', and the last is 49 ids below it. All is capped at 50 as
// well.
TEST_F(ReleaseNotesDatabase, FiltersReadTheNewestFifty)
{
    addNotes(3, "S");
    addNotes(52, "N");
    const QList<ReleaseNoteRow> unreadNotes = ReadReleaseNotes(db, ReleaseNotesFilter::Unread);
    const qint64 newest = db.scalar("SELECT MAX(ID) FROM TB_VERSOES").toLongLong();
    ASSERT_EQ(unreadNotes.size(), 50);
    EXPECT_EQ(unreadNotes.first().id, newest);
    EXPECT_EQ(unreadNotes.last().id, newest - 49);
    EXPECT_EQ(unreadNotes.first().text, "Nota 52");
    EXPECT_EQ(ReadReleaseNotes(db, ReleaseNotesFilter::All).size(), 50);
}

TEST_F(ReleaseNotesDatabase, WindowMarksOnlyTheNotesItShowed)
{
    addNotes(55, "N");
    bool seen = false;
    QString shownText;
    // The callback runs when the window shows; Escape closes it so ShowReleaseNotes can return.
    apptest::WhenShown<TfrmVersoes>([&](TfrmVersoes* window) {
        seen = true;
        shownText = window->Text()->toPlainText();
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == nullptr || focused == window) << focused->objectName().toStdString();
        QTest::keyClick(window->Text(), Qt::Key_Escape);
    });
    // This gives true because there were unread notes to show.
    EXPECT_TRUE(ShowReleaseNotes(db, ReleaseNotesFilter::Unread, QRect(), nullptr));
    EXPECT_TRUE(seen);
    // The newest note comes first, under a single date, version and title header.
    EXPECT_TRUE(
        shownText.startsWith(QStringLiteral("10/03/2026\nVersão: 1.01.030\nCorreção\nNota 55\nNota 54")))
        << shownText.left(80).toStdString();
    // 55 unread minus the 50 shown and marked leaves 5.
    EXPECT_EQ(unread(), 5); // the five oldest were not shown

    // Nothing unread beyond those five; the full history still shows and changes nothing read.
    db.exec("UPDATE TB_VERSOES SET LIDA = 'S'");
    // With nothing unread, no window opens and false is returned, so no WhenShown callback is
    // needed here.
    EXPECT_FALSE(ShowReleaseNotes(db, ReleaseNotesFilter::Unread, QRect(), nullptr));
    apptest::WhenShown<TfrmVersoes>([](TfrmVersoes* window) { window->close(); });
    // All shows a window even when every row is read, and unread() staying at 0 shows that showing
    // marks nothing back as unread.
    EXPECT_TRUE(ShowReleaseNotes(db, ReleaseNotesFilter::All, QRect(), nullptr));
    EXPECT_EQ(unread(), 0);
}

TEST_F(ReleaseNotesDatabase, TextFormatsFollowTheKindOfLine)
{
    addNotes(1, "N");
    // The window is built directly from the rows rather than through ShowReleaseNotes, so its
    // document can be inspected while it is open.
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
    // There is one entry per block in document order: date, version, title, then note text.
    const Expected lines[] = {
        {"10/03/2026", true, 11, Qt::black, 0},
        {"Versão: 1.01.030", true, 11, Qt::black, 0},
        {"Correção", true, 10, QColor(0, 0, 128), 5},
        {"Nota 1", false, 10, Qt::black, 25},
    };
    for (const Expected& line : lines) {
        ASSERT_TRUE(block.isValid());
        EXPECT_EQ(block.text(), QString::fromUtf8(line.text));
        // Only the first fragment is read, so each block is taken to have a single format.
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(format.fontWeight() == QFont::Bold, line.bold) << line.text;
        EXPECT_EQ(format.fontPointSize(), line.pointSize) << line.text;
        EXPECT_EQ(format.foreground().color(), line.color) << line.text;
        EXPECT_EQ(block.blockFormat().textIndent(), line.indent) << line.text;
        block = block.next();
    }
    // The cursor is left at position 0, the top of the document.
    EXPECT_EQ(window.Text()->textCursor().position(), 0);
    window.close();
}

} // namespace
