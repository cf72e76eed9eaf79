#pragma once

#include "agenda/AgendaSearch.h"
#include "agenda/ui/AgendaServices.h"
#include "common/BackgroundTask.h"
#include "common/ui/BusyCursor.h"

#include <QDialog>
#include <QPointer>

class CustomerField;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
template <typename Row> class RowTableModel;
namespace store {
class Database;
}

// "Agendamentos": the representative's visit appointments kept on the server, searched by
// customer, status and period, with the current one in detail; new appointments and outcomes are
// written in the appointment window. Runs hidden (IsEmulando) for the start-up count.
class TfrmConsultaAgendamento : public QDialog
{
    Q_OBJECT

public:
    TfrmConsultaAgendamento(store::Database& db, TClientModule& server, AgendaServices services,
                            QWidget* parent = nullptr);
    ~TfrmConsultaAgendamento() override;

    // The search runs without showing anything (no message, no animation) and clears it when it ends.
    bool IsEmulando = false;

    // The filters as the opener or the start-up sets them.
    void SetCustomerCode(const QString& code);
    void SetStatusIndex(int index);
    void SetPeriod(const QString& start, const QString& end);

    void btPesquisarAgendamentoClick();
    void btAdicionarClick();
    void btEditarClick();

    bool Searching() const { return m_task != nullptr; }
    bool ConectouServidor() const { return m_result.ConectouServidor; }
    bool RecebeuCadastro() const { return m_result.RecebeuCadastro; }
    const QString& MensagemErro() const { return m_result.MensagemErro; }
    int RowCount() const;
    const agenda::AgendaRow& Row(int row) const;
    // The condition and ordering of the last search sent.
    const agenda::AgendaQuery& LastQuery() const { return m_lastQuery; }

    void reject() override;

signals:
    // A search's end was handled (its messages shown, the side bar given back).
    void searchFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void searchEnded(agenda::AgendaSearchResult result, bool emulating);
    void clearResult();
    void showCurrent();
    void updateButtons();
    void setSearching(bool searching, bool emulating);
    // Opens the appointment window for `row` (editing) or a new appointment, then searches again.
    void openAppointment(const agenda::AgendaRow* row);

    store::Database& m_db;
    TClientModule& m_server;
    AgendaServices m_services;
    ServerQueryResult m_result;
    agenda::AgendaQuery m_lastQuery;
    QPointer<BackgroundTask> m_task;
    bool m_placed = false;

    CustomerField* m_cliente = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_dataInicial = nullptr;
    QLineEdit* m_dataFinal = nullptr;
    QPushButton* m_pesquisar = nullptr;
    QPushButton* m_adicionar = nullptr;
    QPushButton* m_editar = nullptr;
    QPushButton* m_fechar = nullptr;
    QProgressBar* m_busy = nullptr;
    BusyState m_busyState;
    QTableView* m_grid = nullptr;
    RowTableModel<agenda::AgendaRow>* m_model = nullptr;
    QLabel* m_detCliente = nullptr;
    QLabel* m_detRazao = nullptr;
    QLabel* m_detData = nullptr;
    QLabel* m_detStatus = nullptr;
    QLabel* m_detMensagem = nullptr;
    QLabel* m_detRetorno = nullptr;
};

// The start-up's count of the appointments still open up to today: a hidden list searches as the
// seller, and the caller waits for it at most `waitLimitMs`. Nothing when the search failed or the
// limit passed first; then the start goes on, and the hidden window is discarded (and the side
// bar given back) only once its worker has ended.
std::optional<int> ContaAgendamentosAbertos(store::Database& db, TClientModule& server,
                                            AgendaServices services, int waitLimitMs);
