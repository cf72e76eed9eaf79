/*
 * Tests the demo tables the server reads from its JSON resource. DemoTables::Get returns the
 * built-in tables, read once and shared. DemoTables::Parse turns a JSON text into tables, or
 * throws std::runtime_error naming the member at fault. The second test damages one member of the
 * good resource at a time and expects each damage to be refused.
 */
#include "DemoTables.h"

#include "common/AppContext.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

using salesserver::DemoTables;

namespace {

// The tables built into the server: every state once, every category
// with its three variants and a price, every list filled.
TEST(DemoTables, BuiltInTablesAreComplete)
{
    const DemoTables& tables = DemoTables::Get();
    QStringList order;
    // Each state needs at least two cities, a two-entry cep, and a positive weight and internal
    // rate. The states must appear once each, in alphabetical order.
    for (const DemoTables::State& state : tables.states) {
        order << state.uf;
        EXPECT_FALSE(state.cities[1].isEmpty()) << state.uf.toStdString();
        EXPECT_EQ(state.cep.size(), 2) << state.uf.toStdString();
        EXPECT_GT(state.weight, 0) << state.uf.toStdString();
        EXPECT_GT(state.internalRate, 0) << state.uf.toStdString();
    }
    // Sorting the program's state codes gives the order the tables must match.
    QStringList codes = StateCodes();
    codes.sort();
    EXPECT_EQ(order, codes) << "every state once, in alphabetical order (the seed's order)";
    // partsAgreement may name only known states.
    for (const QString& uf : tables.partsAgreement)
        EXPECT_TRUE(StateCodes().contains(uf)) << uf.toStdString();
    ASSERT_FALSE(tables.categories.empty());
    for (const DemoTables::Category& category : tables.categories) {
        // A non-empty variants[2] requires at least three variants in each category.
        EXPECT_FALSE(category.variants[2].isEmpty()) << category.description.toStdString();
        EXPECT_GT(category.price, 0) << category.description.toStdString();
        EXPECT_GT(category.package, 0) << category.description.toStdString();
    }
    EXPECT_FALSE(tables.vehicles.empty());
    EXPECT_TRUE(tables.firstNames.contains(QStringLiteral("JOÃO"))) << "the file is read as UTF-8";
    EXPECT_FALSE(tables.brands.isEmpty());
    EXPECT_FALSE(tables.surnames.isEmpty());
    // Get returns the same address on a second call, which shows it keeps the parsed tables.
    EXPECT_EQ(&DemoTables::Get(), &tables) << "read once";
}

// A damaged table is refused with the member that is wrong, never half-read.
TEST(DemoTables, DamagedTablesAreRefused)
{
    // The resource copy is the good baseline. It must parse itself before any damaged version
    // means anything.
    QFile file(QStringLiteral(":/salesserver/DemoTables.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject good = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_NO_THROW(DemoTables::Parse(QJsonDocument(good).toJson()));

    struct Case
    {
        const char* name;
        const char* member; // expected in the message
        std::function<void(QJsonObject&)> damage;
    };
    // Builds a damage that edits the first object of a named list. The array and object are copied
    // out, edited and written back, because toArray and toObject return copies and editing those
    // alone would leave root unchanged.
    const auto editFirst = [](const char* list, std::function<void(QJsonObject&)> edit) {
        return [list, edit](QJsonObject& root) {
            QJsonArray items = root[QLatin1String(list)].toArray();
            QJsonObject first = items[0].toObject();
            edit(first);
            items[0] = first;
            root[QLatin1String(list)] = items;
        };
    };
    // Each case damages one thing and names the member the error must mention: missing, short or
    // mistyped members, an empty text, an empty list, or a number among strings.
    const Case cases[] = {
        {"no states", "states", [](QJsonObject& root) { root.remove("states"); }},
        {"a state missing", "states",
         [](QJsonObject& root) {
             QJsonArray states = root["states"].toArray();
             states.removeLast();
             root["states"] = states;
         }},
        {"one city", "cities", editFirst("states", [](QJsonObject& s) { s["cities"] = QJsonArray{"X"}; })},
        {"rate as text", "internalRate",
         editFirst("states", [](QJsonObject& s) { s["internalRate"] = "18"; })},
        {"no price", "price", editFirst("categories", [](QJsonObject& c) { c.remove("price"); })},
        {"two variants", "variants",
         editFirst("categories",
                   [](QJsonObject& c) {
                       c["variants"] = QJsonArray{"A", "B"};
                   })},
        {"flag as text", "st", editFirst("categories", [](QJsonObject& c) { c["st"] = "S"; })},
        {"empty maker", "maker", editFirst("vehicles", [](QJsonObject& v) { v["maker"] = ""; })},
        {"no brands", "brands", [](QJsonObject& root) { root["brands"] = QJsonArray(); }},
        {"a number among names", "surnames",
         [](QJsonObject& root) {
             QJsonArray names = root["surnames"].toArray();
             names.append(7);
             root["surnames"] = names;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from a fresh copy of the good object, so damages never add up.
        QJsonObject damaged = good;
        c.damage(damaged);
        try {
            DemoTables::Parse(QJsonDocument(damaged).toJson());
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& e) {
            // The member name must appear somewhere in what().
            EXPECT_NE(std::string(e.what()).find(c.member), std::string::npos) << e.what();
        }
    }
    // A truncated document and a top-level array are refused as well, not only bad members.
    EXPECT_THROW(DemoTables::Parse("{\"states\": ["), std::runtime_error);
    EXPECT_THROW(DemoTables::Parse("[]"), std::runtime_error);
}

} // namespace
