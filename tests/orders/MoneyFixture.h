/*
 * Gives money tests a fresh database and small row builders. Insert turns a column-to-value hash
 * into one INSERT with named parameters and returns the new rowid. With lays changes over a set of
 * defaults. MoneyDatabase owns the database folder and exposes its connection as db, which order,
 * line and header use to write order headers and lines and to read header columns back.
 */
#pragma once

#include "store/Database.h"
#include "support/FreshDatabase.h"

#include <QVariantHash>
#include <gtest/gtest.h>

namespace moneytest {

// Inserts one row; returns its rowid.
inline qint64 Insert(store::Database& db, const QString& table, const QVariantHash& values)
{
    // names and marks are filled in the same pass, so each column lines up with its own
    // placeholder whatever order the hash yields. Only the values are bound; the table and the
    // column names go into the SQL text as given.
    QStringList names;
    QStringList marks;
    store::Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << ':' + it.key();
        params.append({':' + it.key(), it.value()});
    }
    db.run(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
    return db.lastInsertRowId();
}

// A key in both hashes takes the value from changes; keys only in changes are added.
inline QVariantHash With(QVariantHash base, const QVariantHash& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A database file at the program's current schema in a temporary folder.
class MoneyDatabase : public ::testing::Test
{
private:
    // Members are built in declaration order, so m_dir must come before the db reference below,
    // which binds to m_dir.db.
    testsupport::FreshDatabase m_dir; // first: db is its connection

protected:
    void SetUp() override
    {
        db.exec("PRAGMA synchronous = OFF"); // a test needs no durability, only speed
    }

    QString dir() const { return m_dir.path(); }
    QString path() const { return m_dir.databasePath(); }

    // An open order header of `customer`.
    qint64 order(const QString& customer, const QVariantHash& changes = {})
    {
        return Insert(db, "TB_PEDIDO",
                      With({{"CODIGOCLIENTE", customer},
                            {"STATUS_PEDIDO", "Aberto"},
                            {"CODIGOFATURAMENTO", "10000"},
                            {"TIPOFRETE", "FOB"},
                            {"AVISTA", "N"},
                            {"VALOR", 0.0},
                            {"VALORFRETE", 0.0}},
                           changes));
    }

    qint64 line(qint64 orderId, const QVariantHash& values)
    {
        return Insert(db, "TB_ITENS_PEDIDO", With({{"IDPEDIDO", orderId}}, values));
    }

    // column goes into the SQL text as given, while the id is bound.
    QVariant header(qint64 orderId, const QString& column)
    {
        return db.scalar(QString("SELECT %1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID").arg(column),
                         {{":ID", orderId}});
    }

    store::Database& db = m_dir.db;
};

} // namespace moneytest
