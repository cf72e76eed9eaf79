#pragma once

#include "store/TCorrigeBase.h"

#include <QDialog>

class QProgressBar;
class QThread;

// The repair window: "Manutenção", a busy bar, no close controls. On its first show it runs
// TCorrigeBase on a worker thread; when the worker ends it shows the outcome and closes,
// accepted when the file was rebuilt. The caller then ends the program (restarting it after a
// successful repair).
class TfrmCorrigeBaseDados : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmCorrigeBaseDados(store::RepairSettings settings, QWidget* parent = nullptr);
    ~TfrmCorrigeBaseDados() override;

    const QString& MensagemErro() const { return m_worker.MensagemErro(); }

public slots:
    void reject() override; // Escape and the window manager's close do nothing while it runs

protected:
    void showEvent(QShowEvent* event) override;

private:
    void TCorrigeBaseTerminate();

    store::TCorrigeBase m_worker;
    QProgressBar* m_animation = nullptr;
    QThread* m_thread = nullptr;
    bool m_started = false;
    bool m_finished = false;
};
