/*
 * Runs one data synchronisation at a time on a worker task and shows its log lines and progress in
 * this window. The outcome is applied on the UI thread. btAtualizarClick checks the blocking
 * reason and the internet connection, then disables the controls through m_busyState and starts
 * TVerificaProcessoThread. The task's callbacks feed appendLog and showProgress, and end in
 * FinalizaAtualizacao, which chooses one ending: erase and end the program, application update,
 * failure, or success and close. While m_run is set, Atualizar, Fechar and the window's close do
 * nothing, and the destructor waits for the job. In forced mode the first show starts a run, and
 * any close that does not follow a success asks for the program to end.
 */
#include "sync/ui/TfrmAtualizaTabelasSistema.h"

#include "common/BackgroundTask.h"
#include "common/Platform.h"
#include "common/ui/MessageBox.h"
#include "server/ServerEndpoints.h"
#include "sync/TVerificaProcessoThread.h"
#include "sync/ui/TfrmVersoes.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

TfrmAtualizaTabelasSistema::TfrmAtualizaTabelasSistema(store::Database& db, QWidget* parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("frmAtualizaTabelasSistema"));
    setWindowTitle(QStringLiteral(":: Atualização das Tabelas do Sistema"));
    buildWidgets();
    // F8 shows the choice of downloading every picture.
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    // Nothing hides the option again, so once revealed it stays visible for the window's life. Its
    // state is read only after a successful run.
    connect(f8, &QShortcut::activated, this, [this] { m_allImages->setVisible(true); });
}

TfrmAtualizaTabelasSistema::~TfrmAtualizaTabelasSistema()
{
    // m_run is a QPointer, so a task object that has already been deleted reads as null and is not
    // waited on.
    if (m_run)
        m_run->waitForJob(); // a run is never left half-way
}

void TfrmAtualizaTabelasSistema::buildWidgets()
{
    auto* title = new QLabel(QStringLiteral("Atualizar"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // The title is 1.4 times the default size, for example 10 pt becomes 14 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    title->setFont(titleFont);
    auto* subtitle =
        new QLabel(QStringLiteral("O programa verificará a versão atual dos dados na internet."), this);

    m_log = new QListWidget(this);
    m_log->setObjectName(QStringLiteral("lbLog"));
    m_log->setSelectionMode(QAbstractItemView::NoSelection);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("pbProgresso"));
    // An empty 0..1 bar before any run; showProgress replaces the range once the worker reports.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    // The busy indicator: a bar that keeps moving while a run is active.
    m_busy = NewBusyBar(this, QStringLiteral("aniTransmitindo"), 8);

    m_full = new QCheckBox(QStringLiteral("Atualização Geral"), this);
    m_full->setObjectName(QStringLiteral("cbAtualizacaoGeral"));
    m_allImages = new QCheckBox(QStringLiteral("Baixar todos arquivos de imagens"), this);
    m_allImages->setObjectName(QStringLiteral("cbBaixarImagens"));
    m_allImages->setVisible(false);

    m_btAtualizar = new QPushButton(QStringLiteral("&Atualizar"), this);
    m_btAtualizar->setObjectName(QStringLiteral("btAtualizar"));
    m_btHistorico = new QPushButton(QStringLiteral("&Histórico"), this);
    m_btHistorico->setObjectName(QStringLiteral("btHistorico"));
    m_btFechar = new QPushButton(QStringLiteral("&Fechar"), this);
    m_btFechar->setObjectName(QStringLiteral("btFechar"));
    // With auto-default off, no button becomes the default when it takes the focus, so Enter does
    // not silently start or close a run.
    for (QPushButton* button : {m_btAtualizar, m_btHistorico, m_btFechar})
        button->setAutoDefault(false);
    connect(m_btAtualizar, &QPushButton::clicked, this, &TfrmAtualizaTabelasSistema::btAtualizarClick);
    connect(m_btHistorico, &QPushButton::clicked, this, &TfrmAtualizaTabelasSistema::btHistoricoClick);
    connect(m_btFechar, &QPushButton::clicked, this, &TfrmAtualizaTabelasSistema::btFecharClick);
    // m_allImages is not in the list, so the picture option can still be changed during a run;
    // FinalizaAtualizacao reads it only at the end.
    m_busyState = BusyState({.bar = m_busy, .disabled = {m_btAtualizar, m_btHistorico, m_btFechar, m_full}});

    auto* options = new QHBoxLayout;
    options->addWidget(m_full);
    options->addWidget(m_allImages);
    options->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btAtualizar);
    buttons->addWidget(m_btHistorico);
    buttons->addWidget(m_btFechar);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addWidget(m_log, 1);
    layout->addWidget(m_progress);
    layout->addWidget(m_busy);
    layout->addLayout(options);
    layout->addLayout(buttons);
    resize(640, 480);
}

void TfrmAtualizaTabelasSistema::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows, such as a restore after minimising, neither clear the log nor start a second
    // run.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // The side bar stays off while the window is open; only closeNormally turns it back on.
    emit mainNavigationEnabled(false);
    m_btAtualizar->setFocus();
    m_log->clear();
    if (m_iniciaAutomatico)
        QTimer::singleShot(0, this, &TfrmAtualizaTabelasSistema::btAtualizarClick);
}

void TfrmAtualizaTabelasSistema::appendLog(const QString& line)
{
    m_log->addItem(line);
    m_log->scrollToBottom();
}

// The step name is not shown. A negative total switches the bar to busy mode.
void TfrmAtualizaTabelasSistema::showProgress(const QString&, qint64 done, qint64 total)
{
    if (total < 0) {
        m_progress->setRange(0, 0); // rows still arriving: their number is known at the end
        return;
    }
    // A total of 0 becomes 0..1 with value 0 rather than busy mode. A done count above the total
    // is held at the total, for example done 7 of 5 shows 5 of 5.
    m_progress->setRange(0, int(std::max<qint64>(total, 1)));
    m_progress->setValue(int(std::min(done, total)));
}

void TfrmAtualizaTabelasSistema::btAtualizarClick()
{
    // Also keeps a second click, or the forced start, from starting a run while one is active.
    if (m_run)
        return;
    const QString blocked = datasync::SyncBlockedReason(App());
    if (!blocked.isEmpty()) {
        ShowMessage(MessageKind::Information, blocked, DialogButton::Ok, this);
        return;
    }
    if (!IsInternetConnected()) {
        ShowMessage(
            MessageKind::Error,
            QStringLiteral("Necessário conexão com a internet para realizar a atualização dos dados."),
            DialogButton::Ok, this);
        return;
    }
    m_log->clear();
    m_busyState.set(true);
    // Resetting the outcome means LastOutcome never shows the previous run's result while a new
    // one is running.
    m_outcome = {};

    TVerificaProcessoThread::Settings settings;
    settings.databasePath = m_db.path();
    settings.endpoints = LoadServerEndpoints(App().AppDir);
    settings.options.fullProductLoad = m_full->isChecked();
    settings.repricer = m_repricer;
    settings.app = App();
    // The callbacks capture this; the destructor waits for the job, so the window outlives them.
    m_run = TVerificaProcessoThread::Start(
        this, std::move(settings),
        {.logLine = [this](const QString& line) { appendLog(line); },
         .progress = [this](const QString& step, qint64 done,
                            qint64 total) { showProgress(step, done, total); },
         .finished = [this](const datasync::SyncOutcome& outcome) { FinalizaAtualizacao(outcome); }});
}

void TfrmAtualizaTabelasSistema::FinalizaAtualizacao(const datasync::SyncOutcome& outcome)
{
    m_outcome = outcome;
    // m_run is cleared before anything else, so the btFecharClick at the end and any close event
    // are no longer held back by the guards meant for an active run.
    m_run = nullptr;
    // The only place where a run's results reach the program's context.
    datasync::ApplySyncOutcome(m_outcome, App());

    m_busyState.set(false);
    // A finished run shows a full bar; one that failed shows where it stopped.
    const bool succeeded = !m_outcome.failed && !m_outcome.versionDiffers;
    if (succeeded || m_progress->maximum() == 0)
        m_progress->setRange(0, 1);
    // In busy mode the maximum is 0, so the bar is reset to 0..1. A failed run keeps its last
    // value; the max() stops a reset value below the minimum from showing.
    m_progress->setValue(succeeded ? m_progress->maximum() : std::max(0, m_progress->value()));
    TrimWorkingSet();
    emit lastUpdateChanged();

    // The erase branch comes before the update and failure branches. The program end is requested
    // even when erasing throws; the error is only written to the log.
    if (m_outcome.eraseLocalData) {
        try {
            datasync::DeletarDadosDeTodasTabelas(m_db);
        } catch (const std::exception& error) {
            appendLog(QString::fromUtf8(error.what()));
        }
        requestProgramEnd();
        emit runFinished(false);
        return;
    }
    // The window stays open here, and in forced mode it still cannot be closed without ending the
    // program.
    if (m_outcome.versionDiffers) {
        ShowMessage(MessageKind::Information, QStringLiteral("Existe uma atualização do sistema disponível"),
                    DialogButton::Ok, this);
        emit applicationUpdateRequested();
        emit runFinished(false);
        return;
    }
    if (m_outcome.failed) {
        ShowMessage(MessageKind::Information, QStringLiteral("Falha na atualização. Tente novamente"),
                    DialogButton::Ok, this);
        emit runFinished(false);
        return;
    }
    // Pictures are requested only on this success path, using the state of the hidden option.
    emit imagesDownloadRequested(m_allImages->isChecked());
    ShowMessage(MessageKind::Information, QStringLiteral("Atualização finalizada."), DialogButton::Ok, this);
    // The forced mode is cleared first, so the btFecharClick below takes the normal close and
    // accept path rather than asking for the program to end.
    m_iniciaAutomatico = false;
    emit runFinished(true);
    btFecharClick();
}

void TfrmAtualizaTabelasSistema::requestProgramEnd()
{
    m_programMustEnd = true;
    emit programEndRequested();
    // The dialog ends as Rejected, so the caller's exec() returns without closeNormally having
    // run.
    done(QDialog::Rejected);
}

void TfrmAtualizaTabelasSistema::btFecharClick()
{
    if (m_run)
        return;
    // In forced mode, Fechar cannot leave the window open with the program in use; it asks for the
    // program to end.
    if (m_iniciaAutomatico) {
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Necessário finalizar a atualização para utilizar o sistema"),
                    DialogButton::Ok, this);
        requestProgramEnd();
        return;
    }
    closeNormally();
    accept();
}

// What every close outside the forced mode does.
void TfrmAtualizaTabelasSistema::closeNormally()
{
    // Rolls back a transaction left open on the window's own connection, so it is not carried past
    // the window.
    if (m_db.inTransaction())
        m_db.RollbackTransaction();
    emit mainNavigationEnabled(true);
    // Only a normal close clears the update-at-start flag; the forced-mode paths leave it set.
    emit startupSyncCleared();
}

void TfrmAtualizaTabelasSistema::btHistoricoClick()
{
    // Over the window's panels, as the notes of the first start lie over the main panel.
    ShowReleaseNotes(m_db, ReleaseNotesFilter::All, QRect(mapToGlobal(QPoint(0, 0)), size()), this);
}

void TfrmAtualizaTabelasSistema::reject()
{
    // m_closing is set only while closeEvent runs QDialog::closeEvent, which calls reject().
    // Without this check, a title-bar close would run btFecharClick after closeEvent had already
    // handled the close.
    if (m_closing) {
        QDialog::reject();
        return;
    }
    // Esc acts as "&Fechar" while that button is enabled.
    if (m_btFechar->isEnabled())
        btFecharClick();
}

void TfrmAtualizaTabelasSistema::closeEvent(QCloseEvent* event)
{
    if (m_run) {
        // A run cannot be left half-way: the window closes when it ends.
        event->ignore();
        return;
    }
    // Unlike requestProgramEnd, this branch does not call done(), because the base close handling
    // below ends the dialog.
    if (m_iniciaAutomatico) {
        ShowMessage(MessageKind::Information,
                    QStringLiteral("Necessário finalizar atualização para acesso ao sistema!"),
                    DialogButton::Ok, this);
        m_programMustEnd = true;
        emit programEndRequested();
    } else {
        closeNormally();
    }
    // The dialog's own close handling rejects it; that is not "&Fechar" again.
    m_closing = true;
    QDialog::closeEvent(event);
    m_closing = false;
}
