/*
 * Describes the TSM server methods as a table built from macros and turns the JSON items of an
 * answer into typed values. TsmMethods expands TSM_METHOD_TABLE once into a static vector, and
 * TsmMethodDecl indexes it by the enum's numeric value, so TsmMethod must follow the table order.
 * Run splits its Args into input values and output callbacks, calls ExecuteRestCall, and hands
 * each output item with its declared parameter to its callback. The To* converters throw
 * ServerError through wrongAnswer for a value of the wrong kind.
 */
#include "TSMClient.h"

#include "JsonText.h"

#include <cmath>

const std::vector<MethodDecl>& TsmMethods()
{
// Each entry gets module "TSM", the stringified name, the declared parameters, then the return
// parameter.
#define TSM_DECL_ENTRY(name, verb, result, ...)                                                              \
    MethodDecl{                                                                                              \
        "TSM", #name, HttpVerb::verb, {TSM_FOR_EACH(TSM_DECLARATION, __VA_ARGS__) TSM_RETURN_##result}},
    static const std::vector<MethodDecl> methods = {TSM_METHOD_TABLE(TSM_DECL_ENTRY)};
#undef TSM_DECL_ENTRY
    return methods;
}

const MethodDecl& TsmMethodDecl(TsmMethod method)
{
    // at() throws std::out_of_range for a value past the end of the table.
    return TsmMethods().at(size_t(method));
}

// Linear search by exact name; the first match wins and nullptr means unknown.
const MethodDecl* FindTsmMethod(const QString& name)
{
    for (const MethodDecl& method : TsmMethods())
        if (name == QLatin1StringView(method.name))
            return &method;
    return nullptr;
}

const MethodDecl& PlatformNameMethod()
{
    static const MethodDecl method{
        "DSAdmin", "GetPlatformName", HttpVerb::Get, {{"Result", ParamDirection::Return, ParamType::String}}};
    return method;
}

namespace tsmcall {

namespace {

[[noreturn]] void wrongAnswer(const ParamDecl& param, const JsonItem& item)
{
    // A container is named in words; any other value is shown as a JSON preview limited to 80.
    const QString shown = item.isContainer() ? QStringLiteral("conjunto de dados")
                                             : QString::fromUtf8(JsonPreview(item.json, 80));
    throw ServerError(
        QStringLiteral("Resposta inválida do servidor: %1 = %2").arg(QString::fromLatin1(param.name), shown));
}

} // namespace

Arg Arg::out(QString& target)
{
    // No input value, and the target is captured by reference, so it must outlive Run.
    return {std::monostate(),
            [&target](const JsonItem& item, const ParamDecl& param) { target = ToText(item, param); }};
}

QString ToText(const JsonItem& item, const ParamDecl& param)
{
    const QJsonValue& value = item.json;
    if (!item.isContainer()) {
        // Strings pass unchanged, null gives an empty text, numbers and booleans become their JSON
        // text; arrays, objects and containers throw.
        if (value.isString())
            return value.toString();
        if (value.isNull())
            return {};
        if (value.isDouble() || value.isBool())
            return QString::fromUtf8(ToAsciiJson(value));
    }
    wrongAnswer(param, item);
}

bool ToBoolean(const JsonItem& item, const ParamDecl& param)
{
    const QJsonValue& value = item.json;
    if (value.isBool())
        return value.toBool();
    if (value.isString()) {
        // "True " is accepted after trimming and lower-casing, while "1" or "yes" throw.
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"false")
            return text == u"true";
    }
    wrongAnswer(param, item);
}

qint64 ToInt64(const JsonItem& item, const ParamDecl& param)
{
    const QJsonValue& value = item.json;
    double number = 0;
    bool ok = value.isDouble();
    if (ok)
        number = value.toDouble();
    else if (value.isString())
        number = value.toString().trimmed().toDouble(&ok);
    // Rejects fractions and magnitudes of 9.2e18 or more so that the cast stays within qint64:
    // "42" gives 42, "4.5" throws.
    if (!ok || std::trunc(number) != number || std::abs(number) >= 9.2e18)
        wrongAnswer(param, item);
    return value.isDouble() ? value.toInteger(qint64(number)) : qint64(number);
}

QJsonObject ToJsonObject(const JsonItem& item, const ParamDecl& param)
{
    // Null is accepted and gives an empty object.
    if (item.isContainer() || !(item.json.isObject() || item.json.isNull()))
        wrongAnswer(param, item);
    return item.json.toObject();
}

QJsonArray ToJsonArray(const JsonItem& item, const ParamDecl& param)
{
    if (item.isContainer() || !(item.json.isArray() || item.json.isNull()))
        wrongAnswer(param, item);
    return item.json.toArray();
}

DataSetContainer ToContainer(JsonItem&& item, const ParamDecl& param)
{
    if (!item.isContainer())
        wrongAnswer(param, item);
    // The container is moved out, leaving `item` moved-from.
    return std::move(*item.container);
}

std::vector<JsonItem> Run(const RestConnection& connection, TsmMethod method, std::initializer_list<Arg> args,
                          RowSink* sink)
{
    const MethodDecl& decl = TsmMethodDecl(method);
    std::vector<InValue> inputs;
    std::vector<const Arg*> outputs;
    // Inputs and outputs keep the order of `args`; outputs are paired by position with
    // decl.outputs(), so output Args must come in declared order.
    for (const Arg& arg : args) {
        if (arg.output)
            outputs.push_back(&arg);
        else
            inputs.push_back(arg.input);
    }
    std::vector<JsonItem> items = ExecuteRestCall(connection, decl, inputs, sink);
    const std::vector<ParamDecl> declared = decl.outputs();
    for (size_t i = 0; i < outputs.size(); ++i)
        outputs[i]->output(items[i], declared[i]);
    return items;
}

} // namespace tsmcall
