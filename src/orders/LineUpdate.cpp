/*
 * Rewrites stored order lines in TB_ITENS_PEDIDO with one UPDATE that sets every column named by
 * LineColumnNames. On first use, prepare builds and caches the statement and records where the
 * promotion and the fourteen discount values sit in the value list. Each run then overwrites those
 * places in the caller's values, binds them in name order with the line id last, and executes.
 */
#include "LineUpdate.h"

#include "OrderLines.h"

namespace orders {

namespace {

QString TwoDigits(int i)
{
    return QString::number(i).rightJustified(2, QLatin1Char('0'));
}

// The place of a name among the line's values.
int SlotOf(const QStringList& names, const QString& name)
{
    // A name missing from LineColumnNames throws instead of leaving a value in the wrong place.
    const int slot = int(names.indexOf(name));
    if (slot < 0)
        throw store::DbError(QStringLiteral("valores de item inesperados no recálculo"), 0);
    return slot;
}

} // namespace

void LineUpdate::run(qint64 lineId, QVariantList values, double promotion, const LineDiscounts& discounts)
{
    if (!m_statement)
        prepare();
    // The values must match the column names one to one; otherwise the update throws before
    // anything is bound.
    if (values.size() != m_columns)
        throw store::DbError(QStringLiteral("valores de item inesperados no recálculo"), 0);
    // The caller's values at these places are replaced: PROMOCAOPEDIDO by the promotion,
    // DESCONTO01..07 by the NF discounts and DESCONTO11..17 by the OS ones.
    values[m_promotionSlot] = promotion;
    for (size_t d = 0; d < 7; ++d) {
        values[m_nfSlots[d]] = discounts.nf[d];
        values[m_osSlots[d]] = discounts.os[d];
    }
    // Parameters are bound by position: value i goes to position i + 1, and the line id takes the
    // last one.
    for (int i = 0; i < m_columns; ++i)
        (*m_statement)->bindValue(i + 1, values[i]);
    (*m_statement)->bindInteger(m_columns + 1, lineId);
    (*m_statement)->execute();
}

void LineUpdate::prepare()
{
    // Kept only when complete: a run's later orders must not write with half a statement.
    const QStringList& names = LineColumnNames();
    const int promotionSlot = SlotOf(names, QStringLiteral(":PROMOCAOPEDIDO"));
    std::array<int, 7> nfSlots{};
    std::array<int, 7> osSlots{};
    for (int d = 0; d < 7; ++d) {
        // For d = 0 this gives :DESCONTO01 on the NF side and :DESCONTO11 on the OS side.
        nfSlots[size_t(d)] = SlotOf(names, QStringLiteral(":DESCONTO") + TwoDigits(d + 1));
        osSlots[size_t(d)] = SlotOf(names, QStringLiteral(":DESCONTO") + TwoDigits(d + 11));
    }
    QStringList sets;
    // The leading character of each name is dropped to get the column: ":VALOR" gives "VALOR =
    // :VALOR".
    for (const QString& name : names)
        sets << name.mid(1) + QStringLiteral(" = ") + name;
    // Kept prepared by the database: every order of a run writes its lines with it.
    store::Database::Cached statement =
        m_db.cached(QStringLiteral("UPDATE TB_ITENS_PEDIDO SET %1 WHERE IDITENSPEDIDO = :LINHA")
                        .arg(sets.join(QStringLiteral(", "))));
    // There must be one parameter per column plus the line id. If not, nothing is kept, and the
    // next run prepares again.
    if (statement->parameterCount() != names.size() + 1)
        throw store::DbError(QStringLiteral("parâmetros inesperados no recálculo dos itens"), 0);
    m_statement.emplace(std::move(statement));
    m_columns = int(names.size());
    m_promotionSlot = promotionSlot;
    m_nfSlots = nfSlots;
    m_osSlots = osSlots;
}

} // namespace orders
