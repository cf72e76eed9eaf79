#include "sync/CustomerCodes.h"

namespace datasync {

namespace {

// The pairs of an old code and the customers that now hold its CNPJ. The snapshot keeps the CNPJ
// trimmed while the server may send it padded: both sides are compared trimmed.
const char* const kMatches =
    "FROM CLIENTES_TEMP T INNER JOIN TB_CLIENTE C ON (TRIM(C.CNPJ) = TRIM(T.CNPJ_ANT)) ";

} // namespace

QStringList RemapOrderCustomerCodes(store::Database& db)
{
    QStringList lines;
    store::Transaction transaction(db);
    const store::Rows ambiguous = db.select(
        QStringLiteral("SELECT T.CODIGO_ANT, COUNT(DISTINCT C.CODIGO) AS CLIENTES ") +
        QLatin1String(kMatches) +
        QStringLiteral("GROUP BY T.CODIGO_ANT HAVING COUNT(DISTINCT C.CODIGO) > 1 ORDER BY T.CODIGO_ANT"));
    for (int i = 0; i < ambiguous.size(); ++i)
        lines << QStringLiteral("Código de cliente %1 mantido nos pedidos: o CNPJ corresponde a %2 clientes")
                     .arg(ambiguous.text(i, QStringLiteral("CODIGO_ANT")))
                     .arg(ambiguous.text(i, QStringLiteral("CLIENTES")));
    db.exec(
        QStringLiteral("UPDATE TB_PEDIDO SET CODIGOCLIENTE = (SELECT MIN(C.CODIGO) ") +
        QLatin1String(kMatches) +
        QStringLiteral(
            "WHERE T.CODIGO_ANT = TB_PEDIDO.CODIGOCLIENTE) WHERE CODIGOCLIENTE IN (SELECT T.CODIGO_ANT ") +
        QLatin1String(kMatches) +
        QStringLiteral("GROUP BY T.CODIGO_ANT HAVING COUNT(DISTINCT C.CODIGO) = 1)"));
    transaction.commit();
    db.exec(QStringLiteral("DROP TABLE IF EXISTS CLIENTES_TEMP"));
    return lines;
}

} // namespace datasync
