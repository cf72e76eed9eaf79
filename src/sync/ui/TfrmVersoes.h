#pragma once

#include "sync/ReleaseNotes.h"

#include <QDialog>

class QTextEdit;
namespace store {
class Database;
}

// The release notes as formatted text under the heading of the window; the notes are marked as
// read when the window is first shown.
class TfrmVersoes : public QDialog
{
    Q_OBJECT

public:
    TfrmVersoes(store::Database& db, QList<ReleaseNoteRow> notes, QWidget* parent = nullptr);

    QTextEdit* Text() const { return m_text; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void writeNotes();

    store::Database& m_db;
    QList<ReleaseNoteRow> m_notes;
    QTextEdit* m_text = nullptr;
    bool m_shown = false;
};

// Reads the notes of the filter and, when there are any, shows them modally over area (global
// coordinates; an empty rectangle centres the window on parent). False when there was nothing to show.
bool ShowReleaseNotes(store::Database& db, ReleaseNotesFilter filter, const QRect& area, QWidget* parent);
