#pragma once

#include "common/BackgroundTask.h"
#include "queries/ServerQuery.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
namespace store {
class Database;
}

// What the two server query windows share: the query on a worker with the busy animation, the
// buttons and the side bar held while it runs, and the messages of its end.
class ServerQueryWindow : public QWidget
{
    Q_OBJECT

public:
    ServerQueryWindow(store::Database& db, TClientModule& server, QWidget* parent);

    // Opens the application update when the server expects another version.
    void SetUpdateOpener(std::function<void(QWidget* parent)> opener) { m_openUpdate = std::move(opener); }
    bool Querying() const { return m_task != nullptr; }

    bool ConectouServidor() const { return m_result.ConectouServidor; }
    bool RecebeuCadastro() const { return m_result.RecebeuCadastro; }
    const QString& MensagemErro() const { return m_result.MensagemErro; }

signals:
    // A query started (true) or ended (false): the main window holds its side bar meanwhile.
    void busyChanged(bool busy);
    // The query's end was handled.
    void queryFinished();

protected:
    // Runs job on a worker (it must not touch the window); received() runs when the data came.
    void runQuery(std::function<ServerQueryResult()> job, std::function<void()> received);
    // The window's query and close buttons and grid, set by the window.
    void setControls(QPushButton* query, QPushButton* close, QTableView* grid);
    QProgressBar* busyIndicator() const { return m_busy; }
    store::Database& db() { return m_db; }
    TClientModule& server() { return m_server; }

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queryEnded(const ServerQueryResult& result, const std::function<void()>& received);

    store::Database& m_db;
    TClientModule& m_server;
    std::function<void(QWidget*)> m_openUpdate;
    ServerQueryResult m_result;
    QPointer<BackgroundTask> m_task;
    QProgressBar* m_busy = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_close = nullptr;
    QTableView* m_grid = nullptr;
};

// Rows alternate white and a light beige.
QColor AlternateRowColour(int row);
