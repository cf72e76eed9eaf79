/*
 * Gives method handlers typed access to their parameters, copies SQLite rows into datasets,
 * streams large answers and keeps the table of methods. CallContext reads URL parameters by
 * position and parses the body once into bodyRead. QueryDataSet and StreamAnswer both use
 * PrepareDataSetQuery, which maps each listed field to a query column, and NextRow, which copies
 * one row with copyField. StreamAnswer returns a writer that emits JSON in chunks of about 64 KiB
 * inside one read transaction, applying configured faults. Refusals are MethodError values
 * carrying an HTTP status.
 */
#include "ServerMethods.h"

#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "server/JsonItems.h"
#include "server/JsonText.h"
#include "server/ServerError.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <thread>

namespace salesserver {

QString CallContext::text(int index) const
{
    // The index is zero-based but the message counts from 1, so a missing index 0 reports
    // "Parâmetro 1".
    if (index < 0 || index >= params.size())
        throw MethodError(400, QStringLiteral("Parâmetro %1 não informado.").arg(index + 1));
    return params[index];
}

double CallContext::number(int index) const
{
    bool ok = false;
    const double value = text(index).trimmed().toDouble(&ok);
    // Surrounding spaces were trimmed; isfinite also refuses a text that reads as an infinite or
    // NaN value.
    if (!ok || !std::isfinite(value))
        throw MethodError(400,
                          QStringLiteral("Parâmetro %1 não é um número: %2").arg(index + 1).arg(text(index)));
    return value;
}

int CallContext::integer(int index) const
{
    const double value = number(index);
    // The range is checked before the cast because converting an out-of-range double to int is
    // undefined; the cast then truncates toward zero, so "2.9" gives 2.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw MethodError(400,
                          QStringLiteral("Parâmetro %1 fora do limite: %2").arg(index + 1).arg(text(index)));
    return int(value);
}

namespace {

// The body as the one element of an array member, without copying it: `{"p":[` BODY `]}`.
class WrappedBody : public JsonSource
{
public:
    // Only a reference to the body is kept, so the source must not outlive that array.
    explicit WrappedBody(const QByteArray& body) : m_body(body) {}
    QByteArrayView next() override
    {
        // Each call hands out the next piece; the empty view after the third marks the end.
        switch (m_piece++) {
        case 0:
            return "{\"p\":[";
        case 1:
            // An empty body reads as null, so the wrapped text stays valid JSON and yields one
            // null parameter.
            return m_body.isEmpty() ? QByteArrayView("null") : QByteArrayView(m_body);
        case 2:
            return "]}";
        default:
            return {};
        }
    }

private:
    const QByteArray& m_body;
    int m_piece = 0;
};

} // namespace

const std::vector<JsonItem>& CallContext::bodyParameters() const
{
    // Set only after a successful parse; a failed parse leaves bodyRead null, so the next call
    // parses and fails again.
    if (bodyRead)
        return *bodyRead;
    try {
        // {"_parameters":[...]} holds several; any other body is the only one.
        std::optional<std::vector<JsonItem>> items;
        qsizetype first = 0;
        // Leading whitespace is skipped only to decide whether the body starts as an object.
        while (first < body.size() && std::isspace(static_cast<unsigned char>(body[first])))
            ++first;
        if (first < body.size() && body[first] == '{')
            items = ReadJsonArrayMember(body, "_parameters");
        // An object without "_parameters", like any other body, becomes the single element of the
        // wrapped "p" array.
        if (!items) {
            WrappedBody source(body);
            items = ReadJsonArrayMember(source, "p");
        }
        bodyRead = std::make_shared<const std::vector<JsonItem>>(std::move(*items));
    } catch (const ServerError& e) {
        // Any reader error becomes a 400 that carries the reader's message.
        throw MethodError(400, QStringLiteral("Corpo da requisição não é JSON válido: %1").arg(e.message()));
    }
    return *bodyRead;
}

QJsonObject CallContext::bodyObject(int index) const
{
    const std::vector<JsonItem>& values = bodyParameters();
    if (index >= int(values.size()) || !values[index].json.isObject())
        throw MethodError(
            400, QStringLiteral("Parâmetro JSON %1 não informado ou não é um objeto.").arg(index + 1));
    return values[index].json.toObject();
}

QJsonArray CallContext::bodyArray(int index) const
{
    const std::vector<JsonItem>& values = bodyParameters();
    if (index >= int(values.size()) || !values[index].json.isArray())
        throw MethodError(
            400, QStringLiteral("Parâmetro JSON %1 não informado ou não é uma lista.").arg(index + 1));
    return values[index].json.toArray();
}

const DataSetContainer& CallContext::bodyContainer(int index) const
{
    const std::vector<JsonItem>& values = bodyParameters();
    // Only items the reader recognised as containers pass; anything else is reported as lacking
    // FDJSONDataSets.
    if (index >= int(values.size()) || !values[index].isContainer())
        throw MethodError(400, QStringLiteral("Conjunto de dados inválido: parâmetro %1 não é um conjunto de "
                                              "dados (FDJSONDataSets ausente)")
                                   .arg(index + 1));
    return *values[index].container;
}

QByteArray JsonText(const QString& text)
{
    QByteArray out;
    AppendJsonString(out, text);
    return out;
}

QByteArray JsonBool(bool value)
{
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

QByteArray JsonNumber(double value)
{
    QByteArray out;
    AppendJsonNumber(out, value);
    return out;
}

namespace {

QByteArrayView columnUtf8(sqlite3_stmt* stmt, int column)
{
    const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QByteArrayView(text, sqlite3_column_bytes(stmt, column));
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Moves one SQL value into a dataset field of the listed type. Dates are stored as ISO texts.
void copyField(DataSet& set, qsizetype row, int column, sqlite3_stmt* stmt, int source)
{
    // A NULL value leaves the field unset in the new row.
    if (sqlite3_column_type(stmt, source) == SQLITE_NULL)
        return;
    switch (set.column(column).type) {
    case FieldType::AnsiString:
    case FieldType::WideString:
    case FieldType::WideMemo: {
        const QByteArrayView text = columnUtf8(stmt, source);
        set.setTextUtf8(row, column, text.data(), text.size());
    } break;
    case FieldType::Int32:
    case FieldType::Int64:
        set.setInteger(row, column, sqlite3_column_int64(stmt, source));
        break;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::FmtBCD:
        set.setDouble(row, column, sqlite3_column_double(stmt, source));
        break;
    case FieldType::Boolean:
        set.setBool(row, column, sqlite3_column_int(stmt, source) != 0);
        break;
    case FieldType::Date: {
        // left(10) keeps the date part of an ISO date-time text; a text that does not read leaves
        // the field unset.
        const QDate date = QDate::fromString(columnText(stmt, source).left(10), Qt::ISODate);
        if (date.isValid())
            set.setDate(row, column, date);
        break;
    }
    case FieldType::DateTime: {
        const QString text = columnText(stmt, source);
        // The first 19 characters are read as a date-time; a stored date alone falls back to that
        // day at midnight, and if neither reads the field stays unset.
        QDateTime moment = QDateTime::fromString(text.left(19), Qt::ISODate);
        if (!moment.isValid())
            moment = QDateTime(QDate::fromString(text.left(10), Qt::ISODate), QTime(0, 0));
        if (moment.isValid())
            set.setDateTime(row, column, moment);
        break;
    }
    }
}

} // namespace

namespace {

// The statement of a listed dataset and, for each of its fields, the query column it reads.
struct DataSetQuery
{
    DataSet shape;
    store::Statement statement;
    std::vector<int> sources;
};

DataSetQuery PrepareDataSetQuery(store::Database& db, QStringView method, int index, const QString& sql,
                                 const store::Params& params)
{
    // The fields come from the method's listed dataset, not from the query; extra query columns
    // are ignored, and a missing listed field is a 500.
    DataSetQuery query{MakeDownloadDataSet(method, index), db.prepare(sql), {}};
    query.statement.bindAll(params);
    for (int c = 0; c < query.shape.columnCount(); ++c) {
        const QString& name = query.shape.column(c).name;
        if (!query.statement.hasColumn(name))
            throw MethodError(500, QStringLiteral("Consulta de %1 sem o campo %2.").arg(method).arg(name));
        // sources[c] is the statement column that feeds field c.
        query.sources.push_back(query.statement.columnIndex(name));
    }
    return query;
}

// Appends the query's next row to its dataset; false at the end.
bool NextRow(DataSetQuery& query)
{
    if (!query.statement.step())
        return false;
    sqlite3_stmt* stmt = query.statement.handle();
    // Each step appends one row; the streaming writer clears rows after writing, so it holds one
    // row at a time.
    const qsizetype row = query.shape.appendRow();
    for (int c = 0; c < query.shape.columnCount(); ++c)
        copyField(query.shape, row, c, stmt, query.sources[size_t(c)]);
    return true;
}

} // namespace

DataSet QueryDataSet(store::Database& db, QStringView method, int index, const QString& sql,
                     const store::Params& params)
{
    DataSetQuery query = PrepareDataSetQuery(db, method, index, sql, params);
    while (NextRow(query)) {
    }
    return std::move(query.shape);
}

namespace {

// Once the buffer reaches this size it is handed to write.
constexpr qsizetype kChunk = 64 * 1024;

struct StreamState
{
    store::Database db;
    ResultElements leading;
    std::vector<DataSetQuery> queries;
    // -1 turns a fault off; otherwise it is a row count, starting at 1, within the first dataset.
    int cutAfter = -1;
    int stallAfter = -1;
    int badRow = -1;
};

// The row `set` holds, with its first number field as a text: a row no reader may accept.
DataSet BadRow(const DataSet& set)
{
    // The copy of row 0 requires the set to hold a row, which NextRow has just appended when this
    // is called. With no number column the copy is unchanged.
    DataSet bad(set.name());
    int target = -1;
    for (int c = 0; c < set.columnCount(); ++c) {
        const Column& column = set.column(c);
        const bool number = !IsTextType(column.type) && column.type != FieldType::Date &&
                            column.type != FieldType::DateTime && column.type != FieldType::Boolean;
        if (number && target < 0)
            target = c;
        bad.addColumn(column.name, c == target ? FieldType::AnsiString : column.type, column.size);
    }
    bad.appendRowFrom(set, 0);
    if (target >= 0)
        bad.set(0, target, QStringLiteral("não é número"));
    return bad;
}

bool WriteStreamed(StreamState& state, const std::function<bool(const char*, size_t)>& write)
{
    QByteArray out;
    // Extra room because a row can push the buffer past kChunk before the next flush.
    out.reserve(kChunk + 8192);
    const auto flush = [&] {
        // An empty buffer counts as written without calling write; the buffer is cleared either
        // way.
        const bool ok = out.isEmpty() || write(out.constData(), size_t(out.size()));
        out.resize(0);
        return ok;
    };
    out.append("{\"result\":[");
    // Each leading element is followed by a comma because the container is always the last
    // element.
    for (const QByteArray& element : state.leading)
        out.append(element).append(',');
    ContainerJsonWriter json(out);
    json.begin();
    try {
        state.db.exec(QStringLiteral("BEGIN")); // one snapshot for every dataset of the answer
        for (size_t i = 0; i < state.queries.size(); ++i) {
            DataSetQuery& query = state.queries[i];
            json.beginDataSet(query.shape);
            // rows starts at 1 so that it matches the option values, and the faults apply only
            // while i is 0.
            for (qsizetype rows = 1; NextRow(query); ++rows) {
                const bool first = i == 0;
                json.appendRows(first && rows == state.badRow ? BadRow(query.shape) : query.shape);
                query.shape.clearRows();
                if (first && rows == state.cutAfter) {
                    // What is buffered is sent, then false drops the connection in mid-answer; the
                    // flush result is not needed.
                    flush();
                    return false;
                }
                if (first && rows == state.stallAfter) {
                    flush();
                    // The stall holds the answer for 30 seconds before breaking it off.
                    std::this_thread::sleep_for(std::chrono::seconds(30));
                    return false;
                }
                // A failed write ends the stream at once.
                if (out.size() >= kChunk && !flush())
                    return false;
            }
            json.endDataSet();
        }
        state.db.exec(QStringLiteral("COMMIT"));
    } catch (const std::exception&) {
        return false; // the answer breaks off: the client must not take it for a whole one
    }
    // The container and the array are closed only after COMMIT succeeded.
    json.end();
    out.append("]}");
    return flush();
}

} // namespace

BodyWriter StreamAnswer(store::Database db, const QString& method, const StreamedResult& result,
                        const ServerOptions& options)
{
    // Shared so that the returned writer, a copyable std::function, owns the connection, the
    // statements and the fault settings after this call returns.
    auto state = std::make_shared<StreamState>();
    state->db = std::move(db);
    state->leading = result.leading;
    for (const StreamedDataSet& set : result.sets)
        state->queries.push_back(PrepareDataSetQuery(state->db, method, set.index, set.sql, set.params));
    // The fault options are looked up by method name; a method without an entry gets -1.
    state->cutAfter = options.cuts.value(method, -1);
    state->stallAfter = options.stalls.value(method, -1);
    state->badRow = options.badRows.value(method, -1);
    return [state](const std::function<bool(const char*, size_t)>& write) {
        return WriteStreamed(*state, write);
    };
}

QByteArray ContainerJson(std::vector<DataSet> sets)
{
    DataSetContainer container;
    for (DataSet& set : sets)
        container.add(std::move(set));
    return container.toJson();
}

const std::vector<ServerMethod>& ServerMethodTable()
{
    // Built once, on the first call; C++ makes that static initialisation thread-safe.
    static const std::vector<ServerMethod> table = [] {
        std::vector<ServerMethod> t;
        AddCatalogueMethods(t);
        AddOrderMethods(t);
        AddExchangeMethods(t);
        AddQueryMethods(t);
        return t;
    }();
    return table;
}

const ServerMethod* FindServerMethod(QStringView name)
{
    // A linear search in registration order, so on a repeated name the earlier group's method is
    // found.
    for (const ServerMethod& m : ServerMethodTable())
        if (m.name == name)
            return &m;
    return nullptr;
}

} // namespace salesserver

namespace salesserver {

WriteTransaction::WriteTransaction(store::Database& db) : m_db(db)
{
    // If BEGIN IMMEDIATE throws, the object is never constructed and no ROLLBACK is attempted.
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    // Runs only when commit() did not finish; errors are swallowed because a destructor must not
    // throw.
    if (m_open) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

void WriteTransaction::commit()
{
    // If COMMIT throws, m_open stays true and the destructor rolls back.
    m_db.exec(QStringLiteral("COMMIT"));
    m_open = false;
}

QByteArray RowJson(const DataSet& set, qsizetype row)
{
    QJsonObject object;
    for (int c = 0; c < set.columnCount(); ++c)
        object.insert(set.column(c).name, QJsonValue::fromVariant(set.field(row, c).value()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

int RequiredColumn(const DataSet& set, const QString& name)
{
    const int index = set.findColumn(name);
    if (index < 0)
        throw MethodError(400, QStringLiteral("Campo %1 não encontrado em %2.").arg(name, set.name()));
    return index;
}

} // namespace salesserver
