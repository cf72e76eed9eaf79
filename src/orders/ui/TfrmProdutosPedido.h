#pragma once

#include "ProductChoiceDialog.h"
#include "store/ProductFields.h"

// "S E L E C I O N E    U M    P R O D U T O": the products matching a code typed in the order.
// However it closes, the order goes on with the row that is current then.
class TfrmProdutosPedido : public ProductChoiceDialog
{
    Q_OBJECT

public:
    TfrmProdutosPedido(const store::ProductRows& rows, const QString& typed, QWidget* parent = nullptr);

    // The current row, -1 without one.
    int Escolha() const;
    // Opens the window modally; the row current when it closed.
    static int Escolhe(const store::ProductRows& rows, const QString& typed, QWidget* parent);
};
