#pragma once

#include <QList>
#include <QString>

namespace store {
class Database;
}

// One row of TB_VERSOES.
struct ReleaseNoteRow
{
    qint64 id = 0;
    QString version;
    QString date;
    QString title;
    QString text;
};

enum class ReleaseNotesFilter
{
    Unread, // LIDA = 'N': what the main window shows at start
    All,    // read notes too ("&Histórico")
};

// The newest 50 notes of the filter, newest first.
QList<ReleaseNoteRow> ReadReleaseNotes(store::Database& db, ReleaseNotesFilter filter);

// One paragraph of the release-notes text, in the order written.
struct ReleaseNoteBlock
{
    enum class Kind
    {
        Gap,     // an empty line (two of them separate dates)
        Date,    // bold, 11 pt, black
        Version, // "Versão: " + version, bold, 11 pt, black
        Title,   // bold, 10 pt, navy, indent 5
        Text,    // regular, 10 pt, black, indent 25
    };
    Kind kind;
    QString text;

    bool operator==(const ReleaseNoteBlock&) const = default;
};

// Lays the notes out: a date line when the date changes (two empty lines before every date but
// the first), a version line when the version changes, the title unless the same title, version
// and date were just written, and the note's text.
QList<ReleaseNoteBlock> LayoutReleaseNotes(const QList<ReleaseNoteRow>& notes);

// Marks the given notes as read (only those still unread), in one transaction. Returns the
// number of notes changed.
int MarkReleaseNotesRead(store::Database& db, const QList<ReleaseNoteRow>& notes);
