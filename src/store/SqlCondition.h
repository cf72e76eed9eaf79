#pragma once

#include "store/Database.h"

#include <QStringList>

namespace store {

// The WHERE condition of a search, built term by term and joined with AND; every value is a bound
// parameter, named :<prefix>1, :<prefix>2, ... in the order they are added.
//
//   SqlCondition where;
//   where.addEquals("TB_PEDIDO.STATUS_PEDIDO", status);
//   where.addRange("TB_PEDIDO.DATABUSCA", from, to); // "20261201", "" : from that day on
//   Statement q = db.prepare("SELECT ... WHERE " + where.sql());
//   q.bindAll(where.params());
class SqlCondition
{
public:
    explicit SqlCondition(QChar prefix = u'P') : m_prefix(prefix) {}

    void add(const QString& term) { m_terms << term; }
    // A new parameter holding value; returns its name.
    QString param(const QVariant& value);
    // "(expression = :Pn)".
    void addEquals(const QString& expression, const QVariant& value);
    // `expression` between the bounds given: both, one alone (a one-sided bound) or none (nothing
    // added). An empty text is no bound.
    void addRange(const QString& expression, const QString& from, const QString& to);

    QString sql() const { return m_terms.join(QStringLiteral(" AND ")); }
    const Params& params() const { return m_params; }

private:
    QChar m_prefix;
    QStringList m_terms;
    Params m_params;
};

} // namespace store
