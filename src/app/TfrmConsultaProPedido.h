#pragma once

#include "catalogue/ui/TfrmConsultaProdutos.h"
#include "orders/OrderLines.h"

#include <QSet>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class TfrmCadastroPedidos;
template <typename Row> class RowTableModel;

// The product search opened from an order ("&Voltar" closes it): the product search for the
// order's customer and terms, the order's lines beside the results (the products already in the
// order in green), Enter on a product opens the typed-price window that adds it, "Adicionar
// &Selecionados" adds every selected product at once with its packaging quantity, Delete on a line
// removes it. It holds a product search and the order window; it lives with the program's
// composition because it joins the windows of two subsystems.
class TfrmConsultaProPedido : public QWidget
{
    Q_OBJECT

public:
    TfrmConsultaProPedido(store::Database& db, TfrmCadastroPedidos& order, QWidget* parent = nullptr);

    // Opens the search modally over the order window and waits until it closes.
    static void Abre(store::Database& db, TfrmCadastroPedidos& order,
                     TfrmConsultaProdutos::DatePicker datePicker = {});

    // The search of "&Pesquisar"; false when it did not run or found nothing.
    bool btPesquisarClick();
    // Adds the selected result rows not yet in the order, each with its packaging quantity, in
    // one run; the number of products added.
    int AdicionaSelecionados();
    // Removes the order line at `row` of the lines grid after the confirmation.
    void ExcluiLinha(int row);
    // The typed-price window for a result row (Enter); nothing when the product is not released.
    void AbrePrecoDigitado(int row);

    QString Origem() const { return m_origem; }
    TfrmConsultaProdutos& Pesquisa() { return *m_search; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildLinesPanel();
    void useOrderProfile();
    void linesChanged();
    // The line of the product current in the results, or of the product given.
    void locateLine();
    void locateLine(const QString& code);
    // The results move to the first product after row that may be sold.
    void nextSellable(int row);
    bool inOrder(const QString& codigo) const;

    store::Database& m_db;
    TfrmCadastroPedidos& m_order;
    QString m_origem;
    TfrmConsultaProdutos* m_search;
    catalogue::ProductResultModel& m_result; // the search's result
    QTableView* dbgProdutos;                 // the search's result grid
    QSet<QString> m_codes;                   // product codes of the order's lines
    QTableView* dbgItens;
    RowTableModel<orders::OrderLineRow>* m_lines;
    QLabel *lbTotal, *lbTotalImposto, *lbItens, *lbPeso;
    QPushButton* btAdicionarSelecionados;
};
