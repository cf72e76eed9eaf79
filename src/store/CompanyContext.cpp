#include "store/CompanyContext.h"

#include "common/AppContext.h"
#include "store/Database.h"

#include <QVariant>
#include <algorithm>

namespace {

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
