/*
 * Shows, in a modal dialog, the components of a kit whose rows were already loaded: a grid of
 * code, reference, quantity, description and unit, a count of rows and a "&Voltar" button. Mostra
 * is the way in. It does nothing for a blank kit code, loads the rows with
 * catalogue::LoadKitComponents, and shows an information box instead of the dialog when no rows
 * come back. Double click, Return, Enter, Esc and "&Voltar" all end the dialog through accept.
 */
#include "TfrmComponentesKits.h"

#include "catalogue/ProductSearch.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmComponentesKits::TfrmComponentesKits(const store::Rows& components, QWidget* parent) : QDialog(parent)
{
    setObjectName("frmComponentesKits");
    setWindowTitle("C O M P O N E N T E S   D O  K I T");
    resize(620, 300);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    // Each .name picks the column of the loaded rows that fills that grid column. Qtde is shown
    // with two decimals and right-aligned.
    m_model = new QueryTableModel({{.title = "Código Componente", .name = "CODIGO_COMPONENTE"},
                                   {.title = "Referência", .name = "ORIGINAL"},
                                   {.title = "Qtde",
                                    .name = "QTDE",
                                    .format = DecimalText(2),
                                    .alignment = Qt::AlignRight | Qt::AlignVCenter},
                                   {.title = "Descrição", .name = "DESCRICAO_RESUMIDA"},
                                   {.title = "Unid", .name = "UNIDADE"}},
                                  this);
    m_model->setRows(components.columns, components.rows);
    auto* grid = new QTableView(this);
    grid->setObjectName("dbgComponentes");
    grid->setModel(m_model);
    SetUpResultGrid(grid, {.rowHeight = 0});
    grid->horizontalHeader()->setStretchLastSection(true);
    // Columns 0 and 3 are "Código Componente" and "Descrição". The last one, "Unid", stretches to
    // fill the rest of the row.
    grid->setColumnWidth(0, 130);
    grid->setColumnWidth(3, 240);
    connect(grid, &QTableView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(grid, 1);
    auto* bottom = new QHBoxLayout;
    // The count is read from the model after setRows, so it matches the number of rows the grid
    // shows.
    auto* countLabel = new QLabel(QString::number(m_model->rowCount()) + " " + "Componentes", this);
    countLabel->setObjectName("lbQuantidade");
    bottom->addWidget(countLabel);
    bottom->addStretch();
    auto* back = new QPushButton("&Voltar", this);
    back->setObjectName("btVoltar");
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addWidget(back);
    layout->addLayout(bottom);
    grid->setFocus();
}

int TfrmComponentesKits::count() const
{
    return m_model->rowCount();
}

void TfrmComponentesKits::keyPressEvent(QKeyEvent* event)
{
    // Esc accepts here instead of rejecting, like Return and Enter. Every other key goes to
    // QDialog's usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmComponentesKits::Mostra(store::Database& db, const QString& kit, QWidget* parent)
{
    // A code that is empty or only spaces returns at once, with no query and no message.
    if (kit.trimmed().isEmpty())
        return;
    const store::Rows components = catalogue::LoadKitComponents(db, kit);
    if (components.isEmpty()) {
        ShowMessage(MessageKind::Information, "Nenhum componente encontrato", DialogButton::Ok, parent);
        return;
    }
    // The dialog lives on the stack, and exec blocks until it closes. Its result is not used.
    TfrmComponentesKits window(components, parent);
    window.exec();
}
