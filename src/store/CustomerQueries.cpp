#include "store/CustomerQueries.h"

#include "common/SqlText.h"
#include "store/Settings.h"

namespace store {

namespace {

// The customer columns of the query, in order.
QStringList CustomerColumns()
{
    QStringList columns{"CODIGO",
                        "CNPJ",
                        "CPF",
                        "RAZAO",
                        "FANTASIA",
                        "CONTATO",
                        "ENDERECO",
                        "BAIRRO",
                        "CIDADE",
                        "ESTADO",
                        "CEP",
                        "TELEFONE1",
                        "TELEFONE2",
                        "TELEFONE3",
                        "EMAIL",
                        "ULTIMACOMPRA",
                        "ULTIMACOMPRABUSCA",
                        "VALOR",
                        "TEMATRASO",
                        "INSCRICAOESTADUAL",
                        "TRANSPORTADORA",
                        "FISICAJURIDICA",
                        "OBSERVACOES",
                        "VENDEDOR"};
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("DESCONTO%1").arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 1; i <= 7; ++i)
        columns << QStringLiteral("DESCONTO_OS%1").arg(i, 2, 10, QLatin1Char('0'));
    columns << "CODFAT"
            << "CONDPGTO"
            << "CONCEITO"
            << "CALCULAST"
            << "REGIME"
            << "CLASSE"
            << "LIMITE"
            << "CALCULA_IMPOSTO"
            << "NUMERO_TABELA";
    return columns;
}

} // namespace

// The documents are summed per customer in their own sub-query and joined to the customers, which
// gives the same rows as a union of document rows and customer rows grouped by every customer
// column, without grouping by fifty columns. The state's discount is read from one row of the
// state table, so that a state held for several branches never counts a customer's titles twice.
QString CustomerQuery::text() const
{
    QStringList select;
    for (const QString& column : CustomerColumns())
        select << (column == QLatin1String("VALOR")
                       ? QStringLiteral("CAST(NULLIF(C.VALOR, '') AS REAL) AS VALOR")
                       : QStringLiteral("C.") + column);
    select << QStringLiteral("(SELECT E.DESCONTO FROM TB_ESTADO E WHERE E.SIGLA = C.ESTADO ORDER BY E.rowid "
                             "LIMIT 1) AS DESCONTO")
           << QStringLiteral("COALESCE(D.TOTALABERTO, 0) AS TOTALABERTO")
           << QStringLiteral("COALESCE(C.LIMITE, 0) - COALESCE(D.TOTALABERTO, 0) AS DISPONIVEL")
           << QStringLiteral("COALESCE(D.DOCUMENTOS, 0) AS DOCUMENTOS")
           << QStringLiteral("COALESCE(D.ATRASADOS, 0) AS ATRASADOS");
    return QStringLiteral(
               "SELECT\n  %1\nFROM (SELECT * FROM TB_CLIENTE\n  WHERE %2) C\n"
               "LEFT JOIN (SELECT TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE AS CODIGOCLIENTE,\n"
               "    SUM(CAST(NULLIF(TB_DOCUMENTOS_ABERTOS.VALOR, '') AS REAL)) AS TOTALABERTO,\n"
               "    COUNT(*) AS DOCUMENTOS,\n"
               "    SUM(CASE WHEN TB_DOCUMENTOS_ABERTOS.ATRASADO = 'S' THEN 1 ELSE 0 END) AS ATRASADOS\n"
               "  FROM TB_DOCUMENTOS_ABERTOS\n"
               "  JOIN TB_CLIENTE ON TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE = TB_CLIENTE.CODIGO\n"
               "  WHERE %3\n"
               "  GROUP BY TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE) D ON D.CODIGOCLIENTE = C.CODIGO\n"
               "WHERE %4\nORDER BY %5")
        .arg(select.join(QStringLiteral(",\n  ")), customersCondition, documentsCondition, outerCondition,
             ordering);
}

CustomerQuery CustomerQuery::ForCustomer(const QString& code)
{
    CustomerQuery query;
    const QString condition = QStringLiteral("(CODIGO = ") + QuoteSql(CustomerCodeText(code)) + u')';
    query.outerCondition = query.customersCondition = query.documentsCondition = condition;
    return query;
}

QString CustomerCodeText(const QString& code)
{
    const QString trimmed = code.trimmed();
    bool ok = false;
    const qulonglong number = trimmed.toULongLong(&ok);
    if (!ok || trimmed.startsWith(u'+'))
        return trimmed;
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

QString CustomerCodeText(qint64 code)
{
    return CustomerCodeText(QString::number(code));
}

Rows SelectCustomer(Database& db, const QString& code)
{
    return db.select(CustomerQuery::ForCustomer(code).text());
}

QString SellerRestriction::condition() const
{
    if (!restricted)
        return {};
    const QString pattern = QStringLiteral("%1%").arg(qint64(userCode), 5, 10, QLatin1Char('0'));
    return QStringLiteral(" AND (TB_DOCUMENTOS_ABERTOS.VENDEDOR LIKE ") + QuoteSql(pattern) + u')';
}

SellerRestriction ReadSellerRestriction(Database& db)
{
    const UserRow user = ReadUserRow(db);
    return {.restricted = user.seesOwnTitlesOnly(), .userCode = user.code};
}

QueryParts OpenDocumentsOfCustomer(const QString& code, const SellerRestriction& restriction)
{
    QueryParts query = DocumentosAbertoQuery();
    query.condition = QStringLiteral("(TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE  = ") +
                      QuoteSql(CustomerCodeText(code)) +
                      QStringLiteral(") AND (TB_DOCUMENTOS_ABERTOS.VALOR > 0)") + restriction.condition();
    return query;
}

} // namespace store
