#pragma once

#include "common/ui/BusyCursor.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class BackgroundTask;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
struct AppContext;
class TClientModule;
namespace store {
class Database;
}

// A fixed dialog: a title and no minimise or maximise. The close box is named because an X11 window
// manager offers every function (minimise and maximise included) to a window that names none; it
// acts as "&Sair" does.
inline constexpr Qt::WindowFlags kLoginWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

// "Acesso ao Sistema": the login. Closes itself (accepted) when the user is confirmed; "&Sair"
// or Escape rejects it, which ends the program.
class TfrmAcesso : public QDialog
{
    Q_OBJECT

public:
    // Opens the application update when the server expects another version.
    using UpdateOpener = std::function<void(TfrmAcesso& login)>;

    TfrmAcesso(store::Database& db, TClientModule& server, UpdateOpener openUpdate,
               QWidget* parent = nullptr);

    QLineEdit* edLogin() const { return m_login; }
    QLineEdit* edSenha() const { return m_password; }
    QPushButton* btAcessar() const { return m_access; }
    QPushButton* btSair() const { return m_quit; }
    bool Verifying() const { return !m_verification.isNull(); }

    void btAcessarClick();
    void btSairClick();

signals:
    // The verification ended and its outcome has been handled.
    void verificationFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void verificationDone(const AppContext& result);

    store::Database& m_db;
    TClientModule& m_server;
    UpdateOpener m_openUpdate;
    QLabel* m_status = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    QProgressBar* m_animation = nullptr;
    QPushButton* m_access = nullptr;
    QPushButton* m_quit = nullptr;
    BusyState m_busyState; // the check: the status and the bar shown, the fields and buttons disabled
    QPointer<BackgroundTask> m_verification; // LogaSistema on a worker (TVerificaUsuario)
    bool m_firstShow = true;
};
