/*
 * Wraps the SQLite C interface in a connection (Database), prepared statements (Statement),
 * results read whole (Rows) and scoped units of work (Transaction). Each engine failure becomes a
 * DbError that carries the extended result code, with a Portuguese cause in front of the engine's
 * message for the codes causeOf knows. run, select and scalar borrow statements through
 * Database::cached, which keeps up to 64 prepared statements per connection keyed by their SQL
 * text and resets them when the borrowing handle goes. Transaction begins a real transaction when
 * none is open and a savepoint otherwise, and rolls back in its destructor unless commit() ran.
 */
#include "store/Database.h"

#include <sqlite3.h>
#include <unordered_map>
#include <utility>

// The category ~Transaction uses to report a rollback that failed.
Q_LOGGING_CATEGORY(lcStore, "rep.store")

namespace store {

namespace {

// The causes a representative can act on, said in Portuguese before the engine's own words
// (kept for support).
QString causeOf(int code)
{
    // An extended code keeps its primary code in the low byte, so an extended busy code such as
    // SQLITE_BUSY_SNAPSHOT is treated here as SQLITE_BUSY.
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral(
            "a base de dados está em uso por outra operação (uma atualização em andamento?); "
            "tente novamente em instantes");
    case SQLITE_FULL:
        return QStringLiteral("não há espaço livre no disco");
    case SQLITE_READONLY:
        return QStringLiteral(
            "a base de dados não pode ser alterada (arquivo ou pasta somente para leitura)");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("o arquivo da base de dados está danificado");
    case SQLITE_CANTOPEN:
        return QStringLiteral("o arquivo da base de dados não pode ser aberto");
    // Any other code gets no cause, and the caller shows the engine's message alone.
    default:
        return {};
    }
}

QString engineMessage(sqlite3* db, int rc)
{
    // With a connection the extended code and message come from it; with none, as when opening
    // failed before a handle existed, only rc and its generic text are available.
    const int code = db ? sqlite3_extended_errcode(db) : rc;
    const QString engine = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const QString cause = causeOf(code);
    // With a known cause the result is the cause followed by the engine's words in parentheses.
    return cause.isEmpty() ? engine : cause + QStringLiteral(" (") + engine + u')';
}

[[noreturn]] void throwEngine(sqlite3* db, int rc)
{
    // The code is chosen the same way engineMessage chooses it, so the thrown code matches the
    // cause written in the message.
    throw DbError(engineMessage(db, rc), db ? sqlite3_extended_errcode(db) : rc);
}

QString normalisedColumn(const QString& name)
{
    // Upper-casing makes Statement's column map case-insensitive, as Rows::columnIndex is.
    return name.toUpper();
}

} // namespace

QString QuoteIdentifier(const QString& name)
{
    // For example, a"b becomes "a""b", quotes included.
    return '"' + QString(name).replace('"', QStringLiteral("\"\"")) + '"';
}

// The message is stored as UTF-8 through toStdString, and message() decodes it back with fromUtf8.
DbError::DbError(const QString& message, int code) : std::runtime_error(message.toStdString()), m_code(code)
{
}

// ---- Rows

int Rows::columnIndex(const QString& name) const
{
    // Scanning from the left means that, of two equal names, the first one wins.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Rows::value(int row, const QString& column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        throw DbError(QString("coluna inexistente: %1").arg(column), SQLITE_ERROR);
    // The column is checked before the row, so an unknown column throws even when the result has
    // no rows.
    if (row < 0 || row >= rows.size())
        throw DbError(QString("linha inexistente: %1 de %2").arg(row).arg(rows.size()), SQLITE_RANGE);
    return rows.at(row).at(index);
}

QString Rows::text(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? QString() : v.toString();
}

double Rows::number(int row, const QString& column) const
{
    const QVariant v = value(row, column);
    return v.isNull() ? 0.0 : v.toDouble();
}

// ---- Statement

Statement::Statement(sqlite3_stmt* stmt, sqlite3* db) : m_stmt(stmt), m_db(db) {}

Statement::~Statement()
{
    // A default or moved-from statement holds null, and finalizing null does nothing.
    sqlite3_finalize(m_stmt);
}

// The source keeps null handles, so its destructor finalizes nothing; the column map moves along
// with the handle.
Statement::Statement(Statement&& other) noexcept
    : m_stmt(std::exchange(other.m_stmt, nullptr)), m_db(std::exchange(other.m_db, nullptr)),
      m_columns(std::move(other.m_columns))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // This statement's own handle is finalized before it takes the other's, so it is never
        // leaked.
        sqlite3_finalize(m_stmt);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_db = std::exchange(other.m_db, nullptr);
        m_columns = std::move(other.m_columns);
    }
    return *this;
}

void Statement::fail(int rc) const
{
    throwEngine(m_db, rc);
}

int Statement::parameterIndex(const QString& name) const
{
    if (!m_stmt)
        throw DbError("comando não preparado", SQLITE_MISUSE);
    // The name must include its prefix (":CODIGO"); the engine answers 0 when the statement has no
    // parameter of that name.
    const int index = sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData());
    if (index == 0)
        throw DbError(QString("parâmetro inexistente: %1").arg(name), SQLITE_RANGE);
    return index;
}

bool Statement::hasParameter(const QString& name) const
{
    // This check does not throw, for callers whose statements may or may not carry a parameter.
    return m_stmt && sqlite3_bind_parameter_index(m_stmt, name.toUtf8().constData()) != 0;
}

Statement& Statement::bind(const QString& name, const QString& value)
{
    // It goes through bindCopy, so an empty text is bound as NULL, just as bind(name, QVariant)
    // binds it.
    bindCopy(parameterIndex(name), value.toUtf8(), /*asText=*/true);
    return *this;
}

Statement& Statement::bind(const QString& name, qint64 value)
{
    // parameterIndex throws before any engine call when the statement is unprepared or the name is
    // unknown.
    const int rc = sqlite3_bind_int64(m_stmt, parameterIndex(name), value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(const QString& name, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, parameterIndex(name), value);
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bindNull(const QString& name)
{
    const int rc = sqlite3_bind_null(m_stmt, parameterIndex(name));
    if (rc != SQLITE_OK)
        fail(rc);
    return *this;
}

Statement& Statement::bind(const QString& name, const QVariant& value)
{
    bindValue(parameterIndex(name), value);
    return *this;
}

void Statement::bindValue(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // A bool is bound as the integer 0 or 1, and the char types are bound as numbers, not as
        // text.
        return bindInteger(index, value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned 64-bit values are cast to the signed 64-bit integer that the engine stores.
        return bindInteger(index, qint64(value.toULongLong()));
    case QMetaType::Double:
    case QMetaType::Float:
        return bindReal(index, value.toDouble());
    case QMetaType::QByteArray:
        return bindCopy(index, value.toByteArray(), /*asText=*/false);
    default:
        // Every other type, QString included, is bound as its QVariant text form.
        return bindCopy(index, value.toString().toUtf8(), /*asText=*/true);
    }
}

void Statement::bindCopy(int index, const QByteArray& bytes, bool asText)
{
    // An empty text or blob is bound as NULL; bindUtf8 is the only way here to store an empty
    // string.
    if (bytes.isEmpty())
        return bindNull(index);
    // With SQLITE_TRANSIENT the engine copies the bytes, so the temporary QByteArray may go away
    // once the call returns.
    const int rc =
        asText ? sqlite3_bind_text(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT)
               : sqlite3_bind_blob(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK)
        fail(rc);
}

int Statement::parameterCount() const
{
    return m_stmt ? sqlite3_bind_parameter_count(m_stmt) : 0;
}

void Statement::bindUtf8(int index, QByteArrayView utf8)
{
    // A null pointer would bind NULL: an empty text points at a literal.
    const char* text = utf8.isEmpty() ? "" : utf8.data();
    // With SQLITE_STATIC nothing is copied, which is why the header requires the caller to keep
    // the bytes alive.
    const int rc = sqlite3_bind_text(m_stmt, index, text, int(utf8.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindInteger(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindReal(int index, double value)
{
    const int rc = sqlite3_bind_double(m_stmt, index, value);
    if (rc != SQLITE_OK)
        fail(rc);
}

void Statement::bindNull(int index)
{
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK)
        fail(rc);
}

Statement& Statement::bindAll(const Params& params)
{
    // Each value follows the QVariant rules of bind; an unknown name throws and leaves the earlier
    // bindings in place.
    for (const auto& [name, value] : params)
        bind(name, value);
    return *this;
}

bool Statement::step()
{
    if (!m_stmt)
        throw DbError("comando não preparado", SQLITE_MISUSE);
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The statement is put back at its start before fail throws, so a cached statement is not left
    // halfway through a run.
    sqlite3_reset(m_stmt);
    fail(rc);
}

void Statement::execute()
{
    // Any rows the statement produces are thrown away.
    while (step()) {
    }
    reset();
}

void Statement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

void Statement::clearBindings()
{
    if (m_stmt)
        sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString Statement::columnName(int index) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, index));
}

QString Statement::declaredType(int index) const
{
    // The engine gives null for an expression column, which becomes an empty QString.
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, index));
}

// The name map is built on the first call, walking the columns from last to first so that the
// first of two equal names overwrites the later one: for CODIGO, NOME, CODIGO the name CODIGO maps
// to 0.
bool Statement::hasColumn(const QString& name) const
{
    // A name given twice (a join of two tables with the same column) reads the first, as Rows does.
    if (m_columns.isEmpty())
        for (int i = columnCount() - 1; i >= 0; --i)
            m_columns.insert(normalisedColumn(columnName(i)), i);
    return m_columns.contains(normalisedColumn(name));
}

int Statement::columnIndex(const QString& name) const
{
    if (!hasColumn(name))
        throw DbError(QString("coluna inexistente: %1").arg(name), SQLITE_ERROR);
    return m_columns.value(normalisedColumn(name));
}

bool Statement::isNull(const QString& column) const
{
    // This reads the current row, so it only means something after step() has returned true.
    return sqlite3_column_type(m_stmt, columnIndex(column)) == SQLITE_NULL;
}

QString Statement::text(const QString& column) const
{
    // Numbers read as text the way fetched rows give them (7, not the engine's 7.0).
    const QVariant v = value(columnIndex(column));
    return v.isNull() ? QString() : v.toString();
}

double Statement::number(const QString& column) const
{
    // The engine reads NULL as 0.0 and converts text to a number.
    return sqlite3_column_double(m_stmt, columnIndex(column));
}

qint64 Statement::integer(const QString& column) const
{
    return sqlite3_column_int64(m_stmt, columnIndex(column));
}

QVariant Statement::value(const QString& column) const
{
    return value(columnIndex(column));
}

QVariant Statement::value(int index) const
{
    // The QVariant type follows each stored value rather than the declared type, so one column can
    // give different types from row to row.
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_TEXT: {
        // The text is fetched before its byte count, so the count is the length of its UTF-8 form.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, index));
        return QVariant(QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, index)));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, index));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, index)));
    }
    default:
        return QVariant();
    }
}

Rows Statement::fetchAll()
{
    // The column names are read before stepping, so an empty result still lists its columns.
    Rows result;
    const int count = columnCount();
    for (int i = 0; i < count; ++i)
        result.columns.append(columnName(i));
    while (step()) {
        QVariantList row;
        row.reserve(count);
        for (int i = 0; i < count; ++i)
            row.append(value(i));
        result.rows.append(std::move(row));
    }
    // The reset keeps the bindings, so the statement can run again with the same values.
    reset();
    return result;
}

// ---- Database

// Kept statements by their text. Bounded: past the limit the least recently used goes.
struct Database::StatementCache
{
    // The 65th distinct SQL text evicts an entry before it is added.
    static constexpr size_t kLimit = 64;
    struct Entry
    {
        Statement statement;
        // This is true while a Cached handle holds the entry, and evictOne skips entries that are
        // in use.
        bool inUse = false;
        // The clock value when the entry was last handed out; a lower value means it was used
        // longer ago.
        quint64 lastUse = 0;
    };
    // Each entry lives behind a unique_ptr so its address stays fixed when the map rehashes,
    // because Cached points into it.
    std::unordered_map<QString, std::unique_ptr<Entry>> entries;
    quint64 clock = 0;

    // This removes the unused entry with the smallest lastUse. When every entry is in use, nothing
    // is removed and the map grows past kLimit.
    void evictOne()
    {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (!it->second->inUse &&
                (oldest == entries.end() || it->second->lastUse < oldest->second->lastUse))
                oldest = it;
        if (oldest != entries.end())
            entries.erase(oldest);
    }
};

// A handle that owns a fresh statement must point at its own m_own after the move, not the
// source's; a handle on a kept statement copies the pointer. m_inUse is set to null on the source
// so its destructor does nothing.
Database::Cached::Cached(Cached&& other) noexcept
    : m_own(std::move(other.m_own)),
      m_statement(other.m_statement == &other.m_own ? &m_own : other.m_statement),
      m_inUse(std::exchange(other.m_inUse, nullptr))
{
    other.m_statement = nullptr;
}

Database::Cached::~Cached()
{
    // A fresh statement (m_inUse null) is finalized by m_own's destructor and needs no reset.
    if (!m_inUse)
        return;
    // The statement is reset and cleared before the flag is released, so the next user gets it in
    // a clean state.
    m_statement->reset();
    m_statement->clearBindings();
    *m_inUse = false;
}

Database::Cached Database::cached(const QString& sql)
{
    requireOpen();
    // The cache is created on the first use of cached().
    if (!m_cache)
        m_cache = std::make_unique<StatementCache>();
    auto found = m_cache->entries.find(sql);
    if (found == m_cache->entries.end()) {
        // Preparing comes first, so SQL that fails to prepare throws without evicting anything.
        Statement statement = prepare(sql);
        if (m_cache->entries.size() >= StatementCache::kLimit)
            m_cache->evictOne();
        found = m_cache->entries.emplace(sql, std::make_unique<StatementCache::Entry>()).first;
        found->second->statement = std::move(statement);
    } else if (found->second->inUse) {
        // The same text is already held by an outer handle, as in a nested query, so this use gets
        // an uncached statement that is finalized along with its handle.
        return Cached(prepare(sql));
    }
    StatementCache::Entry& entry = *found->second;
    entry.inUse = true;
    // For example, the third call to cached() on this connection stamps its entry with lastUse 3.
    entry.lastUse = ++m_cache->clock;
    return Cached(&entry.statement, &entry.inUse);
}

Database::Database() = default;

Database::Database(sqlite3* db, const QString& path) : m_db(db), m_path(path) {}

Database::~Database()
{
    close();
}

// The moved-from connection is left closed, with no cache.
Database::Database(Database&& other) noexcept
    : m_db(std::exchange(other.m_db, nullptr)), m_path(std::move(other.m_path)),
      m_cache(std::move(other.m_cache))
{
}

Database& Database::operator=(Database&& other) noexcept
{
    if (this != &other) {
        // This object's own connection is closed before it takes over the other's.
        close();
        m_db = std::exchange(other.m_db, nullptr);
        m_path = std::move(other.m_path);
        m_cache = std::move(other.m_cache);
    }
    return *this;
}

namespace {

// Settings of the engine that only hold when made before its first use in the process. Without
// its memory statistics (which the program never reads) every allocation skips a global mutex.
void ConfigureEngineOnce()
{
    // A static local is initialised once per process, even when threads race to the first call.
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); // refused harmlessly if the engine already runs
        return true;
    }();
    (void)configured;
}

} // namespace

Database Database::open(const QString& path, OpenMode mode)
{
    ConfigureEngineOnce();
    int flags = 0;
    switch (mode) {
    case OpenMode::ReadWrite:
        flags = SQLITE_OPEN_READWRITE;
        break;
    case OpenMode::Create:
        flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    case OpenMode::ReadOnly:
        flags = SQLITE_OPEN_READONLY;
        break;
    }
    // A connection never crosses threads (each worker opens its own), so the engine's
    // per-connection mutex is pure overhead.
    flags |= SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    // The engine may return a handle even when opening fails; the message and code are read from
    // it before it is closed.
    if (rc != SQLITE_OK) {
        const QString message = engineMessage(db, rc);
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw DbError(message, code);
    }
    // From here on, every error code this connection reports is an extended one, and DbError::code
    // is set from it.
    sqlite3_extended_result_codes(db, 1);
    return Database(db, path);
}

void Database::close()
{
    // The cache is destroyed first, which finalizes the kept statements before the connection
    // closes.
    m_cache.reset();
    // close_v2 defers the close until statements still alive are finalised.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

void Database::requireOpen() const
{
    if (!m_db)
        throw DbError("banco de dados não aberto", SQLITE_MISUSE);
}

void Database::exec(const QString& sql)
{
    requireOpen();
    char* error = nullptr;
    // sqlite3_exec runs each statement in the text in order and stops at the first error; the
    // statements that ran before it keep their effect.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const int code = sqlite3_extended_errcode(m_db);
        QString message = error ? QString::fromUtf8(error) : engineMessage(m_db, rc);
        if (error && !causeOf(code).isEmpty())
            message = causeOf(code) + QStringLiteral(" (") + message + u')';
        // The error text is allocated by the engine and must be freed with sqlite3_free.
        sqlite3_free(error);
        throw DbError(message, code);
    }
}

Statement Database::prepare(const QString& sql)
{
    requireOpen();
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // Only the first statement in the text is compiled; because the tail pointer is null, anything
    // after it is ignored.
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        throwEngine(m_db, rc);
    }
    return Statement(stmt, m_db);
}

int Database::run(const QString& sql, const Params& params)
{
    // The statement returns to the cache when `statement` goes out of scope, after execute and
    // changes have run.
    Cached statement = cached(sql);
    statement->bindAll(params);
    statement->execute();
    // This counts the rows changed by the most recent INSERT, UPDATE or DELETE on the connection.
    return changes();
}

Rows Database::select(const QString& sql, const Params& params)
{
    Cached statement = cached(sql);
    statement->bindAll(params);
    return statement->fetchAll();
}

QVariant Database::scalar(const QString& sql, const Params& params)
{
    Cached statement = cached(sql);
    statement->bindAll(params);
    // Only the first row is read; the handle's reset leaves the rest unevaluated. A NULL first
    // value also comes back as an invalid QVariant.
    return statement->step() ? statement->value(0) : QVariant();
}

bool Database::inTransaction() const
{
    // An autocommit flag of 0 means a transaction is open, including one begun through
    // exec("BEGIN").
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void Database::StartTransaction()
{
    requireOpen();
    // The open transaction holds a caller's unfinished work: it stays as it is for its owner to
    // commit or roll back (a nested unit of work takes a savepoint through Transaction).
    if (inTransaction())
        throw DbError(QStringLiteral("já há uma transação aberta em %1").arg(m_path), SQLITE_MISUSE);
    // With the write-ahead log (the program's files), a deferred transaction that reads and then
    // writes after another connection committed fails at once, whatever the busy timeout: a
    // writable connection's transaction takes the write lock when it starts and waits for it like
    // every statement. Under the rollback journal (a file not switched yet) an immediate
    // transaction's commit would wait for every reader, so the transaction stays deferred there.
    const bool writeAheadLog =
        sqlite3_db_readonly(m_db, "main") == 0 &&
        scalar(QStringLiteral("PRAGMA journal_mode")).toString().compare(u"wal", Qt::CaseInsensitive) == 0;
    // For example, a writable file in WAL mode gets BEGIN IMMEDIATE, while a read-only connection
    // or a file using the rollback journal gets a plain BEGIN.
    exec(writeAheadLog ? "BEGIN IMMEDIATE" : "BEGIN");
}

void Database::CommitTransaction()
{
    // When no transaction is open, either because none was begun or because the engine has ended
    // it, nothing runs and nothing is thrown.
    if (inTransaction())
        exec("COMMIT");
}

void Database::RollbackTransaction()
{
    if (inTransaction())
        exec("ROLLBACK");
}

int Database::userVersion()
{
    return scalar("PRAGMA user_version").toInt();
}

void Database::setUserVersion(int version)
{
    // PRAGMA takes no bound parameters; the value is an integer, so the text is safe.
    exec(QString("PRAGMA user_version = %1").arg(version));
}

void Database::setBusyTimeout(int milliseconds)
{
    requireOpen();
    // A locked database is retried for up to this many milliseconds before SQLITE_BUSY is
    // returned.
    sqlite3_busy_timeout(m_db, milliseconds);
}

qint64 Database::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

int Database::changes() const
{
    return m_db ? sqlite3_changes(m_db) : 0;
}

bool Database::tableExists(const QString& table)
{
    // COLLATE NOCASE lets the name match without regard to ASCII case; a match yields a row with
    // 1, and so a valid QVariant.
    return scalar("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = :NAME COLLATE NOCASE",
                  {{":NAME", table}})
        .isValid();
}

// ---- Transaction

Transaction::Transaction(Database& db) : m_db(db)
{
    if (!m_db.inTransaction()) {
        m_db.StartTransaction();
        return;
    }
    // Savepoints nest by name: the innermost of a name is the one released or rolled back.
    m_savepoint = QStringLiteral("TRANSACAO_INTERNA");
    // Every level uses the same name, so nested Transactions must end in the reverse order of
    // their creation, or one would release another's savepoint.
    m_db.exec(QStringLiteral("SAVEPOINT ") + m_savepoint);
}

Transaction::~Transaction()
{
    if (m_done)
        return;
    try {
        // An outermost transaction rolls back everything; a nested one undoes and then drops only
        // its own savepoint.
        if (!nested())
            m_db.RollbackTransaction();
        else if (m_db.inTransaction()) // a failed statement may have ended the enclosing one
            m_db.exec(QStringLiteral("ROLLBACK TO %1; RELEASE %1").arg(m_savepoint));
    } catch (const DbError& e) {
        // A destructor must not throw, so a failed rollback is only logged.
        qCWarning(lcStore) << "rollback failed:" << e.what();
    }
}

void Transaction::commit()
{
    if (!nested())
        m_db.CommitTransaction();
    else
        m_db.exec(QStringLiteral("RELEASE ") + m_savepoint);
    // m_done is set only after the commit succeeds; if the commit throws, the destructor still
    // rolls back.
    m_done = true;
}

} // namespace store
