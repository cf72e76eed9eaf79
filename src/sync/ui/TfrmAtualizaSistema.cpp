/*
 * A modal dialog that runs the application update once, on a background task, as soon as it is
 * first shown, and cannot be closed until the update ends. The worker calls RunApplicationUpdate
 * on copies of the source and the program directory. finishUpdate then shows the result, emits
 * updateFinished, accepts the dialog and finally calls the program ender.
 */
#include "sync/ui/TfrmAtualizaSistema.h"

#include "common/BackgroundTask.h"
#include "common/ui/MessageBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TfrmAtualizaSistema::TfrmAtualizaSistema(UpdateSource source, QString programDir, ProgramEnder endProgram,
                                         QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_source(std::move(source)), m_programDir(std::move(programDir)), m_endProgram(std::move(endProgram))
{
    setObjectName("TfrmAtualizaSistema");
    setWindowTitle(QStringLiteral("Atualização do sistema"));
    setModal(true);

    auto* wait = new QLabel(QStringLiteral("Aguarde, atualizando sistema. . . ."), this);
    wait->setObjectName("lbAguarde");
    QFont font = wait->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 2);
    wait->setFont(font);
    wait->setAlignment(Qt::AlignCenter);

    m_animation = new QProgressBar(this);
    m_animation->setObjectName("aniAtualizacao");
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    m_animation->setRange(0, 0);
    m_animation->setTextVisible(false);
    m_animation->setVisible(false);
    QSizePolicy keepPlace = m_animation->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true); // the window does not shrink when the update ends
    m_animation->setSizePolicy(keepPlace);

    m_close = new QPushButton(QStringLiteral("&Fechar"), this);
    m_close->setObjectName("btFechar");
    m_close->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(wait);
    layout->addWidget(m_animation);
    layout->addLayout(buttons);
    setFixedSize(460, 150);
}

void TfrmAtualizaSistema::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The flag keeps a second show from starting another update, and the zero-delay timer lets the
    // dialog appear before the task starts.
    if (!m_started) {
        m_started = true;
        QTimer::singleShot(0, this, &TfrmAtualizaSistema::startUpdate);
    }
}

void TfrmAtualizaSistema::startUpdate()
{
    m_animation->setVisible(true);
    m_update = StartBackgroundTask(
        this,
        [source = m_source, dir = m_programDir](TaskControl&) { return RunApplicationUpdate(source, dir); },
        [this](TaskOutcome<UpdateOutcome> outcome) {
            // An empty error would read as success in finishUpdate, so a failed task that carries
            // no text gets a fixed message instead.
            if (outcome.value)
                finishUpdate(outcome.value->error);
            else // the update itself failed unexpectedly
                finishUpdate(outcome.error.isEmpty() ? QStringLiteral("erro desconhecido") : outcome.error);
        });
}

void TfrmAtualizaSistema::finishUpdate(const QString& error)
{
    m_animation->setVisible(false);
    m_mensagemErro = error;
    m_finished = true;

    // An empty error text means success. The message is shown first, then the signal is emitted,
    // the dialog is accepted, and last the program ender runs, restarting the program only after
    // success.
    const bool success = m_mensagemErro.isEmpty();
    if (success)
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Atualização efetuada com sucesso. O sistema será reiniciado."),
                    DialogButton::Ok, this);
    else
        ShowMessage(MessageKind::Error, QStringLiteral("Falha na atualização do sistema: ") + m_mensagemErro,
                    DialogButton::Ok, this);
    emit updateFinished(success);
    accept();
    if (m_endProgram)
        m_endProgram(success);
}

void TfrmAtualizaSistema::closeEvent(QCloseEvent* event)
{
    // Close requests are ignored until m_finished is set, which finishUpdate does before it calls
    // accept.
    if (!m_finished)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmAtualizaSistema::reject()
{
    // Escape goes through reject, so it is ignored in the same way until the update has finished.
    if (m_finished)
        QDialog::reject();
}
