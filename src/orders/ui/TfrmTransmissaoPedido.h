#pragma once

#include "common/ui/BusyCursor.h"
#include "orders/OrderTransmission.h"

#include <QDialog>
#include <QPointer>

class BackgroundTask;
class QLabel;
class QProgressBar;
class QPushButton;
class TClientModule;
namespace store {
class Database;
}

// "Transmissão de pedido": sends one order on a worker (TransmitePedido) as soon as it is shown
// and reports the outcome; it cannot be closed while the worker runs.
class TfrmTransmissaoPedido : public QDialog
{
    Q_OBJECT

public:
    TfrmTransmissaoPedido(store::Database& db, TClientModule& server, qint64 pedido,
                          QWidget* parent = nullptr);

    qint64 Pedido = 0;
    QString Tipo = QString::fromLatin1(orders::kOrderOrigin);
    bool ConectouServidor = false;
    bool TransmitiuPedido = false;
    QString MensagemErro;
    qint64 Numero = 0;                  // the server's order number when transmitted
    bool AtualizacaoDisponivel = false; // the server expects another program version
    bool Transmitindo() const { return !m_task.isNull(); }

signals:
    // The outcome was shown (tests wait for it).
    void transmissaoFinalizada();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startTransmission();
    void FinalizaTransmissao(const orders::TransmissionOutcome& outcome);

    store::Database& m_db;
    TClientModule& m_server;
    QLabel* lbStatus;
    QProgressBar* aniTransmissao;
    QPushButton* btTransmitir;
    QPushButton* btFechar;
    BusyState m_busyState; // the transmission: the bar shown, "&Fechar" disabled
    QPointer<BackgroundTask> m_task;
    bool m_started = false;
};

// Opens the transmission of an order over `caller` (centred on it) and waits until it closes;
// offline, refuses with "Necessário conexão com a internet para transmissão do pedido." and
// opens nothing. Returns the server's order number (also in App().LastTransmittedOrderNumber),
// 0 when the order was not sent.
qint64 TransmitirPedido(QWidget* caller, store::Database& db, TClientModule& server, qint64 orderId);
