/*
 * Checks how release notes are laid out as display blocks, and how many stored notes the read
 * returns. The layout test passes four notes, highest id first, and compares the whole block list
 * it expects. The database test fills the notes table through the fixture's addNotes and reads it
 * back through both filters.
 */
#include "sync/ReleaseNotes.h"

#include "common/QtPrinters.h"
#include "store/Database.h"
#include "support/ReleaseNotesFixture.h"

#include <gtest/gtest.h>

namespace {

using Kind = ReleaseNoteBlock::Kind;

// Fields are given in the order id, version, date, title, text, which is the order
// ReleaseNoteRow's brace initialisation takes them.
ReleaseNoteRow note(qint64 id, const char* version, const char* date, const char* title, const char* text)
{
    return {id, version, date, title, text};
}

// A date and version heading is written only when the pair changes, and a title only when it
// differs from the previous note's title within that heading. Two Gap blocks separate one date
// group from the next. Note 1 repeats the title "Correção" but gets it again because its date and
// version are new.
TEST(LayoutReleaseNotes, DatesVersionsAndTitlesAreWrittenOnceEach)
{
    const QList<ReleaseNoteRow> notes = {
        note(4, "1.01.030", "10/03/2026", "Correção", "Total do pedido."),
        note(3, "1.01.030", "10/03/2026", "Correção", "Desconto máximo."),
        note(2, "1.01.030", "10/03/2026", "Nova funcionalidade", "Agenda."),
        note(1, "1.01.029", "01/02/2026", "Correção", "Frete."),
    };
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
    // An empty list gives no blocks at all, not even a heading or a Gap.
    EXPECT_TRUE(LayoutReleaseNotes({}).isEmpty());
}

using ReleaseNotesDatabase = testsupport::ReleaseNotesFixture;

// Adds 3 notes marked "S" and then 52 marked "N", 55 rows in all. The unread read returns the 50
// highest ids, newest first, so the last id is newest - 49. The text "Nota 52" shows that each
// batch numbers its notes from 1. The All filter is also capped at 50 here.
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

} // namespace
