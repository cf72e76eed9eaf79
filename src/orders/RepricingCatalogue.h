#pragma once

#include "orders/CustomerProfile.h"
#include "orders/Order.h"
#include "store/Database.h"
#include "store/ProductFields.h"

#include <QList>
#include <QString>
#include <memory>

class ColumnValues;

namespace orders {

class LineUpdate;

// The products of one order's lines for the order's customer, as the repricing reads them: rows
// of the order entry's product query (OrderProductQuery with OrderProductParams).
class OrderProductSet
{
public:
    virtual ~OrderProductSet() = default;
    // The first product of a code (trimmed) in the query's order, or nullptr when the catalogue
    // has none for any line of the order.
    virtual const ColumnValues* find(const QString& code) const = 0;
};

// The products of the open orders of one synchronisation run, read once for all of them.
//
// The order entry's product query reads some 140 columns and a dozen correlated sub-selects per
// row, for every order again. A run over a few hundred orders reads instead, once, the product
// columns the repricing uses for the distinct products of all the orders' lines, with the prices
// and promotions of the customers' price tables; per order, the products of its lines' codes are
// found by the codes' bytes and the customer's negotiated prices are read with one small query
// (where a code is no text, the order query's negotiated join over the product code index gives
// them instead), and the columns that depend on the customer are
// worked out from them as the order query's expressions would (a customer column that is not a
// known expression keeps the order's own query for them); the tax columns of a state and a fiscal
// class are read once per run. Every value is
// the one the order entry's query gives: the same expressions and joins, only fewer of them.
// A column of that query that the repricing would read but this load lacks is an error (the
// order keeps its prices), never a silent NULL.
class RepricingCatalogue
{
public:
    // Reads the products of every line of the orders. Run it inside the run's transaction.
    RepricingCatalogue(store::Database& db, const QList<qint64>& orderIds);
    ~RepricingCatalogue();
    RepricingCatalogue(const RepricingCatalogue&) = delete;
    RepricingCatalogue& operator=(const RepricingCatalogue&) = delete;

    // The products of the order's lines for its customer; `settings` give the derived net price.
    std::unique_ptr<OrderProductSet> productsOf(store::Database& db, qint64 orderId,
                                                const CustomerProfile& customer,
                                                const store::ProductFieldSettings& settings);

    // The products read for the run (distinct rows of TB_PRODUTO).
    int productCount() const;

    // The company's and the representative's settings, read with the products: repricing writes
    // orders only, so they hold for the whole run.
    const OrderSettings& orderSettings() const;

    // The name of an SQL function of one product code, registered on the connection while the
    // catalogue lives: the PESO of the code's first product (lowest IDPRODUTO) among the products
    // read, NULL for a code without one, as the weight sub-select of the order totals reads it.
    // Empty when a code or a weight read is not a plain text or number (the sub-select is used).
    const QString& weightFunction() const;

    // The statement the run's orders write their repriced lines with, made by the first order.
    LineUpdate& lineUpdate(store::Database& db);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace orders
