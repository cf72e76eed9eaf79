#pragma once

#include "common/ui/RowTableModel.h"
#include "queries/OrderHistory.h"

#include <QWidget>
#include <functional>

class CustomerField;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
namespace store {
class Database;
}

// What the two order lists share: the customer box with its name and picker, the typing-date
// range with its calendar buttons, the totals line, "&Fechar" and the keys. Any change of a
// criterion closes the list (closeList).
class OrderListWindow : public QWidget
{
    Q_OBJECT

public:
    // Opens the calendar under a date box and writes the date chosen into it.
    using DatePicker = std::function<void(QLineEdit* field)>;

    // Without a picker the calendar buttons stay disabled with the shell's hint.
    void SetDatePicker(DatePicker picker);
    // The customer code looked up: its name, or "Cliente não localizado.".
    void LookUpCustomer();

protected:
    OrderListWindow(store::Database& db, int customerDigits, QWidget* parent);

    // Empties the list and its totals line.
    virtual void closeList() = 0;
    // The list's grid (Enter and a double click on a row).
    virtual void rowActivated() {}

    // Lays out "Data Digitação:" and "Cliente:" in the parameter box, from row `row` on.
    void addDateAndCustomerRows(QGridLayout* grid, int row);
    // Sets the grid up as the lists show it (whole rows, read-only, alternating colours).
    void setUpGrid(QTableView* grid);
    // Shows the message of an unreadable date and puts the focus on its box; false when one was.
    bool acceptDates(queries::InvalidDate invalid);
    // Connects a criterion so that changing it closes the list.
    void closesListOnEdit(QLineEdit* edit);
    // Installs Enter-moves-on and this window's key and focus handling on every child.
    void finishSetUp();

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    store::Database& m_db;
    QLineEdit* edCodCliente;
    QLineEdit* edNomeCliente;
    QPushButton* btBuscaCliente;
    QLineEdit* meDataInicial;
    QLineEdit* meDataFinal;
    QPushButton* btDataInicial;
    QPushButton* btDataFinal;
    QLabel* lbTotal;
    QPushButton* btFechar;
    QTableView* m_grid = nullptr;

private:
    CustomerField* m_customer;
    DatePicker m_datePicker;
    QList<int> m_designedWidths; // the grid's column widths as the window set them
};
