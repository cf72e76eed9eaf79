#pragma once

#include "store/TCorrigeBase.h"

#include <QDialog>
#include <QPointer>

class BackgroundTask;
class QProgressBar;

// The repair window: "Manutenção", a busy bar, no close controls. On its first show it runs
// TCorrigeBase on a BackgroundTask; when the task ends it shows the outcome and closes,
// accepted when the file was rebuilt. The caller then ends the program (restarting it after a
// successful repair).
class TfrmCorrigeBaseDados : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCorrigeBaseDados(store::RepairSettings settings, QWidget* parent = nullptr);
    ~TfrmCorrigeBaseDados() override;

    const QString& MensagemErro() const { return m_mensagemErro; }

public slots:
    void reject() override; // Escape and the window manager's close do nothing while it runs

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TCorrigeBaseTerminate();

    store::RepairSettings m_settings;
    QString m_mensagemErro;
    QProgressBar* m_animation = nullptr;
    QPointer<BackgroundTask> m_task;
    bool m_started = false;
    bool m_finished = false;
};
