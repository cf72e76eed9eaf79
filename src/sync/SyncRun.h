#pragma once

#include "common/AppContext.h"
#include "server/TClientModule.h"
#include "store/Database.h"
#include "store/IOpenOrderRepricer.h"
#include "store/Settings.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcSync)

namespace datasync {

struct TableStep;

// Receives what a run reports, in the order it happens (the worker thread calls these).
class ISyncObserver
{
public:
    virtual ~ISyncObserver() = default;
    virtual void logLine(const QString& line) = 0;
    // Rows written by the step in progress out of the rows its answer holds; a total below 0
    // while the answer is still arriving (its rows are written as they come).
    virtual void progress(const QString& step, qint64 done, qint64 total) = 0;
};

// The repricing of the open orders after the prices were loaded (implemented by the orders).
using IOpenOrderRepricer = store::IOpenOrderRepricer;

struct SyncOptions
{
    bool fullProductLoad = false; // "Atualização Geral"
};

struct SyncOutcome
{
    bool failed = false;         // some step or check failed: nothing was recorded
    bool eraseLocalData = false; // the server asked for the local data to be erased
    bool versionDiffers = false; // the server expects another program version: no step ran
    QString mark;                // the stored mark when the run succeeded (the new LastUpdate)

    // What the run learned for the program's context; ApplySyncOutcome writes it there.
    std::optional<ServerSession> session;          // the server check and the steps' connections
    std::optional<double> sellerCode;              // the server's user row
    std::optional<store::CompanySettings> company; // the company step, read back from TB_EMPRESA
    std::optional<QString> publicAddress;          // refreshed when a successful run was recorded
};

// Writes what a run learned into the program's context (UI thread, after the run ended).
void ApplySyncOutcome(const SyncOutcome& outcome, AppContext& app);

// One synchronisation run without a window: the checks, every step in order, the closing work
// and the recording of a successful run. Reports through the observer. It reads the context it is
// given and works on its own copy: what it learned comes back in the outcome, never written to
// the caller's context. The database is the caller's connection and the server module the
// caller's, both used only by this run while it lasts.
class SyncRun
{
public:
    SyncRun(store::Database& db, const AppContext& app, TClientModule& server, ISyncObserver& observer,
            IOpenOrderRepricer* repricer = nullptr, SyncOptions options = {});
    SyncOutcome Execute();

    // The steps that follow the program's own logic (also used one by one in tests).
    void AtualizaProdutoJSON();
    void AtualizaOfertasJSON();
    void InsereAvisoComprasJSON();
    void AtualizaComunicacaoJSON();
    void AtualizaRespostasJSON();
    void RunTableStep(const TableStep& step);
    void RemapCustomerCodes();
    void AtualizaPedidosEmAberto();
    void RecordSuccessfulRun();

    bool failed() const { return m_failed; }
    const QString& mark() const { return m_mark; }
    // Set by the customer step when its transaction committed: the customer codes may be remapped.
    void NoteCustomersCommitted() { m_customersCommitted = true; }
    // Set by the company step after its commit: the settings now in TB_EMPRESA.
    void NoteCompanySettings(std::optional<store::CompanySettings> settings);

private:
    struct UserRecord
    {
        QString name;
        QString email;
        QString supervisor;
        QString state;
        QString eraseFlag;
    };

    bool authenticate();
    void eraseLocalData();
    void runSteps();
    void runStep(const QString& name);
    void runAlwaysDeletes();
    void refreshProductSearchIndex();
    void compactWhenDue();
    void fail(const QString& line);
    void log(const QString& line);
    void progress(const QString& step, qint64 done, qint64 total);
    std::function<void(qsizetype)> rowProgress(const QString& step, qint64 total);
    bool connectForStep();

    store::Database& m_db;
    AppContext m_app; // the run's own copy
    TClientModule& m_server;
    ISyncObserver& m_observer;
    IOpenOrderRepricer* m_repricer;
    SyncOptions m_options;

    bool m_failed = false;
    bool m_customersCommitted = false;
    QString m_mark; // InicioAtualizacao of this run
    UserRecord m_user;
    std::optional<double> m_sellerCode;
    std::optional<store::CompanySettings> m_company;
    std::optional<QString> m_publicAddress;
};

// Erases every local table the server's erase request names (DeletarDadosDeTodasTabelas), in
// one transaction. Throws store::DbError.
void DeletarDadosDeTodasTabelas(store::Database& db);

// Deletes the products that no price table (nor the previous prices) gives a price.
void RemoveProdutoSemPreco(store::Database& db);

// Why a synchronisation may not start now (a background task runs), or an empty text.
QString SyncBlockedReason(const AppContext& app);

} // namespace datasync
