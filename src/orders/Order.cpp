/*
 * Helpers of the order core. They decide which actions an order's status allows, turn order
 * numbers and payment conditions into text and back, and read the company and user settings into
 * OrderSettings.
 */
#include "Order.h"

#include "store/Settings.h"

namespace orders {

bool IsOpenStatus(const QString& status)
{
    // Surrounding spaces are ignored, so " Aberto " counts as open, but the comparison is
    // case-sensitive.
    return status.trimmed() == QLatin1String(kStatusAberto);
}

bool OrderAllows(const QString& status, OrderAction action)
{
    switch (action) {
    case OrderAction::Copy:
    case OrderAction::View:
        return true;
    case OrderAction::EditHeader:
    case OrderAction::EditLines:
    case OrderAction::Save:
    case OrderAction::Cancel:
    case OrderAction::Delete:
    case OrderAction::Transmit:
        return IsOpenStatus(status);
    }
    // Reached only for a value outside the listed enumerators, which then allows nothing.
    return false;
}

QString FormatOrderNumber(qint64 id)
{
    // rightJustified pads but does not truncate, so 42 gives "000042" and 1234567 stays "1234567".
    return QString::number(id).rightJustified(6, '0');
}

QString BuildPaymentCondition(const QStringList& days)
{
    QStringList parts;
    for (const QString& day : days) {
        bool ok = false;
        const int value = day.trimmed().toInt(&ok);
        // Parts that are not integers are dropped, and the rest are padded to three digits: {"30",
        // " 60 ", "x"} gives "030/060".
        if (ok)
            parts << QString::number(value).rightJustified(3, '0');
    }
    return parts.join('/');
}

InstallmentDays SplitPaymentCondition(const QString& condition)
{
    InstallmentDays result;
    // A blank condition yields count 1 with days {"0"}, so the header always has at least one
    // installment.
    if (condition.trimmed().isEmpty()) {
        result.days << QStringLiteral("0");
        return result;
    }
    const QStringList parts = condition.split('/');
    // Only the first kMaxInstallments parts are kept, and days always gets exactly count entries.
    result.count = std::min(int(parts.size()), kMaxInstallments);
    for (int i = 0; i < result.count; ++i) {
        const QString part = parts.at(i).trimmed();
        const bool digits =
            !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        // "030/x/" gives count 3 with days {"030", "", ""}. A trailing slash still counts as an
        // installment.
        result.days << (digits ? part : QString());
    }
    return result;
}

OrderSettings ReadOrderSettings(store::Database& db)
{
    // A missing company row falls back to CompanySettings' defaults rather than failing.
    const store::CompanySettings company = store::ReadCompanySettings(db).value_or(store::CompanySettings());
    const store::UserRow user = store::ReadUserRow(db);
    OrderSettings s;
    s.roundingDecimals = company.RoundingDecimals;
    s.descontoPromocao = company.DescontoPromocaoFlag;
    s.usaAdicionalEstado = company.UsaAdicionalEstadoFlag;
    s.prazoLivre = company.PrazoLivreFlag;
    s.validaEntrada = company.ValidaEntradaFlag;
    s.companyRegime = company.Regime.trimmed();
    s.companyState = company.State.trimmed();
    s.representativeState = user.state.trimmed();
    s.lastUpdate = user.lastUpdate;
    return s;
}

} // namespace orders
