#pragma once

#include "agenda/Appointment.h"
#include "agenda/ui/AgendaServices.h"
#include "common/BackgroundTask.h"
#include "common/ui/BusyCursor.h"
#include "server/DataSetContainer.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

class CustomerField;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TClientModule;
namespace store {
class Database;
}

// "Novo Agendamento" / "Editar Agendamento": one visit appointment sent to the server, which
// stores it; an outcome typed closes it.
class TfrmNovoAgendamento : public QDialog
{
    Q_OBJECT

public:
    TfrmNovoAgendamento(store::Database& db, TClientModule& server, AgendaServices services,
                        QWidget* parent = nullptr);
    ~TfrmNovoAgendamento() override;

    // Set by the opener before the window is shown.
    qint64 iID = 0;
    bool IsEditing = false;
    int iHeightRef = 0;
    void SetCustomerCode(const QString& code);
    void SetDate(const QString& date);
    void SetMessage(const QString& text);
    void SetOutcome(const QString& text);
    // The opener's frame (global): the window opens at its left, its bottom edge on the opener's.
    void SetOpenerRect(const QRect& rect) { m_opener = rect; }

    void btGravarClick();
    bool Saving() const { return m_task != nullptr; }
    bool IsServerConnected() const { return m_result.IsServerConnected; }
    bool IsSuccess() const { return m_result.IsSuccess; }
    const QString& MensagemErro() const { return m_result.MensagemErro; }
    // The row sent by the last save.
    const std::optional<DataSet>& SentRow() const { return m_sent; }

    void reject() override;

signals:
    // A save's end was handled.
    void saveFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void saveEnded(agenda::AppointmentSaveResult result);
    void setSaving(bool saving);
    void updateSaveButton();
    void limitMemo(QPlainTextEdit* memo, QLabel* counter);

    store::Database& m_db;
    TClientModule& m_server;
    AgendaServices m_services;
    agenda::AppointmentSaveResult m_result;
    std::optional<DataSet> m_sent;
    QPointer<BackgroundTask> m_task;
    QRect m_opener;
    bool m_shown = false;

    QLabel* m_titulo = nullptr;
    QLineEdit* m_data = nullptr;
    QPushButton* m_btData = nullptr;
    CustomerField* m_cliente = nullptr;
    QPlainTextEdit* m_mensagem = nullptr;
    QLabel* m_restMensagem = nullptr;
    QLabel* m_lbRetorno = nullptr;
    QPlainTextEdit* m_retorno = nullptr;
    QLabel* m_restRetorno = nullptr;
    QPushButton* m_gravar = nullptr;
    QPushButton* m_voltar = nullptr;
    QProgressBar* m_busy = nullptr;
    BusyState m_busyState;
};
