/*
 * Reads the first row of the TB_EMPRESA and TB_USUARIO tables and turns each column into a plain
 * value with one rule per kind of setting: a number with a fallback, an "S" flag, or text. A
 * private row reader makes columns that the table lacks read the same as NULL. The Read functions
 * only query the database. The Apply functions then copy the results into the AppContext, so
 * reading and applying can happen at separate times. A missing company row comes back as nullopt,
 * and a missing user row as a row whose exists is false.
 */
#include "store/Settings.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "store/Database.h"

#include <algorithm>
#include <cmath>

namespace store {

namespace {

// The first row of a settings table; a column an older file lacks reads as NULL.
class FirstRow
{
public:
    // The table name is pasted into the SQL text because an identifier cannot be a bound
    // parameter. ORDER BY rowid picks the row with the lowest rowid.
    FirstRow(Database& db, const char* table)
        : m_rows(
              db.select(QStringLiteral("SELECT * FROM %1 ORDER BY rowid LIMIT 1").arg(QLatin1String(table))))
    {
    }
    bool exists() const { return !m_rows.isEmpty(); }
    QVariant value(const char* column) const
    {
        const QString name = QString::fromLatin1(column);
        // A column index below zero means the column is absent. It then yields an invalid
        // QVariant, which text() and number() treat the same as NULL.
        return m_rows.columnIndex(name) < 0 ? QVariant() : m_rows.value(0, name);
    }
    QString text(const char* column) const
    {
        const QVariant v = value(column);
        return v.isNull() ? QString() : v.toString();
    }
    double number(const char* column) const
    {
        const QVariant v = value(column);
        return v.isNull() ? 0.0 : v.toDouble();
    }

private:
    Rows m_rows;
};

} // namespace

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
    // Only an exact uppercase S passes after trimming: "S " gives true, while "s", "N" and NULL
    // give false.
    return value.isValid() && !value.isNull() && value.toString().trimmed() == QLatin1String("S");
}

std::optional<CompanySettings> ReadCompanySettings(Database& db)
{
    const FirstRow row(db, "TB_EMPRESA");
    if (!row.exists())
        return std::nullopt;
    // The fallbacks come from a default-constructed object, so a bad value reads the same as a
    // missing row.
    const CompanySettings defaults;
    CompanySettings s;
    s.ValidaEntradaFlag = FlagSetting(row.value("VALIDAENTRADA"));
    s.UsaAdicionalEstadoFlag = FlagSetting(row.value("USAADICIONALESTADO"));
    s.MostraEstoqueReal = row.text("MOSTRAESTOQUEREAL");
    s.DescontoPromocaoFlag = FlagSetting(row.value("DESCONTOPROMOCAO"));
    s.PrazoLivreFlag = FlagSetting(row.value("PRAZOLIVRE"));
    s.ProductCodeLength = NumericSetting(row.value("TAMANHOCODIGOPRODUTO"), defaults.ProductCodeLength);
    s.RoundingDecimals = NumericSetting(row.value("DECIMAISARRED"), defaults.RoundingDecimals);
    s.AccessLimit = NumericSetting(row.value("LIMITEACESSOS"), defaults.AccessLimit);
    s.ShowInactiveCustomers = FlagSetting(row.value("VERCLIENTES"));
    // The value is clamped before it is narrowed to quint8: 300 becomes 255 and -1 becomes 0.
    s.OrderLayout =
        quint8(std::clamp(NumericSetting(row.value("LAYOUTPEDIDOS"), defaults.OrderLayout), 0, 255));
    s.Counter = NumericSetting(row.value("CONTADOR"), defaults.Counter);
    s.OffersLink = row.text("LINKOFERTAS");
    s.Name = row.text("RAZAO");
    s.Regime = row.text("REGIME");
    s.State = row.text("ESTADO");
    s.Phone = row.text("FONE");
    s.TollFree = row.text("DDG");
    s.Email = row.text("EMAIL");
    s.Site = row.text("SITE");
    s.SmtpHost = row.text("SMTP").trimmed();
    const int port = NumericSetting(row.value("PORTA"), defaults.SmtpPort);
    // Ports outside 1..65535 revert to the default; for example, 70000 and 0 both give
    // defaults.SmtpPort.
    s.SmtpPort = port > 0 && port < 65536 ? port : defaults.SmtpPort;
    s.SmtpUser = row.text("USUARIO").trimmed();
    s.SmtpPasswordCipher = row.text("SENHA");
    s.SmtpAuthenticate = FlagSetting(row.value("AUTENTICACAO"));
    s.SmtpAuthenticationType = row.text("AUTHENTICATIONTYPE").trimmed();
    s.SmtpSsl = FlagSetting(row.value("SSL"));
    s.SmtpTlsMode = row.text("USETLS").trimmed();
    // The parts are joined without trimming, so "Rua A", "Centro", "X", "SP", "123" gives "Rua A
    // Centro - X - SP - CEP 123". Empty parts leave their separators in place.
    s.CompanyAddressLine = row.text("ENDERECO") + " " + row.text("BAIRRO") + " - " + row.text("CIDADE") +
                           " - " + s.State + " - CEP " + row.text("CEP");
    QString contact = "Fone: " + s.Phone;
    // The DDG segment appears only when the toll-free number is non-blank, and it is trimmed.
    // Phone, e-mail and site are used as stored.
    if (!s.TollFree.trimmed().isEmpty())
        contact += " - DDG: " + s.TollFree.trimmed();
    contact += " - E-mail: " + s.Email + " - Site: " + s.Site;
    s.CompanyContactLine = contact;
    return s;
}

void ApplyCompanySettings(const std::optional<CompanySettings>& settings, AppContext& context)
{
    // Binding the temporary to a const reference keeps it alive until the function returns.
    const CompanySettings& s = settings ? *settings : CompanySettings();
    // Assigning through the base reference copies only the CompanyOptions part. Fields of the
    // derived class are written separately below.
    static_cast<CompanyOptions&>(context) = s; // every switch, the defaults without a row
    if (!settings)
        return;
    context.OffersLink = s.OffersLink;
    context.CompanyAddressLine = s.CompanyAddressLine;
    context.CompanyContactLine = s.CompanyContactLine;
}

// The comparison is case-sensitive after trimming, so "f" or "" give false.
bool SeesOwnTitlesOnly(const QString& supervisor)
{
    const QString kind = supervisor.trimmed();
    return kind == QLatin1String("F") || kind == QLatin1String("N");
}

UserRow ReadUserRow(Database& db)
{
    UserRow row;
    const FirstRow user(db, "TB_USUARIO");
    if (!user.exists())
        return row;
    row.exists = true;
    row.code = user.number("CODIGO");
    row.name = user.text("NOME");
    row.login = user.text("LOGIN");
    row.passwordCipher = user.text("SENHA");
    row.lastUpdate = user.text("ATUALIZACAO");
    row.supervisor = user.text("SUPERVISOR");
    // The number is truncated toward zero; a NULL value gives 0.
    row.accesses = int(user.number("ACESSOS"));
    row.pricePercentage = user.number("PERCPRECO");
    row.state = user.text("UF");
    row.email = user.text("EMAIL");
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
    // The row keeps only the cipher; the plain password exists only in the context.
    context.Password = DecryptText(row.passwordCipher);
}

} // namespace store
