#pragma once

#include <QDialog>

class QTableView;

// The frame the order's product choices share: the spaced title over a read-only grid with
// whole-row selection, "&Confirmar Produto" and "&Voltar" below. Enter, Escape, a double click
// and both buttons close it; the row current then is the choice.
class ProductChoiceDialog : public QDialog
{
    Q_OBJECT

protected:
    // gridName: the grid's object name; the window gives the grid its model.
    ProductChoiceDialog(const QString& title, const QString& objectName, const QString& gridName,
                        QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;

    QTableView* grid() const { return m_grid; }

private:
    QTableView* m_grid;
};
