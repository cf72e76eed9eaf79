#pragma once

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QTableView;
namespace store {
class Database;
}

// "I N F O R M A Ç Õ E S     F I N A N C E I R A S": the available credit of one customer and its
// open titles with their days overdue. Reads the local database only.
class TfrmInfoCliente : public QDialog
{
    Q_OBJECT

public:
    TfrmInfoCliente(store::Database& db, const QString& Cliente, QWidget* parent = nullptr,
                    const QDate& today = QDate::currentDate());

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_disponivel = nullptr;
    QTableView* m_grid = nullptr;
    QLabel* m_total = nullptr;
};
