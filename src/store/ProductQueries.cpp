/*
 * Builds the SQL text of the product, similar product, promotion item and open title queries, and
 * binds their shared parameters. Each query function fills a QueryParts (columns, price and
 * promotion expressions, trailing columns, from, condition, ordering). text() joins these parts
 * into one SELECT, so callers can adjust a copy, for instance with addCondition, before preparing
 * it. The product queries share priceJoins and taxColumns, and BindProductParams binds only the
 * parameters a statement actually names.
 */
#include "ProductQueries.h"

namespace store {

namespace {

// The five customer classes. Every tax family has one column per class, named family then class:
// ICMS_ with VAREJO gives ICMS_VAREJO.
const char* const kClasses[] = {"ATACADO_SIMPLES", "ATACADO", "FISICA", "VAREJO_SIMPLES", "VAREJO"};

// Tax columns per class, family by family, as the tables hold them.
const char* const kProtocolFamilies[] = {"ST_",  "ST_GERAL_",   "ICMS_",        "ICMS_INTERNO_",
                                         "IVA_", "REDUCAO_ST_", "REDUCAO_ICMS_"};
const char* const kStateFamilies[] = {"ST_",           "ST_GERAL_", "ICMS_",    "ICMS_IMP_",
                                      "ICMS_INTERNO_", "IVA_",      "IVA_IMP_", "REDUCAO_ST_"};

QStringList prefixed(const QString& table, const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << table + '.' + name;
    return result;
}

QStringList numbered(const QString& stem, int count)
{
    QStringList result;
    for (int i = 1; i <= count; ++i)
        result << stem + QString::number(i).rightJustified(2, '0');
    // Example: numbered("DESCONTO", 7) gives DESCONTO01 to DESCONTO07.
    return result;
}

// The protocol columns under their own names, the state columns renamed EST_.
QStringList taxColumns()
{
    // 7 protocol families by 5 classes give 35 columns, then ST_SEMPRE, then 8 state families by 5
    // classes give 40 more.
    QStringList result;
    for (const char* family : kProtocolFamilies)
        for (const char* cls : kClasses)
            result << QString("PROT.%1%2").arg(family, cls);
    result << "PROT.ST_SEMPRE";
    for (const char* family : kStateFamilies)
        for (const char* cls : kClasses)
            result << QString("EST.%1%2 AS EST_%1%2").arg(family, cls);
    return result;
}

QString descriptionWithApplication()
{
    // COALESCE keeps a NULL description or application from making the whole text NULL.
    return "COALESCE(TB_PRODUTO.DESCRICAO,'') || ' ' || COALESCE(TB_PRODUTO.APLICACAO,'') AS DESCRICAO_PRO";
}

// The joins of the product queries. Each joined table can hold several matching rows (a customer
// with two codes for one product, a state with rows for several branches); every join takes one
// row, chosen by a sub-select: the row of the chosen branch first, then the oldest row.
// The protocol key compares with IS because empty texts are stored as NULL.
QString priceJoins(const QString& productCode)
{
    // %1 is used only in the negotiated price join; the other joins use TB_PRODUTO.CODIGO
    // directly. P.UF and E.SIGLA compare with =, so a NULL :ESTADO joins no protocol or state row.
    // FILIAL IS :ID_FILIAL is 1 for the chosen branch, which sorts it first under DESC.
    return QString(R"SQL(
LEFT JOIN TB_PROTOCOLOS PROT ON PROT.rowid = (SELECT P.rowid FROM TB_PROTOCOLOS P
    WHERE P.TIPO IS TB_PRODUTO.TIPO AND P.CLASFISCAL IS TB_PRODUTO.CLASFISCAL
      AND P.ORIGEM IS TB_PRODUTO.ORIGEM AND P.EXTIPI IS TB_PRODUTO.EXTIPI AND P.UF = :ESTADO
    ORDER BY P.FILIAL IS :ID_FILIAL DESC, P.rowid LIMIT 1)
LEFT JOIN TB_ESTADO EST ON EST.rowid = (SELECT E.rowid FROM TB_ESTADO E
    WHERE E.SIGLA = :ESTADO ORDER BY E.FILIAL IS :ID_FILIAL DESC, E.rowid LIMIT 1)
LEFT JOIN TB_NEGOCIADO ON TB_NEGOCIADO.rowid = (SELECT N.rowid FROM TB_NEGOCIADO N
    WHERE N.PRODUTO = %1 AND N.CLIENTE = :CLIENTE ORDER BY N.rowid LIMIT 1)
LEFT JOIN TB_CONVCLIENTEPROD ON TB_CONVCLIENTEPROD.ID = (SELECT C.ID FROM TB_CONVCLIENTEPROD C
    WHERE C.CODPROD = TB_PRODUTO.CODIGO AND C.IDCLIENTE = :IDCLIENTE ORDER BY C.ID LIMIT 1)
LEFT JOIN TB_ESTOQUES_FILIAIS ON TB_ESTOQUES_FILIAIS.ID = (SELECT F.ID FROM TB_ESTOQUES_FILIAIS F
    WHERE F.CODIGO = TB_PRODUTO.CODIGO AND F.FILIAL = :ID_FILIAL ORDER BY F.ID LIMIT 1))SQL")
        .arg(productCode);
}

} // namespace

QString QueryParts::text() const
{
    QStringList select = columns;
    // The price and promotion expressions follow the plain columns under the aliases PRECO and
    // PROMOCAO, the names the derivation functions read; a query without a price expression gets
    // neither.
    if (!priceExpression.isEmpty())
        select << priceExpression + " AS PRECO" << promotionExpression + " AS PROMOCAO";
    select << trailingColumns;
    // One selected item per line, then FROM, with WHERE and ORDER BY only when they are set.
    QString sql = "SELECT\n  " + select.join(",\n  ") + "\nFROM " + from;
    if (!condition.isEmpty())
        sql += "\nWHERE " + condition;
    if (!ordering.isEmpty())
        sql += "\nORDER BY " + ordering;
    return sql;
}

void QueryParts::addCondition(const QString& extra)
{
    if (extra.trimmed().isEmpty())
        return;
    // Both sides are parenthesised so an OR in either keeps its grouping: "A OR B" with "C" gives
    // "(A OR B) AND (C)". A blank extra changes nothing.
    condition = condition.isEmpty() ? extra : QString("(%1) AND (%2)").arg(condition, extra);
}

QString NegotiatedPriceExpression()
{
    // The customer's negotiated value when a TB_NEGOCIADO row joined, otherwise the list price.
    return "COALESCE(TB_NEGOCIADO.VALOR,TB_PRODUTO.PRECO)";
}

QueryParts ProdutosQuery()
{
    QueryParts q;
    // ORIGINAL_TOTAL lists the product's original codes, ordered by rowid in the inner select,
    // separated by CHAR(13) and cut to 1000 characters; a product without any gives NULL.
    q.columns =
        QStringList{"TB_PRODUTO.IDPRODUTO",
                    "TB_PRODUTO.CODIGO",
                    "COALESCE(TB_NEGOCIADO.VALOR,0) AS PRECO_NEGOCIADO",
                    "TB_PRODUTO.DESCRICAO",
                    "SUBSTR((SELECT GROUP_CONCAT(ORIGINAL, CHAR(13)) FROM (SELECT O.ORIGINAL FROM "
                    "TB_CODIGO_ORIGINAL O WHERE O.CODIGO = TB_PRODUTO.CODIGO ORDER BY O.rowid)), 1, 1000) "
                    "AS ORIGINAL_TOTAL",
                    "TB_PRODUTO.APLICACAO",
                    "TB_PRODUTO.ESTOQUE"};
    q.priceExpression = NegotiatedPriceExpression();
    q.promotionExpression = "TB_PRODUTO.PROMOCAO";
    QStringList product = {"PRECO_ANTERIOR", "PROMOCAO_ANTERIOR", "LIBERADO", "STATUS_PRODUTO"};
    product << numbered("DESCONTO", 7) << numbered("DESCONTOMX", 7);
    product << QStringList{"DESCONTOCLIENTE",
                           "DESCONTOMANGA",
                           "IDTABELA",
                           "IDPROMOCAO",
                           "DESCONTOAVULSO",
                           "PAGINA",
                           "SIMILAR",
                           "IMAGEM",
                           "ORIGINAL",
                           "EMBALAGEM",
                           "FORNECEDOR",
                           "IDFORNECEDOR",
                           "GRUPO",
                           "UNIDADE",
                           "SAIRLISTA",
                           "DESCONTOAV",
                           "PREVISAOENTREGA",
                           "TEVEENTREGA",
                           "PESO",
                           "ADICIONAL_ESTADO",
                           "DATA_LANCAMENTO",
                           "DATA_LANCAMENTO_BUSCA",
                           "MONTADORA",
                           "DESCRICAO_RESUMIDA",
                           "DESCRICAO_BUSCA",
                           "ORIGEM",
                           "CALCULA_ST",
                           "IPI",
                           "BASEICMS",
                           "BASEICMSFIS",
                           "NEGOCIADO"};
    // Every trailing product column is qualified with TB_PRODUTO.
    q.trailingColumns = prefixed("TB_PRODUTO", product);
    q.trailingColumns << descriptionWithApplication();
    q.trailingColumns << prefixed(
        "TB_PRODUTO", {"DESCONTO_GRUPO", "INFOESTOQUE", "TEM_ESTOQUE_FILIAL", "TEM_ESTOQUE_PADRAO"});
    q.trailingColumns << taxColumns() << "TB_CONVCLIENTEPROD.CODPRODCLIN";
    // The product code expression feeds the negotiated price join.
    q.from = "TB_PRODUTO" + priceJoins("TB_PRODUTO.CODIGO");
    q.condition = "TB_PRODUTO.IDPRODUTO IS NOT NULL";
    q.ordering = "TB_PRODUTO.CODIGO";
    return q;
}

QueryParts SimilarQuery()
{
    // Reuses every column and join of the product query but replaces its condition and ordering,
    // so the IDPRODUTO condition is not kept.
    QueryParts q = ProdutosQuery();
    q.condition = "(TB_PRODUTO.SIMILAR = :SIMILAR ) AND (TB_PRODUTO.CODIGO <> :CODIGO) AND "
                  "(TB_PRODUTO.SIMILAR IS NOT NULL) AND (TB_PRODUTO.SIMILAR <> '')";
    // LIBERADO DESC puts 'S' before 'N', then the largest stock comes first.
    q.ordering = "TB_PRODUTO.LIBERADO DESC, TB_PRODUTO.ESTOQUE DESC, TB_PRODUTO.CODIGO";
    return q;
}

QueryParts ItensPromocaoQuery()
{
    QueryParts q;
    q.columns =
        QStringList{"TB_ITENS_PROMOCAO.IDITENS", "TB_ITENS_PROMOCAO.IDPROMOCAO",
                    "TB_ITENS_PROMOCAO.CODIGO_PRODUTO", descriptionWithApplication(), "TB_PRODUTO.ESTOQUE"};
    q.priceExpression = NegotiatedPriceExpression();
    q.promotionExpression = "TB_PRODUTO.PROMOCAO";
    QStringList product = {"LIBERADO", "STATUS_PRODUTO"};
    product << numbered("DESCONTO", 7) << numbered("DESCONTOMX", 7);
    product << QStringList{"DESCONTOCLIENTE", "DESCONTOMANGA", "IMAGEM",    "DESCRICAO_BUSCA",
                           "DESCRICAO",       "FORNECEDOR",    "MONTADORA", "ORIGINAL",
                           "ORIGEM",          "CALCULA_ST",    "IPI",       "BASEICMS",
                           "BASEICMSFIS",     "GRUPO",         "EMBALAGEM", "UNIDADE"};
    q.trailingColumns = prefixed("TB_PRODUTO", product);
    q.trailingColumns << "TB_CONVCLIENTEPROD.CODPRODCLIN" << taxColumns();
    // The inner join with LIBERADO = 'S' drops items whose product is missing or not released; the
    // code for the negotiated price comes from the item row.
    q.from = "TB_ITENS_PROMOCAO\nJOIN TB_PRODUTO ON TB_PRODUTO.CODIGO = TB_ITENS_PROMOCAO.CODIGO_PRODUTO "
             "AND TB_PRODUTO.LIBERADO = 'S'" +
             priceJoins("TB_ITENS_PROMOCAO.CODIGO_PRODUTO");
    q.condition = "TB_ITENS_PROMOCAO.IDPROMOCAO = :IDPROMOCAO";
    q.ordering = "TB_ITENS_PROMOCAO.CODIGO_PRODUTO";
    return q;
}

QueryParts DocumentosAbertoQuery()
{
    QueryParts q;
    q.columns = prefixed("TB_DOCUMENTOS_ABERTOS", {"NUMERO", "EMISSAO", "VENCIMENTO", "VENCIMENTOBUSCA",
                                                   "VALOR", "VENDEDOR", "CODIGOCLIENTE", "CONTROLE"});
    q.columns << "TB_CLIENTE.RAZAO";
    // Joins one customer row per title, the oldest, so a code held by several customer rows never
    // repeats a title.
    q.from =
        "TB_DOCUMENTOS_ABERTOS\nLEFT JOIN TB_CLIENTE ON TB_CLIENTE.rowid = (SELECT C.rowid FROM TB_CLIENTE C "
        "WHERE C.CODIGO = TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE ORDER BY C.rowid LIMIT 1)";
    q.condition = "TB_DOCUMENTOS_ABERTOS.NUMERO IS NOT NULL";
    // Titles without a customer have a NULL RAZAO, which SQLite sorts first in ascending order.
    q.ordering =
        "TB_CLIENTE.RAZAO, TB_DOCUMENTOS_ABERTOS.CODIGOCLIENTE, TB_DOCUMENTOS_ABERTOS.VENCIMENTOBUSCA";
    return q;
}

void BindProductParams(Statement& statement, const ProductQueryParams& params)
{
    // Each parameter is bound only if the statement names it, so one function serves every product
    // query and its adjusted copies.
    if (statement.hasParameter(":ESTADO"))
        statement.bind(":ESTADO", params.estado);
    if (statement.hasParameter(":CLIENTE"))
        statement.bind(":CLIENTE", params.cliente);
    // Without a customer no customer code matches, whatever the table holds for customer 0.
    if (statement.hasParameter(":IDCLIENTE")) {
        if (params.cliente.isEmpty())
            statement.bindNull(":IDCLIENTE");
        else
            statement.bind(":IDCLIENTE", params.idCliente);
    }
    if (statement.hasParameter(":ID_FILIAL"))
        statement.bind(":ID_FILIAL", params.idFilial);
}

} // namespace store
