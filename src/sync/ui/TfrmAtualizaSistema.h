#pragma once

#include "sync/ApplicationUpdate.h"

#include <QDialog>
#include <QThread>
#include <functional>

class QProgressBar;
class QPushButton;

// The worker of the application update: downloads, sets aside and installs the new release.
class TAtualizaAplicacao : public QThread
{
    Q_OBJECT

public:
    TAtualizaAplicacao(UpdateSource source, QString programDir, QObject* parent = nullptr)
        : QThread(parent), m_source(std::move(source)), m_programDir(std::move(programDir))
    {
    }
    const UpdateOutcome& Outcome() const { return m_outcome; }

protected:
    void run() override { m_outcome = RunApplicationUpdate(m_source, m_programDir); }

private:
    UpdateSource m_source;
    QString m_programDir;
    UpdateOutcome m_outcome;
};

// "Atualização do sistema": starts the update by itself when first shown and cannot be closed by
// the user; when the worker ends it tells the result and the program ends (restarting after a
// successful update).
class TfrmAtualizaSistema : public QDialog
{
    Q_OBJECT

public:
    // Ends the program; restart is true after a successful update.
    using ProgramEnder = std::function<void(bool restart)>;

    TfrmAtualizaSistema(UpdateSource source, QString programDir, ProgramEnder endProgram,
                        QWidget* parent = nullptr);
    ~TfrmAtualizaSistema() override;

    const QString& MensagemErro() const { return m_mensagemErro; }
    bool Running() const { return m_worker != nullptr; }

signals:
    void updateFinished(bool success);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startUpdate();
    void finishUpdate();

    UpdateSource m_source;
    QString m_programDir;
    ProgramEnder m_endProgram;
    QString m_mensagemErro;
    TAtualizaAplicacao* m_worker = nullptr;
    QProgressBar* m_animation = nullptr;
    QPushButton* m_close = nullptr;
    bool m_started = false;
    bool m_finished = false;
};
