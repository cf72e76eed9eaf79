#pragma once

#include "DataSetContainer.h"
#include "RestCall.h"
#include "TSMMethods.h"

#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <initializer_list>

// Index of each method of the table.
enum class TsmMethod
{
#define TSM_ENUM_ENTRY(name, verb, result, ...) name,
    TSM_METHOD_TABLE(TSM_ENUM_ENTRY)
#undef TSM_ENUM_ENTRY
};

// The parameter tables of every method, in table order.
const std::vector<MethodDecl>& TsmMethods();
const MethodDecl& TsmMethodDecl(TsmMethod method);
// The method of that name (exact spelling), or nullptr.
const MethodDecl* FindTsmMethod(const QString& name);
// The connection test of the platform: DSAdmin.GetPlatformName, a text result.
const MethodDecl& PlatformNameMethod();

namespace tsmcall {

// One argument of a typed operation: an input value or the place of an out-parameter.
struct Arg
{
    InValue input;
    std::function<void(const JsonItem&, const ParamDecl&)> output;

    static Arg in(const QString& value) { return {value, {}}; }
    static Arg in(double value) { return {value, {}}; }
    static Arg in(qint32 value) { return {value, {}}; }
    static Arg in(qint64 value) { return {value, {}}; }
    static Arg in(bool value) { return {value, {}}; }
    static Arg in(const QJsonObject& value) { return {QJsonValue(value), {}}; }
    static Arg in(const QJsonArray& value) { return {QJsonValue(value), {}}; }
    static Arg in(const DataSetContainer& value) { return {&value, {}}; }
    static Arg out(QString& target);
};

// Conversions of an answer's value to the declared type; a value that does not fit throws
// ServerError naming the parameter. A JSON null where an object or an array is due (the server's
// "nothing found", as for a bank slip that does not exist) gives an empty object or array.
QString ToText(const JsonItem& item, const ParamDecl& param);
bool ToBoolean(const JsonItem& item, const ParamDecl& param);
qint64 ToInt64(const JsonItem& item, const ParamDecl& param);
QJsonObject ToJsonObject(const JsonItem& item, const ParamDecl& param);
QJsonArray ToJsonArray(const JsonItem& item, const ParamDecl& param);
DataSetContainer ToContainer(JsonItem&& item, const ParamDecl& param);

// Runs a call: fills the out-parameters and returns the items of the answer (the return value last).
// With a sink, the rows of the answer's container go there as they arrive (see ExecuteRestCall).
std::vector<JsonItem> Run(const RestConnection& connection, TsmMethod method, std::initializer_list<Arg> args,
                          RowSink* sink = nullptr);

template <typename Result>
Result Call(const RestConnection& connection, TsmMethod method, std::initializer_list<Arg> args)
{
    std::vector<JsonItem> items = Run(connection, method, args);
    if constexpr (!std::is_void_v<Result>) {
        const ParamDecl& param = TsmMethodDecl(method).params.back();
        if constexpr (std::is_same_v<Result, bool>)
            return ToBoolean(items.back(), param);
        else if constexpr (std::is_same_v<Result, qint64>)
            return ToInt64(items.back(), param);
        else if constexpr (std::is_same_v<Result, QJsonObject>)
            return ToJsonObject(items.back(), param);
        else if constexpr (std::is_same_v<Result, QJsonArray>)
            return ToJsonArray(items.back(), param);
        else
            return ToContainer(std::move(items.back()), param);
    }
}

} // namespace tsmcall

// The streaming form of a method that answers a container: the same parameters and a sink that
// receives the rows as they arrive.
#define TSM_STREAM_None(name, ...)
#define TSM_STREAM_Boolean(name, ...)
#define TSM_STREAM_Int64(name, ...)
#define TSM_STREAM_JsonObject(name, ...)
#define TSM_STREAM_JsonArray(name, ...)
#define TSM_STREAM_Container(name, ...)                                                                      \
    void name(TSM_FOR_EACH(TSM_SIGNATURE, __VA_ARGS__) __VA_OPT__(, ) RowSink& sink) const                   \
    {                                                                                                        \
        tsmcall::Run(m_connection, TsmMethod::name, {TSM_FOR_EACH(TSM_ARGUMENT, __VA_ARGS__)}, &sink);       \
    }

// The client proxy of the server's method module: one typed operation per method the program
// calls, with the parameters in declaration order and out-parameters as references. Each call
// opens its own HTTP handle and returns values that the caller owns, so copies of a proxy can
// be used from several threads at once.
class TSMClient
{
public:
    explicit TSMClient(RestConnection connection) : m_connection(std::move(connection)) {}

    const RestConnection& connection() const { return m_connection; }

#define TSM_OPERATION(name, verb, result, ...)                                                               \
    TSM_RESULT_##result name(TSM_FOR_EACH(TSM_SIGNATURE, __VA_ARGS__)) const                                 \
    {                                                                                                        \
        return tsmcall::Call<TSM_RESULT_##result>(m_connection, TsmMethod::name,                             \
                                                  {TSM_FOR_EACH(TSM_ARGUMENT, __VA_ARGS__)});                \
    }                                                                                                        \
    TSM_STREAM_##result(name, __VA_ARGS__)
    TSM_METHOD_TABLE(TSM_OPERATION)
#undef TSM_OPERATION

private:
    RestConnection m_connection;
};
