#pragma once

#include "orders/LinePricing.h"
#include "orders/OrderTotals.h"
#include "store/Database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace orders {

class RepricingCatalogue;

struct RepricingOptions
{
    // Discounts 1..7 given to every line, NF and OS alike ("Aplicar" in the order window).
    std::optional<SevenDiscounts> descontoPadrao;
    // Called after each line with the lines done and the lines of the order.
    std::function<void(int done, int total)> progress;
    // The date of the prices written into ATUALIZACAO; empty takes TB_USUARIO.ATUALIZACAO.
    QString lastUpdate;
    // Whether the totalisation that follows recomputes and writes the freight.
    FreightWriting freightWriting = FreightWriting::Keep;
    bool usaFrete = false;
    // The products of a run over many orders, read once (OpenOrderRepricer); none reads the
    // order's products with the order entry's product query.
    RepricingCatalogue* catalogue = nullptr;
};

struct RepricingResult
{
    bool ok = false;
    QString error;             // why the order kept its previous prices
    int repriced = 0;          // lines priced again
    QStringList leftCatalogue; // products of lines removed because they left the catalogue
    QStringList withoutPrice;  // products of lines removed because the customer's table has no price
    QStringList notRepriced;   // products of lines of quantity 0 or less, left as they were
    OrderTotals totals;        // after the repricing (valid when ok)

    // One line per removed or untouched line, for a log: "Pedido 000012: ...".
    QStringList notes(qint64 orderId) const;
};

// AtualizaItensPedido: prices every stored line of one order again from today's catalogue, the
// customer's prices (negotiated, else the customer's table) and the header (billing code,
// promotion and state modes, cash discount, the term's surcharge, taxes), keeping each line's
// quantity and its discounts (discounts beyond the product's maxima become the maxima; a
// promotional price clears the discounts it does not take). Lines without a price leave the order.
// Then totals the order (TotalizaPedido). All of it in one transaction: on any failure nothing
// of the order changes, the failure is recorded (RepricingFailures.h) and returned, never thrown.
RepricingResult AtualizaItensPedido(store::Database& db, qint64 orderId,
                                    const RepricingOptions& options = {});

// The orders still "Aberto" that are not held (sent without an answer: their lines stay as they
// went to the server), by id.
QList<qint64> OpenOrderIds(store::Database& db);

} // namespace orders
