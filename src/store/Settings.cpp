#include "store/Settings.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "store/Database.h"

#include <algorithm>
#include <cmath>

namespace store {

int NumericSetting(const QVariant& value, int fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const double number =
        value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
    return ok && std::isfinite(number) ? int(number) : fallback;
}

bool FlagSetting(const QVariant& value)
{
    return value.isValid() && !value.isNull() && value.toString().trimmed() == QLatin1String("S");
}

std::optional<CompanySettings> ReadCompanySettings(Database& db)
{
    const Rows rows = db.select(QStringLiteral("SELECT * FROM TB_EMPRESA ORDER BY rowid LIMIT 1"));
    if (rows.isEmpty())
        return std::nullopt;
    auto value = [&rows](const char* column) {
        const QString name = QString::fromLatin1(column);
        return rows.columnIndex(name) < 0 ? QVariant() : rows.value(0, name);
    };
    auto text = [&value](const char* column) {
        const QVariant v = value(column);
        return v.isNull() ? QString() : v.toString();
    };
    const CompanySettings defaults;
    CompanySettings s;
    s.ValidaEntradaFlag = FlagSetting(value("VALIDAENTRADA"));
    s.UsaAdicionalEstadoFlag = FlagSetting(value("USAADICIONALESTADO"));
    s.MostraEstoqueReal = text("MOSTRAESTOQUEREAL");
    s.DescontoPromocaoFlag = FlagSetting(value("DESCONTOPROMOCAO"));
    s.PrazoLivreFlag = FlagSetting(value("PRAZOLIVRE"));
    s.ProductCodeLength = NumericSetting(value("TAMANHOCODIGOPRODUTO"), defaults.ProductCodeLength);
    s.RoundingDecimals = NumericSetting(value("DECIMAISARRED"), defaults.RoundingDecimals);
    s.AccessLimit = NumericSetting(value("LIMITEACESSOS"), defaults.AccessLimit);
    s.ShowInactiveCustomers = FlagSetting(value("VERCLIENTES"));
    s.OrderLayout = quint8(std::clamp(NumericSetting(value("LAYOUTPEDIDOS"), defaults.OrderLayout), 0, 255));
    s.OffersLink = text("LINKOFERTAS");
    s.CompanyAddressLine = text("ENDERECO") + " " + text("BAIRRO") + " - " + text("CIDADE") + " - " +
                           text("ESTADO") + " - CEP " + text("CEP");
    QString contact = "Fone: " + text("FONE");
    if (!text("DDG").trimmed().isEmpty())
        contact += " - DDG: " + text("DDG").trimmed();
    contact += " - E-mail: " + text("EMAIL") + " - Site: " + text("SITE");
    s.CompanyContactLine = contact;
    return s;
}

void ApplyCompanySettings(const std::optional<CompanySettings>& settings, AppContext& context)
{
    const CompanySettings& s = settings ? *settings : CompanySettings();
    context.ValidaEntradaFlag = s.ValidaEntradaFlag;
    context.UsaAdicionalEstadoFlag = s.UsaAdicionalEstadoFlag;
    context.MostraEstoqueReal = s.MostraEstoqueReal;
    context.DescontoPromocaoFlag = s.DescontoPromocaoFlag;
    context.PrazoLivreFlag = s.PrazoLivreFlag;
    context.ProductCodeLength = s.ProductCodeLength;
    context.RoundingDecimals = s.RoundingDecimals;
    context.AccessLimit = s.AccessLimit;
    context.ShowInactiveCustomers = s.ShowInactiveCustomers;
    context.OrderLayout = s.OrderLayout;
    if (!settings)
        return;
    context.OffersLink = s.OffersLink;
    context.CompanyAddressLine = s.CompanyAddressLine;
    context.CompanyContactLine = s.CompanyContactLine;
}

UserRow ReadUserRow(Database& db)
{
    UserRow row;
    const Rows rows = db.select(QStringLiteral("SELECT CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, SUPERVISOR, "
                                               "ACESSOS, PERCPRECO FROM TB_USUARIO ORDER BY rowid LIMIT 1"));
    if (rows.isEmpty())
        return row;
    row.exists = true;
    row.code = rows.number(0, QStringLiteral("CODIGO"));
    row.name = rows.text(0, QStringLiteral("NOME"));
    row.login = rows.text(0, QStringLiteral("LOGIN"));
    row.passwordCipher = rows.text(0, QStringLiteral("SENHA"));
    row.lastUpdate = rows.text(0, QStringLiteral("ATUALIZACAO"));
    row.supervisor = rows.text(0, QStringLiteral("SUPERVISOR"));
    row.accesses = int(rows.number(0, QStringLiteral("ACESSOS")));
    row.pricePercentage = rows.number(0, QStringLiteral("PERCPRECO"));
    return row;
}

void ApplyUserRow(const UserRow& row, AppContext& context)
{
    if (!row.exists)
        return;
    context.LastUpdate = row.lastUpdate;
    context.SellerName = row.name;
    context.PricePercentage = row.pricePercentage;
    context.SellerCode = row.code;
    context.Login = row.login;
    context.Password = DecryptText(row.passwordCipher);
}

} // namespace store
