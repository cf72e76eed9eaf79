#pragma once

#include "common/ui/Picker.h"
#include "common/ui/ServerQueryWindow.h"
#include "queries/InvoicedProducts.h"

#include <optional>

class CustomerField;
class QLineEdit;
template <typename Row> class RowTableModel;

// "Produtos Faturados": when, on which orders and invoices and in which quantities the server
// invoiced one product to one customer.
class TfrmConsultaProdutoFaturado : public ServerQueryWindow
{
    Q_OBJECT

public:
    // A record picker over the customers or the products, opened under the code box; nothing when
    // the user chose nothing.
    using PickerOpener = std::function<std::optional<LookupChoice>(QWidget* anchor)>;

    TfrmConsultaProdutoFaturado(store::Database& db, TClientModule& server, QWidget* parent = nullptr);

    // Without a picker its button stays disabled with the shell's hint.
    void SetPickers(PickerOpener customers, PickerOpener products);

    void btPesquisarClick();
    void LookUpCustomer();
    void LookUpProduct();
    int RowCount() const;
    const InvoicedRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pick(const PickerOpener& opener, QLineEdit* code, void (TfrmConsultaProdutoFaturado::*lookUp)());

    CustomerField* m_cliente = nullptr;
    QLineEdit* m_codCliente = nullptr;
    QLineEdit* m_nomeCliente = nullptr;
    QPushButton* m_buscaCliente = nullptr;
    QLineEdit* m_codProduto = nullptr;
    QLineEdit* m_descricaoProduto = nullptr;
    QPushButton* m_buscaProduto = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QPushButton* m_fechar = nullptr;
    QTableView* m_grid = nullptr;
    RowTableModel<InvoicedRow>* m_model = nullptr;
    PickerOpener m_productPicker;
    bool m_lookingUp = false;
};
