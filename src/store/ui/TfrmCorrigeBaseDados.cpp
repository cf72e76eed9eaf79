/*
 * A modal dialog that runs the database repair on a background task while a busy bar moves.
 * showEvent starts the task once. The task builds a TCorrigeBase from a copy of the settings, runs
 * Execute and returns its message. The completion handler stores that message and calls
 * TCorrigeBaseTerminate, which shows an error or a success message and closes with Rejected or
 * Accepted. Until the task finishes, reject does nothing.
 */
#include "store/ui/TfrmCorrigeBaseDados.h"

#include "common/BackgroundTask.h"
#include "common/ui/MessageBox.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

TfrmCorrigeBaseDados::TfrmCorrigeBaseDados(store::RepairSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(std::move(settings))
{
    setObjectName(QStringLiteral("TfrmCorrigeBaseDados"));
    setWindowTitle(QStringLiteral("Manutenção"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    auto* text = new QLabel(QStringLiteral("Aguarde, corrigindo a base de dados . . ."), this);
    text->setObjectName(QStringLiteral("lbMensagem"));
    QFont font = text->font();
    font.setPointSizeF(font.pointSizeF() * 1.2);
    text->setFont(font);
    layout->addWidget(text);
    m_animation = new QProgressBar(this);
    m_animation->setObjectName(QStringLiteral("pbAnimacao"));
    m_animation->setTextVisible(false);
    // A range of (0, 1) shows a still, empty bar; showEvent switches it to (0, 0), which Qt draws
    // as a busy indicator.
    m_animation->setRange(0, 1);
    layout->addWidget(m_animation);
    // The dialog is fixed at least 380 pixels wide.
    setFixedSize(sizeHint().expandedTo(QSize(380, 0)));
}

TfrmCorrigeBaseDados::~TfrmCorrigeBaseDados()
{
    // The program ends or restarts after the window: never while the file is being replaced.
    if (m_task)
        m_task->waitForJob();
}

void TfrmCorrigeBaseDados::reject()
{
    // Escape and closing the window both go through reject, so the dialog cannot be dismissed
    // while the repair runs.
    if (m_finished)
        QDialog::reject();
}

void TfrmCorrigeBaseDados::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; m_started makes sure only one repair is ever started.
    if (m_started)
        return;
    m_started = true;
    m_animation->setRange(0, 0); // busy
    m_task = StartBackgroundTask(
        this,
        [settings = m_settings](TaskControl&) {
            store::TCorrigeBase worker(settings);
            worker.Execute();
            return worker.MensagemErro();
        },
        [this](TaskOutcome<QString> outcome) {
            // A task that does not finish normally, or finishes without a value, is reported as a
            // failure. An empty error text becomes "erro desconhecido".
            if (outcome.status == TaskStatus::Finished && outcome.value)
                m_mensagemErro = *outcome.value;
            else // TCorrigeBase reports its own failures; anything else thrown is one too
                m_mensagemErro =
                    QStringLiteral("Falha na manutenção: ") +
                    (outcome.error.isEmpty() ? QStringLiteral("erro desconhecido") : outcome.error);
            TCorrigeBaseTerminate();
        });
}

void TfrmCorrigeBaseDados::TCorrigeBaseTerminate()
{
    m_finished = true;
    m_animation->setRange(0, 1);
    // After trimming, a message that is only whitespace counts as success.
    if (!MensagemErro().trimmed().isEmpty()) {
        ShowMessage(MessageKind::Error,
                    QStringLiteral("Falha na manutenção do banco de dados: ") + MensagemErro(),
                    DialogButton::Ok, this);
        // The result is Rejected after a failure and Accepted after a success, so the caller can
        // tell the two apart.
        done(QDialog::Rejected);
        return;
    }
    ShowMessage(
        MessageKind::Information,
        QStringLiteral("Manutenção do banco de dados efetuada com sucesso. O sistema será reiniciado."),
        DialogButton::Ok, this);
    done(QDialog::Accepted);
}
