#pragma once

#include "orders/SupplierTotals.h"

#include <QDialog>

template <typename Row> class RowTableModel;

// "F O R N E C E D O R E S     D O     P E D I D O": the order's totals per supplier.
class TfrmTotalizacaoPedidoFornecedor : public QDialog
{
    Q_OBJECT

public:
    TfrmTotalizacaoPedidoFornecedor(store::Database& db, qint64 orderId, QWidget* parent = nullptr);

    const std::vector<orders::SupplierTotal>& Totais() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    RowTableModel<orders::SupplierTotal>* m_model;
};
