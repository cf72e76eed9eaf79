#pragma once

#include "PriceWindow.h"

// "D E S C O N T O S    P R O D U T O": the net prices of one product for the discounts typed,
// with and without the cash discount and with taxes; opened from the product search.
class TfrmPrecoProduto : public PriceWindow
{
    Q_OBJECT

public:
    TfrmPrecoProduto(store::Database& db, PriceWindowData prices, QWidget* parent = nullptr);

protected:
    double stateDiscountForPrices() const override { return m_data.adicionalEstado; }
};
