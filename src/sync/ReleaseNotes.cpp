/*
 * Reads the newest 50 notes from TB_VERSOES, only unread ones or all of them, lays them out as
 * paragraphs, and marks the shown ones read. The layout compares each note only with the notes
 * before it, so its grouping follows the ID order the query returns.
 */
#include "sync/ReleaseNotes.h"

#include "store/Database.h"

namespace {

const char* const kUnreadQuery =
    "SELECT ID, VERSAO, DATA, TITULO, HISTORICO FROM TB_VERSOES WHERE (LIDA = 'N') "
    "ORDER BY ID DESC LIMIT 50";
const char* const kAllQuery =
    "SELECT ID, VERSAO, DATA, TITULO, HISTORICO FROM TB_VERSOES WHERE (ID IS NOT NULL) "
    "ORDER BY ID DESC LIMIT 50";

} // namespace

QList<ReleaseNoteRow> ReadReleaseNotes(store::Database& db, ReleaseNotesFilter filter)
{
    const store::Rows rows =
        db.select(QString::fromLatin1(filter == ReleaseNotesFilter::Unread ? kUnreadQuery : kAllQuery));
    QList<ReleaseNoteRow> notes;
    for (int i = 0; i < rows.size(); ++i)
        notes.append({qint64(rows.number(i, "ID")), rows.text(i, "VERSAO"), rows.text(i, "DATA"),
                      rows.text(i, "TITULO"), rows.text(i, "HISTORICO")});
    return notes;
}

QList<ReleaseNoteBlock> LayoutReleaseNotes(const QList<ReleaseNoteRow>& notes)
{
    using Kind = ReleaseNoteBlock::Kind;
    QList<ReleaseNoteBlock> blocks;
    const ReleaseNoteRow* previous = nullptr;
    // Moves only when a title is written. Two notes with the same date, version and title give one
    // title line and two text lines. A third note with another version gets a version line and its
    // title again.
    const ReleaseNoteRow* lastTitled = nullptr;
    for (const ReleaseNoteRow& note : notes) {
        if (!previous || note.date != previous->date) {
            if (previous)
                blocks << ReleaseNoteBlock{Kind::Gap, {}} << ReleaseNoteBlock{Kind::Gap, {}};
            blocks << ReleaseNoteBlock{Kind::Date, note.date};
        }
        if (!previous || note.version != previous->version)
            blocks << ReleaseNoteBlock{Kind::Version, QStringLiteral("Versão: ") + note.version};
        if (!lastTitled || note.title != lastTitled->title || note.version != lastTitled->version ||
            note.date != lastTitled->date) {
            blocks << ReleaseNoteBlock{Kind::Title, note.title};
            lastTitled = &note;
        }
        blocks << ReleaseNoteBlock{Kind::Text, note.text};
        previous = &note;
    }
    return blocks;
}

int MarkReleaseNotesRead(store::Database& db, const QList<ReleaseNoteRow>& notes)
{
    // An empty list returns 0 before a transaction is opened or a statement prepared.
    if (notes.isEmpty())
        return 0;
    store::Transaction transaction(db);
    store::Statement update =
        db.prepare("UPDATE TB_VERSOES SET LIDA = 'S' WHERE (LIDA = 'N') AND (ID = :ID)");
    int changed = 0;
    for (const ReleaseNoteRow& note : notes) {
        update.bind(":ID", note.id);
        update.execute();
        // Counts only rows whose LIDA was still 'N', so a note that is already read, or an ID
        // repeated in the list, adds 0. For notes 7, 7 and 9, with 9 already read, the result is
        // 1.
        changed += db.changes();
    }
    transaction.commit();
    return changed;
}
