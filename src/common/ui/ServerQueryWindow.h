#pragma once

#include "common/BackgroundTask.h"
#include "common/ui/RowTableModel.h"
#include "server/ServerQuery.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QProgressBar;
class QPushButton;
class QTableView;
class TClientModule;
namespace store {
class Database;
}

// What the windows that ask the server share: the query on a worker with the busy animation, the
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
    // False, after telling the user, while a query runs or without internet.
    bool canStartQuery();
    // Empties the model, runs fetch on a worker with a proxy of the server (after the server check)
    // and shows its rows when they came.
    template <typename Row>
    void queryRows(RowTableModel<Row>* model, std::function<std::vector<Row>(const TSMClient&)> fetch);
    // A job for runQuery: the server check, then call with a proxy and a copy of the context.
    std::function<ServerQueryResult()>
    serverJob(std::function<void(const TSMClient&, const AppContext&)> call);
    // Runs job on a worker (it must not touch the window); received() runs when the data came.
    void runQuery(std::function<ServerQueryResult()> job, std::function<void()> received);
    // The window's query and close buttons and grid, set by the window.
    void setControls(QPushButton* query, QPushButton* close, QTableView* grid);
    // The parameters above the grid, the busy indicator and the close button below it; Enter moves
    // to the next control and Esc closes. `body` takes the grid's place when the window has more.
    void layOut(QWidget* parameters, QWidget* body = nullptr);
    // Enter moves to the next control and Esc closes, for a window that lays itself out.
    void installKeys();
    // The texts of a refusal without internet and of a failed query ("Erro ao consultar ...: ").
    void setQueryTexts(QString offline, QString queryFailed);
    QProgressBar* busyIndicator() const { return m_busy; }
    store::Database& db() { return m_db; }
    TClientModule& server() { return m_server; }
    QString databasePath() const;

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queryEnded(const ServerQueryResult& result, const std::function<void()>& received);

    store::Database& m_db;
    TClientModule& m_server;
    std::function<void(QWidget*)> m_openUpdate;
    QString m_offlineText =
        QString::fromUtf8("Necessário conexão com a internet para consultar cadastro de clientes.");
    QString m_queryFailedText = QStringLiteral("Erro ao consultar os clientes: ");
    ServerQueryResult m_result;
    QPointer<BackgroundTask> m_task;
    QProgressBar* m_busy = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_close = nullptr;
    QTableView* m_grid = nullptr;
};

// Tells how a search or a save on the server ended: `received` when the data came (nothing when
// empty), the update offer when the server expects another program version, otherwise the
// connection failure or `failed` + the reason + ".".
void ShowServerEnd(QWidget* parent, const ServerQueryResult& result, const QString& failed,
                   const QString& received, const std::function<void(QWidget* parent)>& openUpdate);

template <typename Row>
void ServerQueryWindow::queryRows(RowTableModel<Row>* model,
                                  std::function<std::vector<Row>(const TSMClient&)> fetch)
{
    model->setRows({});
    auto rows = std::make_shared<std::vector<Row>>();
    runQuery(
        [&server = m_server, path = databasePath(), app = App(), fetch = std::move(fetch), rows] {
            return RunServerQuery(server, path, app, [&](const TSMClient& client) { *rows = fetch(client); });
        },
        [model, rows] { model->setRows(std::move(*rows)); });
}
