#pragma once

#include "store/Database.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace storetest {

// A schema as text: table -> its columns in order, "NAME TYPE [PK] [NOT NULL] [DEFAULT x]";
// index -> "TABLE(COLUMNS)"; trigger -> its table.
struct SchemaShape
{
    QMap<QString, QStringList> tables;
    QMap<QString, QString> indexes;
    QMap<QString, QString> triggers;
};

// What a database file holds, read from sqlite_master and PRAGMA table_info / index_info.
SchemaShape ReadShape(store::Database& db);

// The current schema as the table catalogue describes it.
const SchemaShape& ExpectedCurrentShape();

// Every SQL text of sqlite_master, for before/after comparisons.
QStringList SchemaTexts(store::Database& db);

} // namespace storetest
