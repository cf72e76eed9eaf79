#pragma once

#include "common/AppContext.h"
#include "server/TSMClient.h"
#include "sync/ImportMapping.h"

#include <QString>
#include <optional>

namespace datasync {

class SyncRun;
struct SyncSession;

// When a table step deletes the old rows of its table (always inside its transaction):
// A and B whatever the answer holds (before or after the download is the same inside the
// transaction), C only when the answer has rows,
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

// What a step's hooks may touch. `answer` holds the answer's columns and its first row (no row
// when the answer had none): the rows themselves were written as they arrived.
struct StepScope
{
    store::Database& db;
    const DataSet& answer;
    SyncRun& run;
    AppContext& app;
};

// What a step that updates rows in place gives every row its answer does not update, as the SET
// list of an UPDATE and the condition of a row that does not hold those values yet. The answer's
// rows are written first and the other rows reset after them, inside the step's transaction: the
// table ends as if every row had been reset before the download, while a row whose values do not
// change is not written at all.
struct RowReset
{
    const char* assignments = nullptr;
    const char* differs = nullptr;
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
    // Calls the server method; the answer's rows reach the sink as they arrive.
    void (*fetch)(const TSMClient& client, const StepRequest& request, RowSink& sink) = nullptr;
    RowReset reset{}; // steps that update rows in place: the rows the answer leaves out
    // An UPDATE step whose answer brings nearly every row of its table: the table is read once
    // beforehand and only the rows that change are written (MappedWrite::holdRows).
    bool readTableFirst = false;
    // Rows to write (all when null); the context holds the row's position in the answer.
    bool (*accept)(const DataSet& set, qsizetype row, const ImportContext& context) = nullptr;
    void (*afterRows)(StepScope& scope) = nullptr;   // inside the transaction, after the rows
    void (*afterCommit)(StepScope& scope) = nullptr; // after the commit
    bool trimAfter = false;                          // trim the working set after the commit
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

// Restarts the automatic ids of a table at 1.
void ResetSequence(store::Database& db, const QString& table);
// Deletes every row of the step's table (and restarts its ids when the step says so).
void DeleteStepRows(store::Database& db, const TableStep& step);

// The partial index of the product rows whose stock flags or application text differ from what a
// load leaves; made when missing (the first run after it existed builds it in one pass).
void EnsureUnsettledProductIndex(store::Database& db);
// Before an incremental product load: the rows that differ get TEM_ESTOQUE_FILIAL 'N',
// TEM_ESTOQUE_PADRAO from ESTOQUE and an empty APLICACAO for a NULL one; the others already have
// them. Makes the index when missing.
void SettleKeptProducts(store::Database& db);

// Writes a table step's answer row by row as it arrives, inside the caller's transaction. The
// answer must hold one dataset; the old rows go as the step's strategy says.
//
// A step that replaces its whole table mostly brings back the rows it wrote the day before, in
// the same order. Where the table allows it, the loader first compares each row with the one the
// table holds at its position (rowid 1, 2, ...: where the delete and the inserts would put it),
// and writes nothing while they are the same. At the first row that differs it deletes the rows
// from that position on and inserts from there; at the end it deletes the rows the answer no
// longer brings. The table ends exactly as the delete and the inserts would leave it (the
// sequence included), and a row changed by anything else is found by the comparison.
class TableLoader : public RowSink
{
public:
    TableLoader(store::Database& db, const TableStep& step, ImportContext context, RowProgress progress);

    void begin(int index, const DataSet& set) override;
    void row(int index, const DataSet& set, qsizetype row) override;
    void end(int index, qsizetype rows) override;

    // After the call: throws as an answer without its dataset does; then resets the rows the
    // answer left out, when the step says so.
    void finish();
    qsizetype rows() const { return m_rows; }
    // The answer's columns and its first row.
    const DataSet& answer() const { return m_first; }

private:
    void keepRowsBefore(qsizetype position);

    store::Database& m_db;
    const TableStep& m_step;
    ImportContext m_context;
    RowProgress m_progress;
    std::optional<MappedWrite> m_write;
    TableWrite m_sameWrite;            // the comparison of a row with the stored one (m_same reads it)
    std::optional<MappedWrite> m_same; // while every row so far is the one the table holds
    qsizetype m_written = 0;           // rows written or kept, which is the next row's position
    QString m_keptColumns;             // the table's columns besides the rowid, quoted
    TableWrite m_keysWrite;            // the keys of the rows written, when the step resets others
    std::optional<MappedWrite> m_keys;
    bool m_holding = false; // m_write holds the table's rows (readTableFirst)
    DataSet m_first;
    bool m_begun = false;
    qsizetype m_rows = 0;
};

// The product answer row by row as it arrives. An incremental load first deletes the rows that
// held the row's code when the load began, then inserts the row unless it is a deletion
// ("EXCLUIR"); a full load inserts every other row.
//
// Every product row ends a load with TEM_ESTOQUE_FILIAL 'N', TEM_ESTOQUE_PADRAO 'S' when ESTOQUE > 0
// (else 'N', or the value the answer gave a row it brought), APLICACAO never NULL, and one row per
// code (the newest). The rows a load brings get that in `tidy`, by their ids; the rows an
// incremental load keeps get it before the load (SettleKeptProducts), through a partial index of
// the rows that differ: a later step changes ESTOQUE without the flag. Neither goes over the table.
class ProductLoader : public RowSink
{
public:
    ProductLoader(store::Database& db, bool incremental, RowProgress progress);

    void begin(int index, const DataSet& set) override;
    void row(int index, const DataSet& set, qsizetype row) override;
    void end(int index, qsizetype rows) override;

    void finish() const;
    // After finish: the rows brought by this load are settled, and of a code received twice only
    // the newest row stays.
    void tidy();
    qsizetype rows() const { return m_rows; }

private:
    store::Database& m_db;
    bool m_incremental;
    RowProgress m_progress;
    qint64 m_lastIdBefore = 0;
    std::optional<MappedWrite> m_insert;
    std::optional<MappedWrite> m_delete;
    int m_description = -1;
    bool m_begun = false;
    qsizetype m_rows = 0;
};

} // namespace datasync
