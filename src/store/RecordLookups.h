#pragma once

#include "common/RecordLookup.h"

namespace store {

class Database;

// The record picker's sources. Each holds the connection by reference: it must outlive them.
// Customers show "state- name (document)" and are found by words typed with or without accents or
// by part of the code; products show "description application" and are found by words only.
RecordLookup CustomerRecords(Database& db);
RecordLookup ProductRecords(Database& db);

// The customer's company name (RAZAO) for a typed code ("123" finds "000123"); nothing when
// the code is blank or unknown.
std::optional<QString> CustomerName(Database& db, const QString& code);
NameLookup CustomerNames(Database& db);

} // namespace store
