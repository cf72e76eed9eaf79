/*
 * Shows release notes as formatted text in a read-only editor and marks them as read on the
 * window's first show. The constructor keeps the given rows and writes them once.
 * LayoutReleaseNotes turns the rows into blocks, and styleOf gives each block kind its weight,
 * size, colour and indent. ShowReleaseNotes reads the rows for a filter and builds and runs the
 * window only when there are any. A database error there, or when marking the notes as read, is
 * logged rather than thrown.
 */
#include "sync/ui/TfrmVersoes.h"

#include "store/Database.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcReleaseNotes, "rep.sync.notes")

namespace {

// The literal holds accented letters and is turned into a QString with fromUtf8.
const char* const kHeading = "H I S T Ó R I C O   D E   A T U A L I Z A Ç Õ E S";

struct BlockStyle
{
    bool bold;
    int pointSize;
    QColor color;
    int indent;
};

// Date and Version blocks are bold 11 pt black with no indent, and Title blocks are bold 10 pt
// navy indented by 5. Text, Gap and any value not listed fall through to plain 10 pt black
// indented by 25.
BlockStyle styleOf(ReleaseNoteBlock::Kind kind)
{
    using Kind = ReleaseNoteBlock::Kind;
    switch (kind) {
    case Kind::Date:
    case Kind::Version:
        return {true, 11, Qt::black, 0};
    case Kind::Title:
        return {true, 10, QColor(0, 0, 128), 5};
    case Kind::Text:
    case Kind::Gap:
        break;
    }
    return {false, 10, Qt::black, 25};
}

} // namespace

TfrmVersoes::TfrmVersoes(store::Database& db, QList<ReleaseNoteRow> notes, QWidget* parent)
    : QDialog(parent), m_db(db), m_notes(std::move(notes))
{
    setObjectName("TfrmVersoes");
    setWindowTitle(QStringLiteral("Histórico de atualizações"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    auto* heading = new QLabel(QString::fromUtf8(kHeading), this);
    heading->setObjectName("lbTitulo");
    heading->setAlignment(Qt::AlignCenter);
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    headingFont.setPointSize(12);
    heading->setFont(headingFont);

    m_text = new QTextEdit(this);
    m_text->setObjectName("reHistorico");
    m_text->setReadOnly(true);

    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName("btFechar");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_text, 1);
    layout->addLayout(buttons);
    resize(640, 480);
    writeNotes();
}

void TfrmVersoes::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The guard keeps the notes from being marked as read again when the window is shown a second
    // time.
    if (m_shown)
        return;
    m_shown = true;
    m_text->moveCursor(QTextCursor::Start);
    try {
        MarkReleaseNotesRead(m_db, m_notes);
    } catch (const store::DbError& e) {
        qCWarning(lcReleaseNotes) << "release notes not marked as read:" << e.what();
    }
    // No control has the focus: the window itself takes it (Escape still closes).
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void TfrmVersoes::writeNotes()
{
    m_text->clear();
    QTextCursor cursor(m_text->document());
    bool first = true;
    for (const ReleaseNoteBlock& block : LayoutReleaseNotes(m_notes)) {
        const BlockStyle style = styleOf(block.kind);
        QTextBlockFormat paragraph;
        paragraph.setTextIndent(style.indent);
        QTextCharFormat characters;
        characters.setFontWeight(style.bold ? QFont::Bold : QFont::Normal);
        characters.setFontPointSize(style.pointSize);
        characters.setForeground(style.color);
        // A new document already has one empty block; formatting it instead of inserting another
        // avoids a blank first paragraph.
        if (first)
            cursor.setBlockFormat(paragraph);
        else
            cursor.insertBlock(paragraph);
        // The character format is set before the text is inserted, so the inserted text takes it.
        cursor.setCharFormat(characters);
        cursor.insertText(block.text);
        first = false;
    }
    m_text->moveCursor(QTextCursor::Start);
}

bool ShowReleaseNotes(store::Database& db, ReleaseNotesFilter filter, const QRect& area, QWidget* parent)
{
    QList<ReleaseNoteRow> notes;
    try {
        notes = ReadReleaseNotes(db, filter);
    } catch (const store::DbError& e) {
        qCWarning(lcReleaseNotes) << "release notes not read:" << e.what();
        return false;
    }
    // An empty result and a read error both return false without creating a window.
    if (notes.isEmpty())
        return false;
    auto* window = new TfrmVersoes(db, std::move(notes), parent);
    // An invalid rectangle leaves the window where the dialog places it by default.
    if (area.isValid())
        window->setGeometry(area);
    window->exec();
    return true;
}
