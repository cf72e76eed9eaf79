#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace salesserver {

// The fixed tables the demo data is drawn from (states, product categories, vehicles, brands and
// names), read from DemoTables.json, which is built into the server as the resource
// ":/salesserver/DemoTables.json".
struct DemoTables
{
    struct State
    {
        QString uf;
        QString cities[2];
        QString cep;        // first two digits of its postal codes
        int weight = 0;     // share of the customers
        bool south = false; // south and south-east states get the 12 % interstate rate
        double internalRate = 0;
    };
    struct Category
    {
        QString description;
        QString variants[3];
        QString group;
        QString ncm;
        QString unit;
        int package = 0;
        double weight = 0;
        double price = 0; // typical list price
        double ipi = 0;
        bool st = false;
        bool hose = false;
        QString taxType;
    };
    struct Vehicle
    {
        QString maker;
        QString application;
    };

    std::vector<State> states;  // the 27 states, in alphabetical order
    QStringList partsAgreement; // states with a substitution agreement for parts with SP
    std::vector<Category> categories;
    std::vector<Vehicle> vehicles;
    QStringList brands;
    QStringList firstNames;
    QStringList surnames;

    // The tables of `json`; throws std::runtime_error naming what is missing or malformed.
    static DemoTables Parse(const QByteArray& json);
    // The built-in tables, read once.
    static const DemoTables& Get();
};

} // namespace salesserver
