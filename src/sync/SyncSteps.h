#pragma once

#include "common/AppContext.h"
#include "server/TSMClient.h"
#include "sync/ImportMapping.h"

#include <QString>

namespace datasync {

class SyncRun;
struct SyncSession;

// When a table step deletes the old rows of its table (always inside its transaction):
// A before the download, B after it whatever the answer, C only when the answer has rows,
// Keep never (steps that update rows in place).
enum class Strategy
{
    A,
    B,
    C,
    Keep
};

// The log texts of a step; an empty text is not logged. `count` follows the row count and
// `error` is followed by the error's message.
struct StepTexts
{
    QString start;
    QString count;
    QString none;
    QString end;
    QString error;
};

// What a step's server call needs.
struct StepRequest
{
    double seller = 0;
};

// What a step's hooks may touch.
struct StepScope
{
    store::Database& db;
    const DataSet& answer;
    SyncRun& run;
    AppContext& app;
};

// One download step of the common procedure, declared as data.
struct TableStep
{
    QString name;   // the step (and progress) name
    QString method; // the server method it calls
    QString table;  // the table it deletes by its strategy
    Strategy strategy = Strategy::A;
    bool resetSequence = false;
    StepTexts texts;
    const TableWrite& (*write)() = nullptr;
    DataSetContainer (*fetch)(const TSMClient& client, const StepRequest& request) = nullptr;
    const char* prepareSql = nullptr; // run after the transaction starts, before the download
    bool (*accept)(const DataSet& set, qsizetype row) = nullptr; // rows to write (all when null)
    void (*afterRows)(StepScope& scope) = nullptr;               // inside the transaction, after the rows
    void (*afterCommit)(StepScope& scope) = nullptr;             // after the commit
    bool trimAfter = false;                                      // trim the working set after the commit
};

// The table steps by name (every step of the common procedure).
const TableStep& Step(const QString& name);
const std::vector<TableStep>& TableSteps();

// The steps of a run in their order: a table step's name, or one of the steps with their own
// logic ("AtualizaProdutoJSON", "AtualizaOfertasJSON", "InsereAvisoComprasJSON",
// "AtualizaComunicacaoJSON", "AtualizaRespostasJSON").
const QStringList& RunOrder();
// The two steps that run after the always-run deletes.
const QStringList& LateSteps();

// The shared text of a failed connection.
QString ConnectionFailureText();

} // namespace datasync
