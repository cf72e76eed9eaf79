#pragma once

#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "orders/OrderLines.h"

#include <QSet>

class TfrmCadastroPedidos;

// The search request and prices of an order's customer and terms: its price table and tax profile,
// the state discount when "Adicional UF" is on, the chosen cash discount and the maximum-discount
// mode.
void OrderSearchPricing(store::Database& db, const orders::CustomerProfile& customer,
                        const orders::LinePricingContext& terms, bool descontoMaximo,
                        catalogue::SearchRequest& request, catalogue::SearchPricing& pricing);
template <typename Row> class RowTableModel;

// The product search opened from an order ("&Voltar" closes it): prices for the order's customer
// and terms, the order's lines beside the results (the products already in the order in green),
// Enter on a product opens the typed-price window that adds it, "Adicionar &Selecionados" adds
// every selected product at once with its packaging quantity, Delete on a line removes it.
class TfrmConsultaProPedido : public TfrmConsultaProdutos
{
    Q_OBJECT

public:
    TfrmConsultaProPedido(store::Database& db, TfrmCadastroPedidos& order, QWidget* parent = nullptr);

    // Opens the search modally over the order window and waits until it closes.
    static void Abre(store::Database& db, TfrmCadastroPedidos& order, DatePicker datePicker = {});

    // Adds the selected result rows not yet in the order, each with its packaging quantity, in
    // one run; the number of products added.
    int AdicionaSelecionados();
    // Removes the order line at `row` of the lines grid after the confirmation.
    void ExcluiLinha(int row);
    // The typed-price window for a result row (Enter); nothing when the product is not released.
    void AbrePrecoDigitado(int row);

    QString Origem() const { return m_origem; }

protected:
    void resultadoAtivado(int row) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void useOrderProfile();
    void linesChanged();
    // The line of the product current in the results, or of the product given.
    void locateLine();
    void locateLine(const QString& code);
    // The results move to the first product after row that may be sold.
    void nextSellable(int row);
    bool inOrder(const QString& codigo) const;

    TfrmCadastroPedidos& m_order;
    QString m_origem;
    QSet<QString> m_codes; // product codes of the order's lines
    QTableView* dbgItens;
    RowTableModel<orders::OrderLineRow>* m_lines;
    QLabel *lbTotal, *lbTotalImposto, *lbItens, *lbPeso;
    QPushButton* btAdicionarSelecionados;
};
