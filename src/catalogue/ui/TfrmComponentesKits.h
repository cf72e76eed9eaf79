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

    // Runs the kit query for `kit` and shows its components modally, or "Nenhum componente
    // encontrato" when it has none. Nothing happens for a blank code.
    static void Mostra(store::Database& db, const QString& kit, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QueryTableModel* m_model;
};
