#pragma once

#include "store/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <vector>

namespace store {

inline constexpr int kBaseSchemaVersion = 1;
inline constexpr int kCurrentSchemaVersion = 84;

// Every table and index of schema version 1 (several statements).
QString BaseSchemaSql();

// A release-note row written into TB_VERSOES by an upgrade step.
struct ReleaseNote
{
    QString date;  // "dd/mm/yyyy"
    QString title; // "Novas funcionalidades", "Nova funcionalidade" or "Correção"
    QString text;
};

// One schema upgrade step: statements, then special work, then release notes, then the
// forced-synchronisation mark.
struct UpgradeStep
{
    int number = 0;
    QString sql;                            // one or more statements, may be empty
    void (*action)(Database& db) = nullptr; // work that plain SQL cannot express
    QList<ReleaseNote> notes;
    bool fullSync = false; // clears TB_USUARIO.ATUALIZACAO
};

// Steps 2..84 in increasing order.
const std::vector<UpgradeStep>& UpgradeSteps();

// The texts of the three TB_PEDIDO triggers that keep TB_PEDIDOSABERTO current.
QString PedidoTriggersSql();

struct UpgradeResult
{
    int fromVersion = 0;
    int toVersion = 0;
};

// A file whose version is above the current one was made by a newer program: this one neither
// uses nor writes it. The message says so in Portuguese.
inline bool IsNewerSchema(int version)
{
    return version > kCurrentSchemaVersion;
}
QString NewerSchemaMessage(int version);

// Runs every step above the file's PRAGMA user_version (up to targetVersion) in one transaction and writes
// the new version inside it. A version that cannot be read counts as 0. A version above the current one
// throws DbError with NewerSchemaMessage before anything is written. On any failure everything is rolled
// back and DbError is thrown.
UpgradeResult UpgradeSchema(Database& db, int targetVersion = kCurrentSchemaVersion);

// Reads PRAGMA user_version; 0 when it cannot be read.
int ReadSchemaVersion(Database& db);

// Changes the declared width of the given columns inside the table's own CREATE text and
// rebuilds the table from it, so keys, AUTOINCREMENT, constraints, defaults, indexes, triggers
// and the sqlite_sequence value survive. Runs inside the caller's transaction. When the table
// or a column does not exist, nothing is changed, a warning is logged and false is returned.
bool RebuildTableColumns(Database& db, const QString& table, const QList<QPair<QString, int>>& columns);

// Creates a new database file at the given schema version (kBaseSchemaVersion or
// kCurrentSchemaVersion). The file is built under a temporary name and renamed at the end;
// an existing file is never overwritten. Throws DbError on failure.
void CreateDatabase(const QString& path, int version);

} // namespace store
