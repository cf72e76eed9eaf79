#pragma once

#include "common/RecordLookup.h"
#include "common/ui/Picker.h"

class QLineEdit;
class QPushButton;
class QTableView;
template <typename Row> class RowTableModel;

// The record picker: a small popup list over one source of records (store::CustomerRecords,
// store::ProductRecords), searched by the words typed. Enter or a double-click chooses the current
// row; Escape, "&Fechar" or a click outside closes without a choice.
//
//   TfrmBuscaCadastro picker(store::CustomerRecords(db), edCodCliente);
//   if (const auto choice = picker.Choose(); choice && choice->LookupCode > 0)
//       edCodCliente->setText(QString::number(choice->LookupCode, 'f', 0));
//
// The choice carries the key as text in LookupText (always) and as a number in LookupCode (when
// the source's codes are numbers; product codes are texts).
class TfrmBuscaCadastro : public Picker<LookupChoice>
{
    Q_OBJECT

public:
    // The popup opens under `anchor`.
    TfrmBuscaCadastro(RecordLookup source, QWidget* anchor);

    QLineEdit* SearchBox() const { return edPesquisa; }
    QTableView* Grid() const { return dbgBusca; }
    int RowCount() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void runQuery(const QString& typed);
    void searchChanged(const QString& text);
    void chooseCurrent();
    void moveSelection(int rows);
    void fitNameColumn();

    RecordLookup m_source;
    QLineEdit* edPesquisa;
    QTableView* dbgBusca;
    QPushButton* btFechar;
    RowTableModel<LookupRow>* m_model;
};
