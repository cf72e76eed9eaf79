/*
 * Reads the demo tables from JSON and refuses any table that is not exactly as expected, so a
 * damaged resource stops with std::runtime_error instead of seeding partial data. Each require
 * helper reads one member of one object, checks its JSON type and throws through damaged with the
 * member's key. Parse applies them member by member to the states, agreement list, categories,
 * vehicles, brands and names. Get parses the built-in resource on its first call and keeps the
 * result for the rest of the process.
 */
#include "DemoTables.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

namespace salesserver {

namespace {

// Every failed check in this file ends here; because it is [[noreturn]], the helpers return the
// value straight after their test without an else.
[[noreturn]] void damaged(const QString& what)
{
    throw std::runtime_error(QStringLiteral("tabelas de demonstração inválidas: %1").arg(what).toStdString());
}

QJsonArray requireArray(const QJsonObject& object, const char* key, qsizetype minimum = 1)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // With the default minimum of 1, an empty array is refused just as a missing one is.
    if (!value.isArray() || value.toArray().size() < minimum)
        damaged(QLatin1String(key));
    return value.toArray();
}

QString requireText(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        damaged(QLatin1String(key));
    return value.toString();
}

double requireNumber(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // Only JSON numbers pass; a number written as a string is refused. Integers come back as
    // double, and callers truncate them.
    if (!value.isDouble())
        damaged(QLatin1String(key));
    return value.toDouble();
}

bool requireBool(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        damaged(QLatin1String(key));
    return value.toBool();
}

// `count` texts of a member array into `out`.
void requireTexts(const QJsonObject& object, const char* key, QString* out, qsizetype count)
{
    // The minimum of count refuses shorter arrays and the next test refuses longer ones, so the
    // array holds exactly count texts. out must have room for count items: State::cities has 2 and
    // Category::variants has 3.
    const QJsonArray items = requireArray(object, key, count);
    if (items.size() != count)
        damaged(QLatin1String(key));
    for (qsizetype i = 0; i < count; ++i) {
        if (!items[i].isString())
            damaged(QLatin1String(key));
        out[i] = items[i].toString();
    }
}

QStringList requireTextList(const QJsonObject& object, const char* key)
{
    QStringList list;
    for (const QJsonValue& item : requireArray(object, key)) {
        if (!item.isString() || item.toString().isEmpty())
            damaged(QLatin1String(key));
        list << item.toString();
    }
    return list;
}

} // namespace

DemoTables DemoTables::Parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A syntax error and valid JSON whose root is not an object both end here, with the parser's
    // error text.
    if (!document.isObject())
        damaged(error.errorString());
    const QJsonObject root = document.object();
    DemoTables tables;
    // A non-object item becomes an empty object, whose first requireText then fails. The minimum
    // of 27 and the size test after the loop together demand exactly 27 states.
    for (const QJsonValue& item : requireArray(root, "states", 27)) {
        const QJsonObject s = item.toObject();
        State state;
        state.uf = requireText(s, "uf");
        requireTexts(s, "cities", state.cities, 2);
        state.cep = requireText(s, "cep");
        // int() truncates, so a weight of 3.9 is stored as 3.
        state.weight = int(requireNumber(s, "weight"));
        state.south = requireBool(s, "south");
        state.internalRate = requireNumber(s, "internalRate");
        tables.states.push_back(state);
    }
    if (tables.states.size() != 27)
        damaged(QStringLiteral("states"));
    // Here, and for categories, vehicles and every name list, at least one item is required, and
    // each listed text must be non-empty.
    tables.partsAgreement = requireTextList(root, "partsAgreement");
    for (const QJsonValue& item : requireArray(root, "categories")) {
        const QJsonObject c = item.toObject();
        Category category;
        category.description = requireText(c, "description");
        requireTexts(c, "variants", category.variants, 3);
        category.group = requireText(c, "group");
        category.ncm = requireText(c, "ncm");
        category.unit = requireText(c, "unit");
        category.package = int(requireNumber(c, "package"));
        category.weight = requireNumber(c, "weight");
        category.price = requireNumber(c, "price");
        category.ipi = requireNumber(c, "ipi");
        category.st = requireBool(c, "st");
        category.hose = requireBool(c, "hose");
        category.taxType = requireText(c, "taxType");
        tables.categories.push_back(category);
    }
    for (const QJsonValue& item : requireArray(root, "vehicles")) {
        const QJsonObject v = item.toObject();
        tables.vehicles.push_back({requireText(v, "maker"), requireText(v, "application")});
    }
    tables.brands = requireTextList(root, "brands");
    tables.firstNames = requireTextList(root, "firstNames");
    tables.surnames = requireTextList(root, "surnames");
    return tables;
}

const DemoTables& DemoTables::Get()
{
    // By the C++ rules for function statics, the lambda runs on the first call only; if it throws,
    // the next call runs it again.
    static const DemoTables tables = [] {
        QFile file(QStringLiteral(":/salesserver/DemoTables.json"));
        if (!file.open(QIODevice::ReadOnly))
            damaged(QStringLiteral("o recurso %1 não foi encontrado").arg(file.fileName()));
        return Parse(file.readAll());
    }();
    return tables;
}

} // namespace salesserver
