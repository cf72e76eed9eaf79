#pragma once

#include "common/AppContext.h"

#include <QThread>

class TClientModule;

// Runs LogaSistema off the UI thread on its own copy of the context; the caller reads Context()
// after finished().
class TVerificaUsuario : public QThread
{
    Q_OBJECT

public:
    TVerificaUsuario(QString databasePath, TClientModule& server, AppContext context, QString usuario,
                     QString senha, QObject* parent = nullptr);

    const AppContext& Context() const { return m_context; }

protected:
    void run() override;

private:
    QString m_databasePath;
    TClientModule& m_server;
    AppContext m_context;
    QString m_usuario;
    QString m_senha;
};

// Copies what the login verification writes from the worker's context into the program's.
void TakeLoginResult(const AppContext& from, AppContext& to);
