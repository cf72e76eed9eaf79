/*
 * Base dialog for choosing a product: a bold caption repeating the title, a single-selection table
 * whose model the subclass sets through grid(), and two buttons. Every way of closing it (Enter,
 * Return, Escape, a double click, either button) calls accept, so the caller reads the table's
 * current row as the result.
 */
#include "ProductChoiceDialog.h"

#include "common/ui/SearchLayout.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ProductChoiceDialog::ProductChoiceDialog(const QString& title, const QString& objectName,
                                         const QString& gridName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* caption = new QLabel(title, this);
    caption->setStyleSheet("font-weight: bold;");
    layout->addWidget(caption);

    m_grid = new QTableView(this);
    m_grid->setObjectName(gridName);
    // Single selection, so the table has at most one current row for the caller to take.
    SetUpResultGrid(m_grid, {.rowHeight = 0, .singleSelection = true});
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    auto* confirm = new QPushButton(QStringLiteral("&Confirmar Produto"), this);
    confirm->setObjectName("btConfirmar");
    auto* back = new QPushButton(QStringLiteral("&Voltar"), this);
    back->setObjectName("btVoltar");
    for (QPushButton* b : {confirm, back}) {
        b->setAutoDefault(false);
        // Both buttons accept, so Voltar does not reject the dialog; the choice is the current row
        // in either case.
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    // The table starts with the focus, so the arrow keys move through the rows at once.
    m_grid->setFocus();
}

void ProductChoiceDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken here as well, so it accepts rather than rejects, as the buttons do.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
