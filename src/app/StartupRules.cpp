#include "app/StartupRules.h"

#include "common/AppContext.h"
#include "common/TCriptografa.h"
#include "store/Database.h"

#include <QDir>
#include <QFile>
#include <QVariant>
#include <algorithm>

namespace {

const char* const kAppDirOption = "--app-dir";
const char* const kOldSettingsFileName = "Represenante.Ini";

bool isFlagSet(const store::Rows& rows, const QString& column)
{
    return rows.text(0, column).trimmed() == QLatin1String("S");
}

// The column's integer, or fallback when the column is NULL, absent or not a number (an empty
// text must not read as 0).
int integerOr(const store::Rows& rows, const QString& column, int fallback)
{
    const QVariant value = rows.columnIndex(column) < 0 ? QVariant() : rows.value(0, column);
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? int(number) : fallback;
}

// A text flag column: NULL keeps the fallback, anything else is "S" exactly when set.
bool flagOr(const store::Rows& rows, const QString& column, bool fallback)
{
    const QVariant value = rows.columnIndex(column) < 0 ? QVariant() : rows.value(0, column);
    return value.isValid() && !value.isNull() ? isFlagSet(rows, column) : fallback;
}

store::Rows firstCompanyRow(store::Database& db)
{
    return db.select("SELECT * FROM TB_EMPRESA ORDER BY rowid LIMIT 1");
}

} // namespace

QString ResolveAppDir(const QStringList& arguments, const QString& environmentValue,
                      const QString& executableDir)
{
    const QString option = QString::fromLatin1(kAppDirOption);
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == option && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arguments[i].startsWith(option + '='))
            return arguments[i].mid(option.size() + 1);
    }
    if (!environmentValue.trimmed().isEmpty())
        return environmentValue;
    return executableDir;
}

UserRow ReadUserRow(store::Database& db)
{
    UserRow row;
    const store::Rows rows = db.select("SELECT CODIGO, NOME, LOGIN, SENHA, ATUALIZACAO, SUPERVISOR, ACESSOS, "
                                       "PERCPRECO FROM TB_USUARIO ORDER BY rowid LIMIT 1");
    if (rows.isEmpty())
        return row;
    row.exists = true;
    row.code = rows.number(0, "CODIGO");
    row.name = rows.text(0, "NOME");
    row.login = rows.text(0, "LOGIN");
    row.passwordCipher = rows.text(0, "SENHA");
    row.lastUpdate = rows.text(0, "ATUALIZACAO");
    row.supervisor = rows.text(0, "SUPERVISOR");
    row.accesses = int(rows.number(0, "ACESSOS"));
    row.pricePercentage = rows.number(0, "PERCPRECO");
    return row;
}

void LoadUserContext(store::Database& db, AppContext& context)
{
    const UserRow row = ReadUserRow(db);
    if (!row.exists)
        return;
    context.LastUpdate = row.lastUpdate;
    context.SellerName = row.name;
    context.PricePercentage = row.pricePercentage;
    context.SellerCode = row.code;
    context.Login = row.login;
    context.Password = DecryptText(row.passwordCipher);
}

int ReadAccessLimit(store::Database& db)
{
    const store::Rows rows = firstCompanyRow(db);
    return rows.isEmpty() ? AppContext().AccessLimit
                          : integerOr(rows, "LIMITEACESSOS", AppContext().AccessLimit);
}

void LoadCompanyContext(store::Database& db, AppContext& context)
{
    const AppContext defaults;
    const store::Rows rows = firstCompanyRow(db);
    if (rows.isEmpty()) {
        context.ValidaEntradaFlag = defaults.ValidaEntradaFlag;
        context.UsaAdicionalEstadoFlag = defaults.UsaAdicionalEstadoFlag;
        context.MostraEstoqueReal = defaults.MostraEstoqueReal;
        context.DescontoPromocaoFlag = defaults.DescontoPromocaoFlag;
        context.PrazoLivreFlag = defaults.PrazoLivreFlag;
        context.ProductCodeLength = defaults.ProductCodeLength;
        context.RoundingDecimals = defaults.RoundingDecimals;
        context.AccessLimit = defaults.AccessLimit;
        context.ShowInactiveCustomers = defaults.ShowInactiveCustomers;
        context.OrderLayout = defaults.OrderLayout;
        return;
    }

    context.ValidaEntradaFlag = flagOr(rows, "VALIDAENTRADA", defaults.ValidaEntradaFlag);
    context.UsaAdicionalEstadoFlag = flagOr(rows, "USAADICIONALESTADO", defaults.UsaAdicionalEstadoFlag);
    const QString stock = rows.text(0, "MOSTRAESTOQUEREAL");
    context.MostraEstoqueReal = stock.isEmpty() ? defaults.MostraEstoqueReal : stock;
    context.DescontoPromocaoFlag = flagOr(rows, "DESCONTOPROMOCAO", defaults.DescontoPromocaoFlag);
    context.PrazoLivreFlag = flagOr(rows, "PRAZOLIVRE", defaults.PrazoLivreFlag);
    context.ProductCodeLength = integerOr(rows, "TAMANHOCODIGOPRODUTO", defaults.ProductCodeLength);
    context.RoundingDecimals = integerOr(rows, "DECIMAISARRED", defaults.RoundingDecimals);
    context.AccessLimit = integerOr(rows, "LIMITEACESSOS", defaults.AccessLimit);
    context.ShowInactiveCustomers = flagOr(rows, "VERCLIENTES", defaults.ShowInactiveCustomers);
    context.OrderLayout = quint8(std::clamp(integerOr(rows, "LAYOUTPEDIDOS", defaults.OrderLayout), 0, 255));

    auto text = [&rows](const char* column) { return rows.text(0, QString::fromLatin1(column)); };
    context.CompanyAddressLine = text("ENDERECO") + " " + text("BAIRRO") + " - " + text("CIDADE") + " - " +
                                 text("ESTADO") + " - CEP " + text("CEP");
    QString contact = "Fone: " + text("FONE");
    if (!text("DDG").trimmed().isEmpty())
        contact += " - DDG: " + text("DDG").trimmed();
    contact += " - E-mail: " + text("EMAIL") + " - Site: " + text("SITE");
    context.CompanyContactLine = contact;
}

bool NeedsAutomaticSync(const QString& lastUpdate, int accesses, int accessLimit, const QDate& today,
                        const std::function<bool()>& isOnline)
{
    const QString mark = lastUpdate.trimmed();
    if (mark.isEmpty())
        return true;
    if (accesses > accessLimit)
        return true;
    if (mark.left(10) != today.toString(QStringLiteral("dd/MM/yyyy")))
        return isOnline();
    return false;
}

bool RenameOldSettingsFile(const QString& appDir)
{
    const QDir dir(appDir);
    const QString oldPath = dir.filePath(QString::fromLatin1(kOldSettingsFileName));
    if (!QFile::exists(oldPath))
        return false;
    return QFile::rename(oldPath, dir.filePath(QString::fromLatin1(kSettingsFileName)));
}
