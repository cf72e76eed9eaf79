#include "LineUpdate.h"

namespace orders {

namespace {

QString TwoDigits(int i)
{
    return QString::number(i).rightJustified(2, QLatin1Char('0'));
}

// Each name once, so the n-th value is the n-th parameter and the line id the last one.
int SlotOf(store::Params& values, const QString& name)
{
    for (int i = 0; i < values.size(); ++i)
        if (values[i].first == name)
            return i;
    values.append({name, QVariant()});
    return int(values.size()) - 1;
}

} // namespace

void LineUpdate::run(qint64 lineId, store::Params values, double promotion, const LineDiscounts& discounts)
{
    if (!m_statement)
        prepare(values);
    else if (values.size() != m_names.size())
        throw store::DbError(QStringLiteral("valores de item inesperados no recálculo"), 0);
    values[m_promotionSlot].second = promotion;
    for (size_t d = 0; d < 7; ++d) {
        values[m_nfSlots[d]].second = discounts.nf[d];
        values[m_osSlots[d]].second = discounts.os[d];
    }
    for (int i = 0; i < values.size(); ++i) {
        if (values[i].first != m_names[i])
            throw store::DbError(QStringLiteral("valores de item inesperados no recálculo"), 0);
        (*m_statement)->bindValue(i + 1, values[i].second);
    }
    (*m_statement)->bindInteger(int(values.size()) + 1, lineId);
    (*m_statement)->execute();
}

void LineUpdate::prepare(store::Params& values)
{
    // Kept only when complete: a run's later orders must not write with half a statement.
    const int promotionSlot = SlotOf(values, QStringLiteral(":PROMOCAOPEDIDO"));
    std::array<int, 7> nfSlots{};
    std::array<int, 7> osSlots{};
    for (int d = 0; d < 7; ++d) {
        nfSlots[size_t(d)] = SlotOf(values, QStringLiteral(":DESCONTO") + TwoDigits(d + 1));
        osSlots[size_t(d)] = SlotOf(values, QStringLiteral(":DESCONTO") + TwoDigits(d + 11));
    }
    QStringList names;
    QStringList sets;
    for (const auto& v : values) {
        names << v.first;
        sets << v.first.mid(1) + QStringLiteral(" = ") + v.first;
    }
    // Kept prepared by the database: every order of a run writes its lines with it.
    store::Database::Cached statement =
        m_db.cached(QStringLiteral("UPDATE TB_ITENS_PEDIDO SET %1 WHERE IDITENSPEDIDO = :LINHA")
                        .arg(sets.join(QStringLiteral(", "))));
    if (statement->parameterCount() != names.size() + 1)
        throw store::DbError(QStringLiteral("parâmetros inesperados no recálculo dos itens"), 0);
    m_statement.emplace(std::move(statement));
    m_names = std::move(names);
    m_promotionSlot = promotionSlot;
    m_nfSlots = nfSlots;
    m_osSlots = osSlots;
}

} // namespace orders
