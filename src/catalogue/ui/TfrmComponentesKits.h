#pragma once

#include "store/Database.h"

#include <QDialog>

class QueryTableModel;

// "C O M P O N E N T E S   D O  K I T": the components of a kit, from the kit query already run.
class TfrmComponentesKits : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmComponentesKits(const store::Rows& components, QWidget* parent = nullptr);
    int count() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QueryTableModel* m_model;
};
