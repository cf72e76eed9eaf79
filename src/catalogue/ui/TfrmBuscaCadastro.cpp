/*
 * Runs a popup lookup over one table. A four-line SELECT feeds a two-column grid, and each search
 * replaces only its WHERE line. Typing in the search box rebuilds that filter and reruns the
 * query, while arrow and page keys typed there move the grid's current row. Enter or a
 * double-click builds a choice from the current row's key and hands it to the Picker base through
 * choose. The first show lists the whole table, ordered by the display expression.
 */
#include "TfrmBuscaCadastro.h"

#include "common/SqlText.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "store/CustomerQueries.h"
#include "store/Database.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcPicker, "rep.catalogue.picker")

namespace {

const char* const kProductTable = "TB_PRODUTO";
const char* const kCustomerTable = "TB_CLIENTE";

// The typed text as a pattern that finds it literally inside a code.
QString literalContains(const QString& text)
{
    // The backslash is escaped first, so the backslashes added before '%' and '_' are not doubled.
    // For "A_1" the pattern becomes '%A\_1%' with ESCAPE '\', which matches only a literal
    // underscore.
    QString escaped = text;
    escaped.replace('\\', QStringLiteral("\\\\"))
        .replace('%', QStringLiteral("\\%"))
        .replace('_', QStringLiteral("\\_"));
    return QuoteSql('%' + escaped + '%') + QStringLiteral(" ESCAPE '\\'");
}

} // namespace

QString TfrmBuscaCadastro::CustomerDisplay()
{
    // COALESCE keeps a customer with neither CNPJ nor CPF in the list, shown with empty
    // parentheses. Without it, the concatenation would turn NULL and the IS NOT NULL line would
    // drop the row.
    return QStringLiteral("ESTADO || '- '||RAZAO|| ' ('||COALESCE(CNPJ,COALESCE(CPF,''))||')'");
}

QString TfrmBuscaCadastro::ProductDisplay()
{
    return QStringLiteral("TB_PRODUTO.DESCRICAO || ' ' || TB_PRODUTO.APLICACAO");
}

QString TfrmBuscaCadastro::CarrierDisplay()
{
    return QStringLiteral("RAZAO");
}

TfrmBuscaCadastro::TfrmBuscaCadastro(store::Database& db, const QString& campos, const QString& campoNome,
                                     const QString& tabela, QWidget* anchor)
    : Picker(anchor, Qt::Popup), m_db(db), m_campos(campos), m_campoNome(campoNome), m_tabela(tabela)
{
    setObjectName(QStringLiteral("TfrmBuscaCadastro"));
    auto* label = new QLabel(QStringLiteral("Pesquisar:"), this);
    edPesquisa = new QLineEdit(this);
    edPesquisa->setObjectName(QStringLiteral("edPesquisa"));
    edPesquisa->setMaxLength(30);
    label->setBuddy(edPesquisa);
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    btFechar->setAutoDefault(false);

    dbgBusca = new QTableView(this);
    dbgBusca->setObjectName(QStringLiteral("dbgBusca"));
    dbgBusca->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgBusca->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgBusca->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgBusca->setAlternatingRowColors(true);
    dbgBusca->verticalHeader()->hide();
    dbgBusca->verticalHeader()->setDefaultSectionSize(20);
    dbgBusca->setTabKeyNavigation(false);
    // "Nome" shows its value as text whatever type the engine reports.
    m_model = new QueryTableModel(
        {{.title = QStringLiteral("Codigo"), .name = QStringLiteral("Codigo")},
         {.title = QStringLiteral("Nome"),
          .name = QStringLiteral("Nome"),
          .format = [](const QVariant& v) { return v.isValid() ? v.toString() : QString(); }}},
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
    // The popup is at least 560 pixels wide, or as wide as a wider anchor, and it sits just below
    // the anchor's bottom-left corner.
    resize(std::max(anchor ? anchor->width() : 0, 560), 300);
    if (anchor)
        PlaceWindow(this, anchor->mapToGlobal(QPoint(0, anchor->height())));

    edPesquisa->installEventFilter(this);
    // textEdited fires only for the user's edits and not for setText, so upper-casing the text
    // here does not call this handler again. The cursor is saved because setText moves it to the
    // end.
    connect(edPesquisa, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Typed in upper case, as the search box shows it.
        const int cursor = edPesquisa->cursorPosition();
        edPesquisa->setText(text.toUpper());
        edPesquisa->setCursorPosition(cursor);
        searchChanged(edPesquisa->text());
    });
    connect(dbgBusca, &QTableView::doubleClicked, this, [this] { chooseCurrent(); });
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);

    // m_lines[2] is the only line that searches replace. The first WHERE keeps every row that has
    // a display value.
    m_lines = {QStringLiteral("SELECT %1 as Codigo,%2 as Nome").arg(m_campos, m_campoNome),
               QStringLiteral("FROM %1").arg(m_tabela),
               QStringLiteral("WHERE (%1 IS NOT NULL)").arg(m_campoNome),
               QStringLiteral("ORDER BY %1").arg(m_campoNome)};
}

int TfrmBuscaCadastro::RowCount() const
{
    return m_model->rowCount();
}

void TfrmBuscaCadastro::showEvent(QShowEvent* event)
{
    Picker::showEvent(event);
    // Only a show with no rows and no search runs the default query. A later show keeps the list
    // as it is.
    if (m_model->rowCount() == 0 && edPesquisa->text().isEmpty())
        runQuery();
    edPesquisa->setFocus();
}

void TfrmBuscaCadastro::runQuery()
{
    // The code column's width is saved here and put back after the rows are replaced. The name
    // column is then refitted to the space left.
    const int codeWidth = dbgBusca->columnWidth(0);
    try {
        // Customers are the table searched with AccentBlindWordsFilter, and accent folding is set
        // on the connection before each of their selects.
        if (m_tabela.compare(QLatin1String(kCustomerTable), Qt::CaseInsensitive) == 0)
            store::UseAccentFolding(m_db);
        const store::Rows rows = m_db.select(m_lines.join('\n'));
        m_model->setRows(rows.columns, rows.rows);
    } catch (const store::DbError& e) {
        qCWarning(lcPicker) << "picker query failed:" << e.what();
        // When the query fails, the list is emptied, the error is logged and shown, and the popup
        // stays open.
        m_model->setRows({}, {});
        ShowMessage(MessageKind::Error, QStringLiteral("Erro na pesquisa: ") + e.message(), DialogButton::Ok,
                    this);
    }
    dbgBusca->setColumnWidth(0, codeWidth);
    fitNameColumn();
    // Selecting the first row lets Enter choose it without moving the selection.
    if (m_model->rowCount() > 0)
        dbgBusca->setCurrentIndex(m_model->index(0, 0));
}

void TfrmBuscaCadastro::searchChanged(const QString& text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        edPesquisa->clear(); // the list stays as it is
        return;
    }
    // Customers are found by words typed with or without accents.
    const bool customers = m_tabela.compare(QLatin1String(kCustomerTable), Qt::CaseInsensitive) == 0;
    QString where = QStringLiteral("WHERE ") + (customers ? store::AccentBlindWordsFilter(m_campoNome, typed)
                                                          : BuildWordsFilter(m_campoNome, typed));
    // Tables other than TB_PRODUTO also match rows whose CODIGO contains the typed text. Typing
    // "12" on customers adds OR (CODIGO LIKE '%12%' ESCAPE '\').
    if (m_tabela.compare(QLatin1String(kProductTable), Qt::CaseInsensitive) != 0)
        where += QStringLiteral(" OR (CODIGO LIKE ") + literalContains(typed) + ')';
    m_lines[2] = where;
    runQuery();
}

void TfrmBuscaCadastro::chooseCurrent()
{
    const QModelIndex current = dbgBusca->currentIndex();
    if (m_model->rowCount() == 0 || !current.isValid())
        return;
    const QVariant key = m_model->rawValue(current.row(), 0);
    LookupChoice choice;
    choice.LookupText = key.toString().trimmed();
    if (m_tabela.compare(QLatin1String(kProductTable), Qt::CaseInsensitive) != 0)
        choice.LookupCode = key.toDouble();
    choose(choice);
}

void TfrmBuscaCadastro::moveSelection(int rows)
{
    const int count = m_model->rowCount();
    if (count == 0)
        return;
    // With no current row the starting row is -1, so Down lands on row 0. PageUp from row 5 stops
    // at 0, and PageDown stops at the last row.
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
        // Handled keys are consumed so the search box does not also act on them, and the focus
        // stays in the box.
        if (steps != 0) {
            moveSelection(steps);
            return true;
        }
    }
    return Picker::eventFilter(watched, event);
}

void TfrmBuscaCadastro::keyPressEvent(QKeyEvent* event)
{
    // Return and the keypad's Enter both choose the current row. chooseCurrent does nothing when
    // the list is empty.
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
    // The name column takes the grid's width minus the code column and 35 more pixels, never less
    // than 60. For example, a 560-pixel grid with an 80-pixel code column gives 445.
    dbgBusca->setColumnWidth(1, std::max(60, dbgBusca->width() - dbgBusca->columnWidth(0) - 35));
}
