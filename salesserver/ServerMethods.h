#pragma once

#include "ServerClock.h"
#include "ServerOptions.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class DataSet;
class DataSetContainer;
struct JsonItem;

namespace store {
class Database;
using Params = QList<QPair<QString, QVariant>>;
} // namespace store

namespace salesserver {

class FileStore;

// A refusal with its HTTP status; the text reaches the program's user.
class MethodError : public std::runtime_error
{
public:
    MethodError(int status, const QString& message)
        : std::runtime_error(message.toStdString()), m_status(status), m_message(message)
    {
    }
    int status() const { return m_status; }
    const QString& message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};

// What one method call receives: the URL parameters (decoded), the body, and the server's state.
struct CallContext
{
    QStringList params;
    QByteArray body;
    store::Database& db;
    const ServerClock& clock;
    const ServerOptions& options;
    FileStore& files;
    QString remoteAddress;
    // The body parameters, read once, on first use, straight from the body (a container into its
    // tables; the body is not copied).
    mutable std::shared_ptr<const std::vector<JsonItem>> bodyRead;

    QString text(int index) const;  // a URL parameter; error 400 when missing
    double number(int index) const; // a URL parameter read as a number; error 400 otherwise
    int integer(int index) const;
    // The body parameters in order (the body itself or its "_parameters"); 400 when not JSON.
    const std::vector<JsonItem>& bodyParameters() const;
    QJsonObject bodyObject(int index = 0) const; // body parameter `index` as an object; 400 otherwise
    QJsonArray bodyArray(int index = 0) const;
    const DataSetContainer& bodyContainer(int index = 0) const;
};

// The elements of an answer's "result" array, each as JSON text.
using ResultElements = std::vector<QByteArray>;

// One dataset of a streamed answer: the listed fields of dataset `index` of the method, from `sql`.
struct StreamedDataSet
{
    int index = 0;
    QString sql;
    store::Params params;
};

// An answer whose last element, a container, is written while its queries are read, so that the
// server's memory does not grow with the catalogue.
struct StreamedResult
{
    ResultElements leading; // the elements before the container
    std::vector<StreamedDataSet> sets;
};

// Writes a body piece by piece through `write`; false when the answer broke off (the connection
// is then dropped, so that the client sees a broken answer and never a short one).
using BodyWriter = std::function<bool(const std::function<bool(const char* data, size_t size)>& write)>;

// The writer of a streamed answer of `method` on a connection of its own. The statements are
// prepared here: a query without a listed field fails before anything is sent. The datasets are
// read in one read transaction. Applies the options' faults (cuts, stalls, bad rows).
BodyWriter StreamAnswer(store::Database db, const QString& method, const StreamedResult& result,
                        const ServerOptions& options);

struct ServerMethod
{
    QString name;
    bool post;
    std::function<ResultElements(CallContext&)> handler;
    std::function<StreamedResult(CallContext&)> streamed = {}; // instead of the handler, for large answers
};

// Every method the program calls, by name.
const std::vector<ServerMethod>& ServerMethodTable();
const ServerMethod* FindServerMethod(QStringView name);

// Helpers shared by the method groups.
QByteArray JsonText(const QString& text);
QByteArray JsonBool(bool value);
QByteArray JsonNumber(double value);
// Runs `sql` and returns a dataset shaped as dataset `index` of `method` in the shared field list;
// the query must deliver every listed field under its name.
DataSet QueryDataSet(store::Database& db, QStringView method, int index, const QString& sql,
                     const store::Params& params = {});
QByteArray ContainerJson(std::vector<DataSet> sets);

// The groups of methods, registered by ServerMethodTable().
void AddCatalogueMethods(std::vector<ServerMethod>& table);
void AddOrderMethods(std::vector<ServerMethod>& table);
void AddExchangeMethods(std::vector<ServerMethod>& table);
void AddQueryMethods(std::vector<ServerMethod>& table);

} // namespace salesserver

namespace salesserver {

// BEGIN IMMEDIATE ... COMMIT: a writer takes the write lock before reading, so that two requests that
// store the same thing cannot both miss each other. Rolls back unless committed.
class WriteTransaction
{
public:
    explicit WriteTransaction(store::Database& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void commit();

private:
    store::Database& m_db;
    bool m_open = true;
};

// One row of a received dataset as a JSON object (kept with what the server stores).
QByteArray RowJson(const DataSet& set, qsizetype row);
// The dataset's field, or a 400 error naming the field when the dataset lacks it.
int RequiredColumn(const DataSet& set, const QString& name);

} // namespace salesserver
