#include "common/ui/SearchLayout.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

SearchBox::SearchBox(QWidget* parent)
    : m_parent(parent), m_box(new QGroupBox(QStringLiteral("Parâmetros para busca"), parent)),
      m_grid(new QGridLayout(m_box))
{
}

void SearchBox::add(const QString& caption, QWidget* field, int row, int column, int span,
                    Qt::Alignment fieldAlignment)
{
    add(new QLabel(caption, m_parent), field, row, column, span, fieldAlignment);
}

void SearchBox::add(QLabel* caption, QWidget* field, int row, int column, int span,
                    Qt::Alignment fieldAlignment)
{
    m_grid->addWidget(caption, row, column, Qt::AlignRight);
    m_grid->addWidget(field, row, column + 1, 1, span, fieldAlignment);
}

void SearchBox::addSearchButton(QPushButton* button)
{
    m_grid->addWidget(button, 0, m_grid->columnCount(), qMax(1, m_grid->rowCount()), 1);
}

void SetUpResultGrid(QTableView* grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
}
