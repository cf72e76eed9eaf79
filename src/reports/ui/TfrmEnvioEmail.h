#pragma once

#include "common/ui/BusyCursor.h"
#include "reports/EmailText.h"

#include <QDialog>
#include <QElapsedTimer>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
namespace reports {
struct EmailResult;
}
namespace store {
class Database;
}

// "Envio de E-mail": the recipients and attachment of one mail, sent by a TEnviaEmail worker.
// The window closes by itself once the worker has reported.
class TfrmEnvioEmail : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmEnvioEmail(store::Database& db, QWidget* parent = nullptr);

    QString Assunto;      // subject
    QString Mensagem;     // HTML body
    QString MensagemErro; // the error of a failed send
    bool EnviouEmail = false;
    bool ConectouFtp = false; // the server took the connection
    std::int64_t Pedido = 0;  // the order mailed; 0 none; kBoletoEmailNumber a boleto
    // Run after a sent mail with the recipient field's text, to record the mail where it belongs
    // (an order); returns the text to show when that failed, empty otherwise.
    std::function<QString(const QString& recipients)> RegistraEnvio;

    void SetDestinatario(const QString& addresses);
    void SetAnexo(const QString& fileName);
    bool Sending() const { return m_busyState.busy(); }

    // The attachment's folder: Boletos for a boleto, PDF otherwise.
    QString AttachmentFolder() const;

signals:
    // The worker's result was handled (tests wait for it).
    void envioFinalizado();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void btEnviarClick();
    void FinalizaEnvioEmail(const reports::EmailResult& result);
    void setBusy(bool busy);
    void showElapsed();

    store::Database& m_db;
    QLineEdit* edDestinatario;
    QLineEdit* edAnexo;
    QLabel* lbStatus;
    QProgressBar* aniEnvio;
    QPushButton* btEnviar;
    QPushButton* btFechar;
    QTimer* m_clock;
    QElapsedTimer m_elapsed;
    BusyState m_busyState; // sending: the bar shown, the address and the buttons disabled
};

// Composes subject and body for the kind and number, and opens the e-mail window modally centred on
// the caller's rectangle. Without an internet connection it only says so. `recordSent` becomes the
// window's RegistraEnvio.
void AbreEnvioEmail(store::Database& db, const QString& recipients, const QString& attachment,
                    const QString& customerName, reports::EmailKind kind, const QString& signature,
                    std::int64_t number, const QRect& callerRect, QWidget* parent = nullptr,
                    std::function<QString(const QString& recipients)> recordSent = {});

// The file of that name in the folder, its letter case ignored; empty when there is none.
QString FindFileIgnoringCase(const QString& folder, const QString& name);
