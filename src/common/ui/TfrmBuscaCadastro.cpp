/*
 * Runs a popup list over one record source and turns the user's pick into a LookupChoice. Each
 * edit of the search box is upper-cased and sent to the source's find, and the rows it returns go
 * into a two-column model shown by the grid. Arrow and page keys typed in the box move the grid's
 * selection instead of the text cursor. Enter or a double-click hands the current row's code to
 * choose(), and Escape or Fechar reject. The first show with nothing typed fills the list from an
 * empty query, and the name column is refitted after every query and resize.
 */
#include "common/ui/TfrmBuscaCadastro.h"

#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmBuscaCadastro::TfrmBuscaCadastro(RecordLookup source, QWidget* anchor)
    : Picker(anchor, Qt::Popup), m_source(std::move(source))
{
    setObjectName(QStringLiteral("TfrmBuscaCadastro"));
    auto* label = new QLabel(QStringLiteral("Pesquisar:"), this);
    edPesquisa = new QLineEdit(this);
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    edPesquisa->setMaxLength(30);
    label->setBuddy(edPesquisa);
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    // Without auto-default, Return pressed on the focused button is not taken as a click, so
    // keyPressEvent can choose the current row.
    btFechar->setAutoDefault(false);

    dbgBusca = new QTableView(this);
    dbgBusca->setObjectName(QStringLiteral("dbgBusca"));
    SetUpResultGrid(
        dbgBusca, {.rowHeight = 20, .singleSelection = true, .alternatingRows = true, .tabLeavesGrid = true});
    // The code column shows the row's code as it comes, and the name column wraps the name text in
    // a QVariant.
    m_model = new RowTableModel<LookupRow>({{.title = QStringLiteral("Codigo"),
                                             .name = QStringLiteral("Codigo"),
                                             .field = [](const LookupRow& r) { return r.code; }},
                                            {.title = QStringLiteral("Nome"),
                                             .name = QStringLiteral("Nome"),
                                             .field = [](const LookupRow& r) -> QVariant { return r.name; }}},
                                           this);
    dbgBusca->setModel(m_model);
    dbgBusca->setColumnWidth(0, 80);

    auto* top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(edPesquisa, 1);
    top->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addWidget(dbgBusca, 1);
    // The popup is at least 560 pixels wide and widens to the anchor's width: an anchor 700 wide
    // gives 700x300, one 300 wide gives 560x300.
    resize(std::max(anchor ? anchor->width() : 0, 560), 300);
    if (anchor)
        PlaceWindow(this, anchor->mapToGlobal(QPoint(0, anchor->height())));

    // Routes the box's key presses through eventFilter so navigation keys reach the grid while the
    // focus stays in the box.
    edPesquisa->installEventFilter(this);
    // textEdited fires only for the user's edits, not for setText, so upper-casing here does not
    // set off the handler again.
    connect(edPesquisa, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typed in upper case, as the search box shows it.
        const int cursor = edPesquisa->cursorPosition();
        edPesquisa->setText(text.toUpper());
        edPesquisa->setCursorPosition(cursor);
        searchChanged(edPesquisa->text());
    });
    connect(dbgBusca, &QTableView::doubleClicked, this, [this] { chooseCurrent(); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmBuscaCadastro::RowCount() const
{
    return m_model->rowCount();
}

// Only an empty list with an empty box triggers the initial query, so showing the popup again
// keeps the rows of an earlier search.
void TfrmBuscaCadastro::showEvent(QShowEvent* event)
{
    Picker::showEvent(event);
    if (m_model->rowCount() == 0 && edPesquisa->text().isEmpty())
        runQuery(QString());
    edPesquisa->setFocus();
}

// A source without find gives an empty list. The rows are replaced before any error message, and
// the code column is reset to its earlier width. The first row becomes current so Enter has
// something to choose.
void TfrmBuscaCadastro::runQuery(const QString& typed)
{
    const int codeWidth = dbgBusca->columnWidth(0);
    LookupRows found = m_source.find ? m_source.find(typed) : LookupRows{};
    m_model->setRows({found.rows.begin(), found.rows.end()});
    if (!found.error.isEmpty())
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na pesquisa: ") + found.error, DialogButton::Ok,
                    this);
    dbgBusca->setColumnWidth(0, codeWidth);
    fitNameColumn();
    if (m_model->rowCount() > 0)
        dbgBusca->setCurrentIndex(m_model->index(0, 0));
}

void TfrmBuscaCadastro::searchChanged(const QString& text)
{
    const QString typed = text.trimmed();
    // Text of only spaces clears the box and leaves the last results on screen; no query is run
    // for it.
    if (typed.isEmpty()) {
        edPesquisa->clear(); // the list stays as it is
        return;
    }
    runQuery(typed);
}

// Does nothing without rows or a current index. The key " 42 " gives LookupText "42" and, only for
// numeric sources, LookupCode 42.0; otherwise LookupCode keeps its default.
void TfrmBuscaCadastro::chooseCurrent()
{
    const QModelIndex current = dbgBusca->currentIndex();
    if (m_model->rowCount() == 0 || !current.isValid())
        return;
    const QVariant key = m_model->row(current.row()).code;
    LookupChoice choice;
    choice.LookupText = key.toString().trimmed();
    if (m_source.numericCodes)
        choice.LookupCode = key.toDouble();
    choose(choice);
}

void TfrmBuscaCadastro::moveSelection(int rows)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // Clamped into the list: row 5 with PageUp (-20) goes to 0, and row 8 of 10 with PageDown goes
    // to 9. With no current row, row() is -1, so Down selects row 0.
    const int row = std::clamp(dbgBusca->currentIndex().row() + rows, 0, count - 1);
    dbgBusca->setCurrentIndex(m_model->index(row, 0));
}

bool TfrmBuscaCadastro::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edPesquisa && event->type() == QEvent::KeyPress) {
        const int steps = [key = static_cast<QKeyEvent*>(event)->key()] {
            switch (key) {
            case Qt::Key_PageUp:
                return -20;
            case Qt::Key_PageDown:
                return 20;
            case Qt::Key_Up:
                return -1;
            case Qt::Key_Down:
                return 1;
            default:
                return 0;
            }
        }();
        if (steps != 0) {
            moveSelection(steps);
            // Returning true keeps the key from the line edit, so Up and Down do not also move its
            // cursor.
            return true;
        }
    }
    return Picker::eventFilter(watched, event);
}

void TfrmBuscaCadastro::keyPressEvent(QKeyEvent* event)
{
    // Both the main Return key and the keypad Enter choose.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        chooseCurrent();
        return;
    }
    Picker::keyPressEvent(event); // Escape closes without a choice
}

void TfrmBuscaCadastro::resizeEvent(QResizeEvent* event)
{
    Picker::resizeEvent(event);
    fitNameColumn();
}

void TfrmBuscaCadastro::fitNameColumn()
{
    // The name column takes the grid width minus the code column and a fixed 35 pixels, never less
    // than 60: a grid 560 wide with codes at 80 gives 445.
    dbgBusca->setColumnWidth(1, std::max(60, dbgBusca->width() - dbgBusca->columnWidth(0) - 35));
}
