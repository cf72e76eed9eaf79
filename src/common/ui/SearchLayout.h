#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

// The "Parâmetros para busca" box of the search windows: each field with its caption right-aligned
// on its left, and the search button over every row on the right.
//
//   SearchBox search(this);
//   search.add(QStringLiteral("Cidade:"), m_cidade, 2, 0);     // caption in column 0, field in 1
//   search.add(m_documentCaption, m_documento, 2, 2);          // a caption the window changes
//   search.addSearchButton(m_pesquisar);
//   layout->addWidget(search.box());
class SearchBox
{
public:
    explicit SearchBox(QWidget* parent);

    QGroupBox* box() const { return m_box; }
    QGridLayout* grid() const { return m_grid; }

    // The caption at (row, column) and the field right of it over `span` columns.
    void add(const QString& caption, QWidget* field, int row, int column, int span = 1,
             Qt::Alignment fieldAlignment = {});
    void add(QLabel* caption, QWidget* field, int row, int column, int span = 1,
             Qt::Alignment fieldAlignment = {});
    void addSearchButton(QPushButton* button);

private:
    QWidget* m_parent;
    QGroupBox* m_box;
    QGridLayout* m_grid;
};

// How a result grid differs from the search windows' own (the defaults).
struct ResultGridOptions
{
    int rowHeight = 22;           // pixels; 0 keeps the style's height
    bool singleSelection = false; // one row at a time
    bool alternatingRows = false;
    bool tabLeavesGrid = false; // Tab goes to the next control, not the next cell
};

// A result grid of the search windows: whole rows selected, read-only, no row numbers, rows of
// 22 pixels unless the options say otherwise.
void SetUpResultGrid(QTableView* grid, const ResultGridOptions& options = {});

// Sets each column of the grid as wide as its title and its values need (the rows the grid
// measures: those shown and its resize precision), never narrower than leastWidths[c]; a column
// without an entry there is never narrowed below its present width.
void FitColumnsToContents(QTableView* grid, const QList<int>& leastWidths = {});
