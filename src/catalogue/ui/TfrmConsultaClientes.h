#pragma once

#include "catalogue/CustomerSearch.h"

#include <QWidget>
#include <functional>

template <typename Row> class RowTableModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace reports {
class ReportDocument;
}
namespace store {
class Database;
}

// What the customer list hands a chosen customer to. A hand-off left empty is a window of a later
// version: its button stays disabled with the shell's hint.
struct CustomerHandOffs
{
    std::function<void(QWidget* from, const CustomerListRow& customer)> newOrder{};    // "&Adicionar Pedido"
    std::function<void(QWidget* from, const CustomerListRow& customer)> orderStatus{}; // "&Status Pedidos"
    std::function<void(QWidget* from, const CustomerListRow& customer)> openTitles{};  // "&Dctos Pendentes"
    std::function<void(QWidget* from, const CustomerListRow& customer)> schedule{};    // "&Agendar"
    std::function<void(QWidget* from)> appointments{};                                 // "A&gendamentos"
};

// The representative's customer list: search by code, names, city, seller, person type, document
// and days since the last purchase; open debt and credit of each customer, customers with overdue
// titles or a blocked standing marked; notes per customer; hand-offs to the other windows.
class TfrmConsultaClientes : public QWidget
{
    Q_OBJECT

public:
    TfrmConsultaClientes(store::Database& db, QWidget* parent = nullptr);
    ~TfrmConsultaClientes() override;

    void SetHandOffs(CustomerHandOffs handOffs);
    // Where reports go (the print preview; tests look at the document instead).
    void SetReportViewer(std::function<void(const reports::ReportDocument&, QWidget*)> viewer);
    // The day "Dias Última Compra:" counts from (today unless a test says otherwise).
    void SetToday(const QDate& today) { m_today = today; }

    void btPesquisarClick();
    void btSalvarObservacoesClick();
    void btGraficoClick();
    void btListaClientesClick();
    void btFinanceiroClick();
    void btAdicionarPedidoClick();

    int RowCount() const;
    // The customer of the current row, or nullptr.
    const CustomerListRow* Current() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildFilters();
    void buildGrid();
    void buildDetail();
    void buildButtons();
    void setDocumentKind();
    void discardResult();
    void rowChanged();
    void updateButtons();
    void headerClicked(int column);
    void handOff(const std::function<void(QWidget*, const CustomerListRow&)>& action);
    QLabel* addDetail(const char* name);

    store::Database& m_db;
    CustomerHandOffs m_handOffs;
    std::function<void(const reports::ReportDocument&, QWidget*)> m_viewReport;
    QDate m_today;
    bool m_carregandoDados = false;
    bool m_firstShow = true;
    bool m_newestFirst = true; // the next click on "Última Compra"

    QLineEdit* m_codigo = nullptr;
    QLineEdit* m_razao = nullptr;
    QLineEdit* m_fantasia = nullptr;
    QLineEdit* m_cidade = nullptr;
    QComboBox* m_vendedor = nullptr;
    QComboBox* m_fisicaJuridica = nullptr;
    QLabel* m_documentCaption = nullptr;
    QLineEdit* m_documento = nullptr;
    QLineEdit* m_dias = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QLabel* m_quantidade = nullptr;
    QTableView* m_grid = nullptr;
    RowTableModel<CustomerListRow>* m_model = nullptr;
    QList<QPair<QLabel*, const char*>> m_detail;
    QPushButton* m_financeiro = nullptr;
    QPlainTextEdit* m_observacoes = nullptr;
    QPushButton* m_adicionarPedido = nullptr;
    QPushButton* m_statusPedidos = nullptr;
    QPushButton* m_dctosPendentes = nullptr;
    QPushButton* m_agendar = nullptr;
    QPushButton* m_agendamentos = nullptr;
    QPushButton* m_grafico = nullptr;
    QPushButton* m_listaClientes = nullptr;
    QPushButton* m_salvarObservacoes = nullptr;
    QPushButton* m_fechar = nullptr;
};
