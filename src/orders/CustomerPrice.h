#pragma once

#include "store/ProductQueries.h"

#include <QVariant>

class ColumnValues;

namespace orders {

// The customer's price table: NUMERO_TABELA 1..7. Empty, 0 or any other value counts as 1.
int PriceTableOf(const QVariant& numeroTabela);

// The product columns of a price table: "PRECO"/"PROMOCAO" for 1, "PRECOn"/"PROMOCAOn" for 2..7.
QString TablePriceColumn(int priceTable);
QString TablePromotionColumn(int priceTable);

// The one price source of an order line, the product search and the repricing.
//
//     store::QueryParts query = store::ProdutosQuery();
//     orders::UseCustomerPrices(query, orders::PriceTableOf(customerRow.NUMERO_TABELA));
//     store::ProductRows rows = store::LoadProducts(db, query, params, settings);
//     orders::CustomerPrice price = orders::CustomerPriceOf(store::TypedRowView(rows, i));
//
// params.cliente is the customer code as TB_NEGOCIADO keeps it ("000012"). The query's PRECO
// becomes the customer's negotiated price (TB_NEGOCIADO.VALOR) when the customer has one for
// the product, else the list price of the table; PRECO_OS the negotiated OS price (VALOR_OS,
// else VALOR) or the same list price; PROMOCAO the table's promotional price. The derived
// fields of LoadProducts (Liquido, ...) then follow the customer's prices too.
// A negotiated value of 0 is no price: the table's price applies.
void UseCustomerPrices(store::QueryParts& query, int priceTable);

// The prices of one product for one customer, read from a row of a query adjusted above.
struct CustomerPrice
{
    double list = 0;      // NF list price: ValorTabela of the calculator
    double listOS = 0;    // OS list price: ValorTabelaOS
    double promotion = 0; // promotional price of the table, 0 without one
    bool negotiated = false;
};

// Without a PRECO_OS column (a query not adjusted) the OS price is the NF price.
CustomerPrice CustomerPriceOf(const ColumnValues& row);

} // namespace orders
