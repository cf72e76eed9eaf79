#pragma once

#include "store/Database.h"

#include <QDialog>

class QTableView;
class QueryTableModel;

// "F O R N E C E D O R E S    P R O D U T O": the suppliers of one product, preferred first.
class TfrmFornecedoresProduto : public QDialog
{
    Q_OBJECT

public:
    TfrmFornecedoresProduto(store::Database& db, const QString& produto, const QString& descricao,
                            QWidget* parent = nullptr);
    int count() const;

private:
    QueryTableModel* m_model;
    QTableView* dbgFornecedores;
};
