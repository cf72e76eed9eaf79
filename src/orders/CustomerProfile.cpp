/*
 * Builds the customer profile of an order header: the stored key, name and e-mail, price table,
 * billing code, carrier and the tax profile that line pricing uses. A new customer (code "0" or
 * empty) is described from the order's TDadosNovoCliente, and a registered one from its TB_CLIENTE
 * row. The registered path ends by forcing unknown classes to ATACADO. Both paths read the state's
 * extra discount from TB_ESTADO only when useStateDiscount is set.
 */
#include "CustomerProfile.h"

#include "CustomerPrice.h"
#include "store/CustomerQueries.h"

namespace orders {

namespace {

const QStringList& knownClasses()
{
    // These are the classes priced as they are. A J customer gets its CLASSE, with _SIMPLES
    // appended when REGIME is SIMPLES.
    static const QStringList classes{"ATACADO", "VAREJO", "ATACADO_SIMPLES", "VAREJO_SIMPLES", "FISICA"};
    return classes;
}

double stateDiscountOf(store::Database& db, const QString& state)
{
    // COALESCE turns a NULL DESCONTO into 0; when a state has several rows, the first by rowid is
    // used.
    return db
        .scalar("SELECT COALESCE(DESCONTO,0) FROM TB_ESTADO WHERE SIGLA = :SIGLA ORDER BY rowid LIMIT 1",
                {{":SIGLA", state}})
        .toDouble();
}

// An unknown class is priced as a company of the ATACADO class with ST.
void normaliseClass(TaxProfile& tax)
{
    if (knownClasses().contains(tax.customerClass))
        return;
    tax.customerClass = QStringLiteral("ATACADO");
    tax.personKind = QStringLiteral("J");
    tax.computeST = true;
}

} // namespace

QString CustomerKey(const QString& typedCode)
{
    return IsNewCustomerCode(typedCode) ? typedCode.trimmed() : store::CustomerCodeText(typedCode);
}

bool IsNewCustomerCode(const QString& code)
{
    const QString c = code.trimmed();
    // The check runs after trimming, so " 0 " also counts as a new customer.
    return c.isEmpty() || c == QLatin1String("0");
}

CustomerProfile LoadCustomerProfile(store::Database& db, const QString& typedCode,
                                    const TDadosNovoCliente& novoCliente, bool useStateDiscount,
                                    const QString& representativeState)
{
    CustomerProfile p;
    p.code = CustomerKey(typedCode);
    if (IsNewCustomerCode(p.code)) {
        // Only code "0" takes the name and e-mail from the new-customer data. An empty code leaves
        // them empty but still builds the tax profile below.
        if (p.code == QLatin1String("0")) {
            p.name = novoCliente.RazaoSocial;
            p.email = novoCliente.Email;
        }
        // Only the first letter, upper-cased, is kept: "fisica" gives "F". Any kind but "J", empty
        // included, is priced as FISICA.
        const QString kind = novoCliente.FisicaJuridica.trimmed().left(1).toUpper();
        p.tax.personKind = kind;
        p.tax.customerClass =
            kind == QLatin1String("J") ? QStringLiteral("ATACADO") : QStringLiteral("FISICA");
        // A new customer without a UF is taxed in the representative's state.
        p.tax.state =
            novoCliente.UF.trimmed().isEmpty() ? representativeState.trimmed() : novoCliente.UF.trimmed();
        p.tax.computeIPI = true;
        p.tax.computeST = true;
        p.stateDiscount = useStateDiscount ? stateDiscountOf(db, p.tax.state) : 0;
        normaliseClass(p.tax);
        return p;
    }

    const store::Rows rows = db.select(
        "SELECT CODIGO, RAZAO, EMAIL, ESTADO, FISICAJURIDICA, CLASSE, REGIME, CALCULAST, CALCULA_IMPOSTO, "
        "NUMERO_TABELA, CODFAT, TRANSPORTADORA FROM TB_CLIENTE WHERE CODIGO = :CODIGO",
        {{":CODIGO", p.code}});
    // For an unknown code, found stays false and the profile keeps its defaults with the key
    // computed above: table 1, and an ATACADO company with IPI and ST.
    if (rows.isEmpty())
        return p;
    p.found = true;
    // The code is taken back from the row as it is stored.
    p.code = rows.text(0, "CODIGO");
    p.name = rows.text(0, "RAZAO");
    p.email = rows.text(0, "EMAIL");
    p.priceTable = PriceTableOf(rows.value(0, "NUMERO_TABELA"));
    p.codFat = rows.text(0, "CODFAT").trimmed();
    p.carrier = rows.number(0, "TRANSPORTADORA");
    p.tax.state = rows.text(0, "ESTADO").trimmed();
    // Any kind but J, empty included, makes a FISICA customer whatever its CLASSE says.
    p.tax.personKind = rows.text(0, "FISICAJURIDICA").trimmed().left(1).toUpper();
    if (p.tax.personKind != QLatin1String("J")) {
        p.tax.customerClass = QStringLiteral("FISICA");
    } else {
        // For example, CLASSE "varejo" with REGIME "Simples" gives VAREJO_SIMPLES.
        p.tax.customerClass = rows.text(0, "CLASSE").trimmed().toUpper();
        if (rows.text(0, "REGIME").trimmed().toUpper() == QLatin1String("SIMPLES"))
            p.tax.customerClass += QStringLiteral("_SIMPLES");
    }
    // Only an exact S after trimming turns ST or IPI on; a lower-case s or an empty value leaves
    // it off.
    p.tax.computeST = rows.text(0, "CALCULAST").trimmed() == QLatin1String("S");
    p.tax.computeIPI = rows.text(0, "CALCULA_IMPOSTO").trimmed() == QLatin1String("S");
    // This runs after CALCULAST is read, so a class outside the known list turns ST on even when
    // CALCULAST is not S.
    normaliseClass(p.tax);
    p.stateDiscount = useStateDiscount ? stateDiscountOf(db, p.tax.state) : 0;
    return p;
}

} // namespace orders
