#pragma once

#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace store {

// An engine error; what() is the engine's own message (sqlite3_errmsg).
class DbError : public std::runtime_error
{
public:
    DbError(const QString& message, int code);
    int code() const { return m_code; }               // extended result code
    int primaryCode() const { return m_code & 0xff; } // SQLITE_CORRUPT, SQLITE_BUSY, ...
    QString message() const { return QString::fromUtf8(what()); }

private:
    int m_code;
};

// A table or column name as an SQL identifier: in double quotes, inner quotes doubled. For names
// that cannot be bound (tables and columns read from sqlite_master); values are always bound.
QString QuoteIdentifier(const QString& name);

// Named parameters for the convenience calls: {{":CODIGO", code}, {":NOME", name}}.
using Params = QList<QPair<QString, QVariant>>;

// A whole result read at once: column names and rows of values (NULL is an invalid QVariant).
struct Rows
{
    QStringList columns;
    QList<QVariantList> rows;

    int size() const { return int(rows.size()); }
    bool isEmpty() const { return rows.isEmpty(); }
    int columnIndex(const QString& name) const; // case-insensitive, the first of equal names; -1 when absent
    // Throw DbError for an unknown column or a row outside 0..size()-1.
    QVariant value(int row, const QString& column) const;
    QString text(int row, const QString& column) const;  // NULL -> empty
    double number(int row, const QString& column) const; // NULL -> 0
};

// A prepared statement. Move-only; finalised on destruction.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3_stmt* stmt, sqlite3* db);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Binds a named parameter (":NAME", "@NAME" or "$NAME"). An empty text is bound as NULL,
    // as is a null/invalid QVariant. Throws DbError for an unknown name.
    Statement& bind(const QString& name, const QString& value);
    Statement& bind(const QString& name, const char* value) { return bind(name, QString::fromUtf8(value)); }
    Statement& bind(const QString& name, int value) { return bind(name, qint64(value)); }
    Statement& bind(const QString& name, qint64 value);
    Statement& bind(const QString& name, double value);
    Statement& bind(const QString& name, const QVariant& value);
    Statement& bindNull(const QString& name);
    Statement& bindAll(const Params& params);
    bool hasParameter(const QString& name) const;

    // Binds by position (1 = the first "?"), for statements run once per row of a load. A UTF-8
    // text is bound as it is, empty included: the caller keeps its bytes alive and unchanged
    // until the statement has run (or until the next bind of that position).
    int parameterCount() const;
    void bindUtf8(int index, QByteArrayView utf8);
    void bindInteger(int index, qint64 value);
    void bindReal(int index, double value);
    void bindNull(int index);
    // Binds a value by position under the rules of bind(name, QVariant): a null value or an
    // empty text or byte array is NULL; the text and bytes are copied.
    void bindValue(int index, const QVariant& value);

    // Advances one row: true when a row is available, false when done.
    bool step();
    // Runs a statement without result rows to completion and resets it (bindings kept).
    void execute();
    void reset();         // ready to run again, bindings kept
    void clearBindings(); // every parameter back to NULL

    int columnCount() const;
    QString columnName(int index) const;
    // The declared SQL type of a result column taken straight from a table ("text(55)", "REAL");
    // empty for a computed column.
    QString declaredType(int index) const;
    int columnIndex(const QString& name) const; // as Rows::columnIndex; throws DbError when absent
    bool hasColumn(const QString& name) const;

    // Readers of the current row.
    bool isNull(const QString& column) const;
    QString text(const QString& column) const;   // NULL -> empty
    double number(const QString& column) const;  // NULL -> 0
    qint64 integer(const QString& column) const; // NULL -> 0
    QVariant value(const QString& column) const; // by stored type; NULL -> invalid QVariant
    QVariant value(int index) const;

    // Steps through every remaining row.
    Rows fetchAll();

    sqlite3_stmt* handle() const { return m_stmt; }

private:
    int parameterIndex(const QString& name) const;
    void bindCopy(int index, const QByteArray& bytes, bool asText); // empty -> NULL
    [[noreturn]] void fail(int rc) const;

    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    mutable QHash<QString, int> m_columns; // upper-cased name -> index, filled on first use
};

// One connection to a database file. Move-only; closed on destruction.
// A connection belongs to one thread: a worker opens its own.
class Database
{
public:
    enum class OpenMode
    {
        ReadWrite, // the file must exist
        Create,    // created when missing (tools, tests)
        ReadOnly,
    };

    Database();
    ~Database();
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    static Database open(const QString& path, OpenMode mode = OpenMode::ReadWrite);

    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }
    void close();

    // Runs one or more statements without parameters or results.
    void exec(const QString& sql);
    void RunSql(const QString& sql) { exec(sql); }

    Statement prepare(const QString& sql);

    // A statement of this connection prepared once and kept for later uses (the convenience calls
    // below use it): each use gets it reset and without bindings, and resets it again when the
    // returned handle goes. A text in use already (the same query nested) gets a fresh one.
    class Cached
    {
    public:
        Cached(Cached&& other) noexcept;
        Cached(const Cached&) = delete;
        Cached& operator=(const Cached&) = delete;
        Cached& operator=(Cached&&) = delete;
        ~Cached();
        Statement& operator*() { return *m_statement; }
        Statement* operator->() { return m_statement; }

    private:
        friend class Database;
        Cached(Statement* kept, bool* inUse) : m_statement(kept), m_inUse(inUse) {}
        explicit Cached(Statement own) : m_own(std::move(own)), m_statement(&m_own) {}
        Statement m_own;
        Statement* m_statement;
        bool* m_inUse = nullptr;
    };
    Cached cached(const QString& sql);

    // Convenience: prepare, bind, run. run() returns the number of changed rows.
    int run(const QString& sql, const Params& params = {});
    Rows select(const QString& sql, const Params& params = {});
    // First column of the first row; an invalid QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});

    // Starting while a transaction is open throws DbError (SQLITE_MISUSE) and leaves the open one
    // untouched; nested work uses Transaction, which takes a savepoint then.
    // Commit and rollback act only when a transaction is open.
    void StartTransaction();
    void CommitTransaction();
    void RollbackTransaction();
    bool inTransaction() const;

    int userVersion();
    void setUserVersion(int version);
    void setBusyTimeout(int milliseconds);
    qint64 lastInsertRowId() const;
    int changes() const;
    bool tableExists(const QString& table);

    sqlite3* handle() const { return m_db; }

private:
    Database(sqlite3* db, const QString& path);
    void requireOpen() const;

    struct StatementCache;

    sqlite3* m_db = nullptr;
    QString m_path;
    std::unique_ptr<StatementCache> m_cache;
};

// Rolls back on destruction unless commit() was called. Inside a transaction already open on
// the connection it is a savepoint: its commit keeps its changes for the enclosing transaction,
// its rollback undoes only them.
class Transaction
{
public:
    explicit Transaction(Database& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    bool nested() const { return !m_savepoint.isEmpty(); }

private:
    Database& m_db;
    QString m_savepoint; // empty: the transaction itself
    bool m_done = false;
};

} // namespace store
