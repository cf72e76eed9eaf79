/*
 * Builds a WHERE clause joined with AND, with every value placed in a bound parameter. Each new
 * parameter is numbered from the count already held.
 */
#include "store/SqlCondition.h"

namespace store {

QString SqlCondition::param(const QVariant& value)
{
    // For example, the third parameter with prefix 'P' is named ":P3".
    const QString name = u':' + m_prefix + QString::number(m_params.size() + 1);
    m_params.append({name, value});
    return name;
}

void SqlCondition::addEquals(const QString& expression, const QVariant& value)
{
    add(QStringLiteral("(%1 = %2)").arg(expression, param(value)));
}

void SqlCondition::addRange(const QString& expression, const QString& from, const QString& to)
{
    // From "20261201" with an empty to gives "(X >= :P1)"; when both bounds are empty, no term is
    // added.
    if (!from.isEmpty() && !to.isEmpty())
        add(QStringLiteral("(%1 BETWEEN %2 AND %3)").arg(expression, param(from), param(to)));
    else if (!from.isEmpty())
        add(QStringLiteral("(%1 >= %2)").arg(expression, param(from)));
    else if (!to.isEmpty())
        add(QStringLiteral("(%1 <= %2)").arg(expression, param(to)));
}

} // namespace store
