#pragma once

#include "sync/ApplicationUpdate.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class BackgroundTask;
class QProgressBar;
class QPushButton;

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

    const QString& MensagemErro() const { return m_mensagemErro; }
    bool Running() const { return !m_update.isNull(); }

signals:
    void updateFinished(bool success);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void startUpdate();
    void finishUpdate(const QString& error);

    UpdateSource m_source;
    QString m_programDir;
    ProgramEnder m_endProgram;
    QString m_mensagemErro;
    QPointer<BackgroundTask> m_update; // the download and installation, on a worker
    QProgressBar* m_animation = nullptr;
    QPushButton* m_close = nullptr;
    bool m_started = false;
    bool m_finished = false;
};
