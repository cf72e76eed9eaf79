#pragma once

#include "ProductChoiceDialog.h"
#include "catalogue/ProductSearch.h"

#include <optional>

struct SimilarProductsOffer;

// "S E L E C I O N E    U M    P R O D U T O    S I M I L A R": the products of a similar group
// priced for the order (the price with taxes adds IPI only when the customer pays it).
class TfrmProdutosPedidoSimilar : public ProductChoiceDialog
{
    Q_OBJECT

public:
    // rows: the group, priced; the window starts on `codigo`.
    TfrmProdutosPedidoSimilar(catalogue::SearchRows rows, const QString& codigo, QWidget* parent = nullptr);
    ~TfrmProdutosPedidoSimilar() override;

    // CODIGO of the current row (empty without one).
    QString Escolha() const;

private:
    catalogue::SearchRows m_rows;
};

// The products of the offer's similar group (the product without stock among them), released
// first, then by stock, priced for the order's customer and terms.
catalogue::SearchRows SimilarGroup(store::Database& db, const SimilarProductsOffer& offer);

// The order window's similar-products offer: the group's choice centred on `window`; the code
// chosen (the product's own when kept), empty when the group holds no other product.
QString EscolheSimilar(store::Database& db, QWidget* window, const SimilarProductsOffer& offer);
