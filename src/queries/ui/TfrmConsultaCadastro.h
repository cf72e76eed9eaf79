#pragma once

#include "common/ui/ServerQueryWindow.h"
#include "queries/RegistrationLookup.h"

class QComboBox;
class QLineEdit;
template <typename Row> class RowTableModel;

// "Busca Cadastro": asks the server whether a company is already registered with the distributor,
// by name, document, city and state, and shows the matches with their seller, last purchase,
// overdue documents and standing.
class TfrmConsultaCadastro : public ServerQueryWindow
{
    Q_OBJECT

public:
    TfrmConsultaCadastro(store::Database& db, TClientModule& server, QWidget* parent = nullptr);

    void btPesquisarClick();
    int RowCount() const;
    const RegistrationRow& Row(int row) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void clearResult();

    QLineEdit* m_razao = nullptr;
    QLineEdit* m_cnpj = nullptr;
    QLineEdit* m_cidade = nullptr;
    QComboBox* m_uf = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QPushButton* m_fechar = nullptr;
    QTableView* m_grid = nullptr;
    RowTableModel<RegistrationRow>* m_model = nullptr;
};
