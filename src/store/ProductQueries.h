#pragma once

#include "store/Database.h"

#include <QString>
#include <QStringList>

namespace store {

// A shared query held as named parts, so that a window replaces or extends the condition or
// the price expression by name. text() assembles the SQL.
struct QueryParts
{
    QStringList columns;         // select list before the price line
    QString priceExpression;     // the price column, named PRECO (empty: no price line)
    QString promotionExpression; // the promotion column, named PROMOCAO
    QStringList trailingColumns; // select list after the price line
    QString from;                // FROM and the joins
    QString condition;           // WHERE condition
    QString ordering;            // ORDER BY list

    QString text() const;
    // Extends the condition: (condition) AND (extra). An empty extra changes nothing.
    void addCondition(const QString& extra);
};

// The four parameters of the product queries. An empty customer ("" and 0) gives list prices.
struct ProductQueryParams
{
    QString estado;       // :ESTADO, the customer's state
    QString cliente;      // :CLIENTE, the customer's code
    double idCliente = 0; // :IDCLIENTE, the same code as a number
    int idFilial = 0;     // :ID_FILIAL, the branch
};

// The price line: the customer's negotiated price when one exists, else the list price.
QString NegotiatedPriceExpression();

// qrProdutos: every product with its negotiated price, tax protocol and state columns (EST_),
// the customer's own code and one row per product, ordered by CODIGO.
QueryParts ProdutosQuery();

// qrSimilar: the products of the same SIMILAR group (:SIMILAR) except :CODIGO, released first,
// then by stock descending, then by code.
QueryParts SimilarQuery();

// qrItensPromocao: the released products of promotion :IDPROMOCAO.
QueryParts ItensPromocaoQuery();

// qrDocumentosAberto: open titles with the customer's name.
QueryParts DocumentosAbertoQuery();

// Binds the four parameters where the statement has them.
void BindProductParams(Statement& statement, const ProductQueryParams& params);

} // namespace store
