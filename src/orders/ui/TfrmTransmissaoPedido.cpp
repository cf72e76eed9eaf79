/*
 * Sends one order from a background task the first time the dialog is shown and reports the
 * outcome. The worker opens its own database connection from the path, and the completion callback
 * hands the outcome to FinalizaTransmissao. That method fills the public result fields, stores the
 * number in App(), shows a message, emits transmissaoFinalizada and accepts the dialog. While the
 * task pointer is set, closing, Escape and reject are all refused. TransmitirPedido checks the
 * internet connection, runs the dialog modally and returns the number left in App().
 */
#include "orders/ui/TfrmTransmissaoPedido.h"

#include "common/AppContext.h"
#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "server/TClientModule.h"
#include "store/LocalDatabase.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTransmissaoPedido::TfrmTransmissaoPedido(store::Database& db, TClientModule& server, qint64 pedido,
                                             QWidget* parent)
    : QDialog(parent), Pedido(pedido), m_db(db), m_server(server)
{
    setObjectName(QStringLiteral("TfrmTransmissaoPedido"));
    setWindowTitle(QStringLiteral("Transmissão de pedido"));
    setModal(true);
    setMinimumWidth(420);

    // The order id is padded to six digits, so 42 reads "000042".
    lbStatus = new QLabel(
        QStringLiteral("Aguarde, transmitindo o pedido %1 . . .").arg(Pedido, 6, 10, QLatin1Char('0')), this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setAlignment(Qt::AlignCenter);
    lbStatus->setWordWrap(true);
    // A busy bar stands for the animation; it shows from the start, as the transmission starts
    // when the window shows.
    aniTransmissao = NewBusyBar(this, QStringLiteral("aniTransmissao"), QWIDGETSIZE_MAX);
    aniTransmissao->setVisible(true);
    btTransmitir = new QPushButton(QStringLiteral("&Transmitir Pedido"), this);
    btTransmitir->setObjectName(QStringLiteral("btTransmitir"));
    btTransmitir->setVisible(false); // the transmission starts by itself
    btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    connect(btFechar, &QPushButton::clicked, this, &QDialog::accept);
    // set(true) shows the bar and disables "Fechar"; set(false) undoes both.
    m_busyState = BusyState({.bar = aniTransmissao, .disabled = {btFechar}});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btTransmitir);
    buttons->addWidget(btFechar);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbStatus);
    layout->addWidget(aniTransmissao);
    layout->addLayout(buttons);
}

void TfrmTransmissaoPedido::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_started keeps a later show event, such as after a minimise, from sending the order twice.
    if (!m_started) {
        m_started = true;
        startTransmission();
    }
}

void TfrmTransmissaoPedido::startTransmission()
{
    m_busyState.set(true);
    m_task = StartBackgroundTask(
        this,
        [path = m_db.path(), server = &m_server, app = App(), id = Pedido](TaskControl&) mutable {
            store::Database db = store::OpenConnection(path);
            return orders::TransmitePedido(db, *server, app, id, QDate::currentDate());
        },
        [this](TaskOutcome<orders::TransmissionOutcome> outcome) {
            orders::TransmissionOutcome result;
            // Any status other than Finished leaves a default outcome that carries only the task's
            // error.
            if (outcome.status == TaskStatus::Finished)
                result = *outcome.value;
            else
                result.error = outcome.error;
            FinalizaTransmissao(result);
        });
}

void TfrmTransmissaoPedido::FinalizaTransmissao(const orders::TransmissionOutcome& outcome)
{
    m_busyState.set(false);
    ConectouServidor = outcome.connected();
    TransmitiuPedido = outcome.transmitted();
    MensagemErro = outcome.error;
    // Numero is 0 unless the order went through, and App().LastTransmittedOrderNumber takes the
    // same value; TransmitirPedido returns it.
    Numero = outcome.transmitted() ? outcome.number : 0;
    App().LastTransmittedOrderNumber = Numero;
    if (!outcome.serverVersion.isEmpty())
        App().ServerVersion = outcome.serverVersion;
    const QString expected = outcome.serverVersion.trimmed();
    // An update is announced only when the server was not connected and it reported a trimmed
    // version other than kProgramVersion; that message then replaces the outcome's own message.
    AtualizacaoDisponivel = outcome.kind == orders::TransmissionOutcome::Kind::NotConnected &&
                            !expected.isEmpty() && expected != QLatin1String(kProgramVersion);
    lbStatus->setText(outcome.label());
    if (AtualizacaoDisponivel)
        ShowMessage(MessageKind::Information, QStringLiteral("Existe uma atualização do sistema disponível."),
                    DialogButton::Ok, this);
    else
        ShowMessage(outcome.transmitted() ? MessageKind::Information : MessageKind::Error, outcome.message(),
                    DialogButton::Ok, this);
    // The signal is emitted after the message box closes and before the dialog accepts.
    emit transmissaoFinalizada();
    accept();
}

void TfrmTransmissaoPedido::keyPressEvent(QKeyEvent* event)
{
    // Escape is swallowed while "Fechar" is disabled, which is the case during transmission.
    if (event->key() == Qt::Key_Escape && !btFechar->isEnabled())
        return; // nothing closes the window while the order is on its way
    QDialog::keyPressEvent(event);
}

void TfrmTransmissaoPedido::closeEvent(QCloseEvent* event)
{
    // Transmitindo holds while the task object exists, because the QPointer turns null once that
    // object is destroyed.
    if (Transmitindo()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmTransmissaoPedido::reject()
{
    // Blocks every rejection path, including the title-bar close, while the order is being sent.
    if (!Transmitindo() && btFechar->isEnabled())
        QDialog::reject();
}

qint64 TransmitirPedido(QWidget* caller, store::Database& db, TClientModule& server, qint64 orderId)
{
    // Reset first, so each path that returns early, or any transmission that fails, leaves 0.
    App().LastTransmittedOrderNumber = 0;
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Necessário conexão com a internet para transmissão do pedido."),
                    DialogButton::Ok, caller);
        return 0;
    }
    TfrmTransmissaoPedido window(db, server, orderId, caller);
    if (caller)
        CentreWindowOver(&window, QRect(caller->mapToGlobal(QPoint(0, 0)), caller->size()));
    // Returns only after FinalizaTransmissao has accepted the dialog or the user has closed it.
    window.exec();
    return App().LastTransmittedOrderNumber;
}
