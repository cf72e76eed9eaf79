#include "Order.h"

#include "store/ProductFields.h"

namespace orders {

bool IsOpenStatus(const QString& status)
{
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
    return false;
}

QString FormatOrderNumber(qint64 id)
{
    return QString::number(id).rightJustified(6, '0');
}

QString BuildPaymentCondition(const QStringList& days)
{
    QStringList parts;
    for (const QString& day : days) {
        bool ok = false;
        const int value = day.trimmed().toInt(&ok);
        if (ok)
            parts << QString::number(value).rightJustified(3, '0');
    }
    return parts.join('/');
}

InstallmentDays SplitPaymentCondition(const QString& condition)
{
    InstallmentDays result;
    if (condition.trimmed().isEmpty()) {
        result.days << QStringLiteral("0");
        return result;
    }
    const QStringList parts = condition.split('/');
    result.count = std::min(int(parts.size()), kMaxInstallments);
    for (int i = 0; i < result.count; ++i) {
        const QString part = parts.at(i).trimmed();
        const bool digits =
            !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); });
        result.days << (digits ? part : QString());
    }
    return result;
}

OrderSettings ReadOrderSettings(store::Database& db)
{
    OrderSettings s;
    const store::ProductFieldSettings product = store::ReadProductFieldSettings(db);
    s.roundingDecimals = product.roundingDecimals;
    s.descontoPromocao = product.descontoPromocao;
    const store::Rows company =
        db.select("SELECT USAADICIONALESTADO, PRAZOLIVRE, VALIDAENTRADA, REGIME, ESTADO FROM TB_EMPRESA "
                  "ORDER BY rowid LIMIT 1");
    if (!company.isEmpty()) {
        auto flag = [&](const char* column) {
            return company.text(0, column).trimmed() == QLatin1String("S");
        };
        s.usaAdicionalEstado = flag("USAADICIONALESTADO");
        if (!company.text(0, "PRAZOLIVRE").trimmed().isEmpty())
            s.prazoLivre = flag("PRAZOLIVRE");
        s.validaEntrada = flag("VALIDAENTRADA");
        s.companyRegime = company.text(0, "REGIME").trimmed();
        s.companyState = company.text(0, "ESTADO").trimmed();
    }
    const store::Rows user = db.select("SELECT UF, ATUALIZACAO FROM TB_USUARIO ORDER BY rowid LIMIT 1");
    if (!user.isEmpty()) {
        s.representativeState = user.text(0, "UF").trimmed();
        s.lastUpdate = user.text(0, "ATUALIZACAO");
    }
    return s;
}

} // namespace orders
