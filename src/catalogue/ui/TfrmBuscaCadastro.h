#pragma once

#include "common/ui/Picker.h"

#include <QStringList>

class QLineEdit;
class QPushButton;
class QTableView;
class QueryTableModel;
namespace store {
class Database;
}

// The record picker: a small popup list over one local table, searched by words of its display
// expression (and, except for products, by part of the code). Enter or a double-click chooses the
// current row; Escape, "&Fechar" or a click outside closes without a choice.
//
//   TfrmBuscaCadastro picker(db, "CODIGO", TfrmBuscaCadastro::CustomerDisplay(), "TB_CLIENTE", edCodCliente);
//   if (const auto choice = picker.Choose(); choice && choice->LookupCode > 0)
//       edCodCliente->setText(QString::number(choice->LookupCode, 'f', 0));
//
// The choice carries the key as text in LookupText (always) and as a number in LookupCode (every
// table but TB_PRODUTO, whose codes are texts).
class TfrmBuscaCadastro : public Picker<LookupChoice>
{
    Q_OBJECT

public:
    // campos: the key column; campoNome: the display expression, searched and shown; tabela: the
    // table. These are the program's own texts, never typed ones. The popup opens under `anchor`.
    TfrmBuscaCadastro(store::Database& db, const QString& campos, const QString& campoNome,
                      const QString& tabela, QWidget* anchor);

    // Display expressions of the callers.
    static QString CustomerDisplay(); // state, name and document of a customer
    static QString ProductDisplay();  // description and application of a product
    static QString CarrierDisplay();  // a carrier's name

    // The four lines of the query as they are now (SELECT, FROM, WHERE, ORDER BY).
    const QStringList& QueryLines() const { return m_lines; }
    QLineEdit* SearchBox() const { return edPesquisa; }
    QTableView* Grid() const { return dbgBusca; }
    int RowCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void runQuery();
    void searchChanged(const QString& text);
    void chooseCurrent();
    void moveSelection(int rows);
    void fitNameColumn();

    store::Database& m_db;
    QString m_campos;
    QString m_campoNome;
    QString m_tabela;
    QStringList m_lines;
    QLineEdit* edPesquisa;
    QTableView* dbgBusca;
    QPushButton* btFechar;
    QueryTableModel* m_model;
};
