/*
 * Base of windows that run a server query in the background and show its result. A subclass hands
 * over its buttons and grid with setControls before layOut and runQuery, which both use them. It
 * sets the messages with setQueryTexts and starts a query after canStartQuery agrees, passing a
 * job made by serverJob. runQuery disables both buttons, freezes the grid and starts the task. The
 * task's completion calls queryEnded, which restores the controls and then either calls the
 * caller's `received` or reports the end through ShowServerEnd. Escape on any child presses the
 * close button while it is enabled, and a running query keeps the window from closing.
 */
#include "common/ui/ServerQueryWindow.h"

#include "common/Platform.h"
#include "common/ui/BusyCursor.h"
#include "common/ui/EditFields.h"
#include "common/ui/MessageBox.h"
#include "store/Database.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

ServerQueryWindow::ServerQueryWindow(store::Database& db, TClientModule& server, QWidget* parent)
    : QWidget(parent), m_db(db), m_server(server)
{
    m_busy = NewBusyBar(this, QStringLiteral("aniBusca"));
}

QString ServerQueryWindow::databasePath() const
{
    return m_db.path();
}

bool ServerQueryWindow::canStartQuery()
{
    // A second query does not start while one is running; this returns without any message.
    if (Querying())
        return false;
    if (!IsInternetConnected()) {
        ShowMessage(MessageKind::Error, m_offlineText, DialogButton::Ok, this);
        return false;
    }
    return true;
}

std::function<ServerQueryResult()>
ServerQueryWindow::serverJob(std::function<void(const TSMClient&, const AppContext&)> call)
{
    // The path and the AppContext are copied here on the UI thread; the server module is captured
    // by reference, so it must outlive the job.
    return [&server = m_server, path = databasePath(), app = App(), call = std::move(call)] {
        return RunServerQuery(server, path, app, [&](const TSMClient& client) { call(client, app); });
    };
}

void ServerQueryWindow::setQueryTexts(QString offline, QString queryFailed)
{
    m_offlineText = std::move(offline);
    m_queryFailedText = std::move(queryFailed);
}

void ServerQueryWindow::layOut(QWidget* parameters, QWidget* body)
{
    auto* foot = new QHBoxLayout;
    foot->addWidget(m_busy, 1);
    foot->addStretch(1);
    foot->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(parameters);
    // Without a body of its own the window shows the result grid.
    layout->addWidget(body ? body : m_grid, 1);
    layout->addLayout(foot);
    // Filters go on the children that exist now; widgets created later do not get the Escape
    // handling.
    installKeys();
}

void ServerQueryWindow::installKeys()
{
    InstallEnterMovesFocus(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void ServerQueryWindow::setControls(QPushButton* query, QPushButton* close, QTableView* grid)
{
    m_query = query;
    m_close = close;
    m_grid = grid;
}

void ServerQueryWindow::runQuery(std::function<ServerQueryResult()> job, std::function<void()> received)
{
    // Every query starts without the last one's error.
    m_result = ServerQueryResult();
    m_busy->setVisible(true);
    m_query->setEnabled(false);
    m_close->setEnabled(false);
    // The grid is not repainted while the query runs; queryEnded turns updates back on.
    m_grid->setUpdatesEnabled(false);
    emit busyChanged(true);
    m_task = StartBackgroundTask(
        this, [job = std::move(job)](TaskControl&) { return job(); },
        [this, received = std::move(received)](TaskOutcome<ServerQueryResult> outcome) {
            // When the task produced no value, its error text goes into MensagemErro, so the
            // failure reaches queryEnded like one the server reported.
            ServerQueryResult result = outcome.value.value_or(ServerQueryResult());
            if (!outcome.value)
                result.MensagemErro = outcome.error;
            queryEnded(result, received);
        });
}

void ServerQueryWindow::queryEnded(const ServerQueryResult& result, const std::function<void()>& received)
{
    // The finished task is dropped before the result is handled.
    m_task = nullptr;
    m_result = result;
    m_busy->setVisible(false);
    m_grid->setUpdatesEnabled(true);
    emit busyChanged(false);
    // The data came: the window shows it; any other end is told as every server query tells it.
    if (ClassifyServerQuery(result) == ServerQueryEnd::Received)
        received();
    else
        ShowServerEnd(this, result, m_queryFailedText, QString(), m_openUpdate);
    // Both buttons come back only after any message has been closed, because ShowMessage is modal.
    m_query->setEnabled(true);
    m_close->setEnabled(true);
    // Focus goes to the grid only when it can take it.
    if (m_grid->isVisible() && m_grid->isEnabled())
        m_grid->setFocus();
    emit queryFinished();
}

void ServerQueryWindow::closeEvent(QCloseEvent* event)
{
    // A running query keeps the window.
    if (Querying())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool ServerQueryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // During a query the close button is disabled, so Escape passes on to the normal handling.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        m_close && m_close->isEnabled()) {
        m_close->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ShowServerEnd(QWidget* parent, const ServerQueryResult& result, const QString& failed,
                   const QString& received, const std::function<void(QWidget* parent)>& openUpdate)
{
    // Received with empty `received` text shows nothing. OfferUpdate shows the update notice, then
    // opens the update only when a callback was given.
    switch (ClassifyServerQuery(result)) {
    case ServerQueryEnd::Received:
        if (!received.isEmpty())
            ShowMessage(MessageKind::Information, received, DialogButton::Ok, parent);
        break;
    case ServerQueryEnd::OfferUpdate:
        ShowMessage(MessageKind::Information, QString::fromUtf8(kUpdateAvailableText), DialogButton::Ok,
                    parent);
        if (openUpdate)
            openUpdate(parent);
        break;
    case ServerQueryEnd::Failed:
        ShowMessage(MessageKind::Error, ServerQueryFailureText(result, failed), DialogButton::Ok, parent);
        break;
    }
}
