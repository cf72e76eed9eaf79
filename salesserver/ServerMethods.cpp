#include "ServerMethods.h"

#include "server/DataSetContainer.h"
#include "server/DownloadFields.h"
#include "server/JsonText.h"
#include "server/ServerError.h"
#include "store/Database.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace salesserver {

QString CallContext::text(int index) const
{
    if (index < 0 || index >= params.size())
        throw MethodError(400, QStringLiteral("Parâmetro %1 não informado.").arg(index + 1));
    return params[index];
}

double CallContext::number(int index) const
{
    bool ok = false;
    const double value = text(index).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        throw MethodError(400,
                          QStringLiteral("Parâmetro %1 não é um número: %2").arg(index + 1).arg(text(index)));
    return value;
}

int CallContext::integer(int index) const
{
    const double value = number(index);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw MethodError(400,
                          QStringLiteral("Parâmetro %1 fora do limite: %2").arg(index + 1).arg(text(index)));
    return int(value);
}

QJsonArray CallContext::bodyParameters() const
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw MethodError(
            400, QStringLiteral("Corpo da requisição não é JSON válido: %1").arg(error.errorString()));
    if (doc.isObject() && doc.object().contains(QStringLiteral("_parameters")))
        return doc.object().value(QStringLiteral("_parameters")).toArray();
    QJsonArray single;
    single.append(doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array()));
    return single;
}

QJsonObject CallContext::bodyObject(int index) const
{
    const QJsonArray values = bodyParameters();
    if (index >= values.size() || !values[index].isObject())
        throw MethodError(
            400, QStringLiteral("Parâmetro JSON %1 não informado ou não é um objeto.").arg(index + 1));
    return values[index].toObject();
}

QJsonArray CallContext::bodyArray(int index) const
{
    const QJsonArray values = bodyParameters();
    if (index >= values.size() || !values[index].isArray())
        throw MethodError(
            400, QStringLiteral("Parâmetro JSON %1 não informado ou não é uma lista.").arg(index + 1));
    return values[index].toArray();
}

DataSetContainer CallContext::bodyContainer(int index) const
{
    try {
        return DataSetContainer::fromJsonObject(bodyObject(index));
    } catch (const ServerError& e) {
        throw MethodError(400, QStringLiteral("Conjunto de dados inválido: %1").arg(e.message()));
    }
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

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Moves one SQL value into a dataset field of the listed type. Dates are stored as ISO texts.
void copyField(DataSet& set, qsizetype row, int column, sqlite3_stmt* stmt, int source)
{
    if (sqlite3_column_type(stmt, source) == SQLITE_NULL)
        return;
    switch (set.column(column).type) {
    case FieldType::AnsiString:
    case FieldType::WideString:
    case FieldType::WideMemo:
        set.setText(row, column, columnText(stmt, source));
        break;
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
        const QDate date = QDate::fromString(columnText(stmt, source).left(10), Qt::ISODate);
        if (date.isValid())
            set.setDate(row, column, date);
        break;
    }
    case FieldType::DateTime: {
        const QString text = columnText(stmt, source);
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

DataSet QueryDataSet(store::Database& db, QStringView method, int index, const QString& sql,
                     const store::Params& params)
{
    DataSet set = MakeDownloadDataSet(method, index);
    store::Statement statement = db.prepare(sql);
    statement.bindAll(params);
    std::vector<int> sources;
    for (int c = 0; c < set.columnCount(); ++c) {
        if (!statement.hasColumn(set.column(c).name))
            throw MethodError(
                500, QStringLiteral("Consulta de %1 sem o campo %2.").arg(method).arg(set.column(c).name));
        sources.push_back(statement.columnIndex(set.column(c).name));
    }
    sqlite3_stmt* stmt = statement.handle();
    while (statement.step()) {
        const qsizetype row = set.appendRow();
        for (int c = 0; c < set.columnCount(); ++c)
            copyField(set, row, c, stmt, sources[size_t(c)]);
    }
    return set;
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
    for (const ServerMethod& m : ServerMethodTable())
        if (m.name == name)
            return &m;
    return nullptr;
}

} // namespace salesserver

namespace salesserver {

WriteTransaction::WriteTransaction(store::Database& db) : m_db(db)
{
    m_db.exec(QStringLiteral("BEGIN IMMEDIATE"));
}

WriteTransaction::~WriteTransaction()
{
    if (m_open) {
        try {
            m_db.exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
}

void WriteTransaction::commit()
{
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
