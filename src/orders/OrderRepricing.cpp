/*
 * Reprices every stored line of one order inside a single transaction. It loads the order, its
 * customer and a pricing context, and reads the products of the order's lines, from a shared
 * catalogue when the options carry one, else by its own query. Each line is then kept as it is
 * (quantity 0 or less), deleted (product gone or no price) or written with new prices and
 * discounts capped at the product's maxima. The order is totalled afterwards. AtualizaItensPedido
 * commits only when all of this succeeds, and otherwise records the failure against the order;
 * notes turns a result into log lines.
 */
#include "OrderRepricing.h"

#include "CustomerProfile.h"
#include "LineUpdate.h"
#include "OrderLines.h"
#include "OrderStore.h"
#include "RepricingCatalogue.h"
#include "RepricingFailures.h"
#include "store/ProductFields.h"

#include <QHash>
#include <QLoggingCategory>
#include <array>
#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcOrders)

namespace orders {

namespace {

QString TwoDigits(int i)
{
    // Pads to at least two digits: 3 gives "03", 11 stays "11"; longer numbers are not cut.
    return QString::number(i).rightJustified(2, QLatin1Char('0'));
}

// The columns of the stored lines the repricing reads, looked up once per order.
struct LineColumns
{
    // Column names are resolved to indices once so the per-line loop reads by position; i from 0
    // to 6 fills nf with DESCONTO01..DESCONTO07 and os with DESCONTO11..DESCONTO17.
    explicit LineColumns(const store::Rows& lines)
        : id(Required(lines, QStringLiteral("IDITENSPEDIDO"))),
          code(Required(lines, QStringLiteral("CODIGOPRODUTO"))),
          quantity(Required(lines, QStringLiteral("QUANTIDADE")))
    {
        for (int i = 0; i < 7; ++i) {
            nf[size_t(i)] = Required(lines, QStringLiteral("DESCONTO") + TwoDigits(1 + i));
            os[size_t(i)] = Required(lines, QStringLiteral("DESCONTO") + TwoDigits(11 + i));
        }
    }
    static int Required(const store::Rows& lines, const QString& name)
    {
        const int index = lines.columnIndex(name);
        // A missing column throws, which aborts the whole repricing instead of reading a wrong
        // position.
        if (index < 0)
            throw store::DbError(QStringLiteral("coluna inexistente: %1").arg(name), 1);
        return index;
    }

    // The columns above, for the query of the lines.
    static QString SelectList()
    {
        // Must name the same columns the constructor requires, since the lines query selects
        // exactly this list.
        QStringList names{QStringLiteral("IDITENSPEDIDO"), QStringLiteral("CODIGOPRODUTO"),
                          QStringLiteral("QUANTIDADE")};
        for (int i = 0; i < 7; ++i)
            names << QStringLiteral("DESCONTO") + TwoDigits(1 + i)
                  << QStringLiteral("DESCONTO") + TwoDigits(11 + i);
        return names.join(QStringLiteral(", "));
    }

    int id;
    int code;
    int quantity;
    std::array<int, 7> nf{};
    std::array<int, 7> os{};
};

// NULL reads 0.
double NumberAt(const store::Rows& lines, int row, int column)
{
    const QVariant& v = lines.rows.at(row).at(column);
    return v.isNull() ? 0.0 : v.toDouble();
}

SevenDiscounts StoredLineDiscounts(const store::Rows& lines, int row, const std::array<int, 7>& columns)
{
    SevenDiscounts d{};
    for (size_t i = 0; i < 7; ++i)
        d[i] = NumberAt(lines, row, columns[i]);
    return d;
}

// Discounts beyond the product's maxima become the maxima.
SevenDiscounts WithinMaxima(const SevenDiscounts& d, const SevenDiscounts& maxima)
{
    // When WithinMaximum rejects the set, all seven discounts are replaced by the maxima, not only
    // the ones that were too high.
    return WithinMaximum(d, maxima) ? d : maxima;
}

// Every product of the order's lines for the order's customer with the order entry's product
// query, by code (the first row of a code).
class OrderProductRows final : public OrderProductSet
{
public:
    explicit OrderProductRows(store::ProductRows rows) : m_rows(std::move(rows))
    {
        // When a code appears on several rows, only its first row is indexed; later duplicates are
        // never returned by find.
        const int codeColumn = m_rows.columns().indexOf(QStringLiteral("CODIGO"));
        m_views.reserve(size_t(m_rows.size()));
        for (int i = 0; i < m_rows.size(); ++i) {
            m_views.emplace_back(m_rows, i);
            const QString code = m_rows.values.value(i, codeColumn).toString().trimmed();
            if (!m_byCode.contains(code))
                m_byCode.insert(code, i);
        }
    }
    const ColumnValues* find(const QString& code) const override
    {
        const auto it = m_byCode.constFind(code);
        // A null result means the product is no longer offered to this customer, and the caller
        // then deletes the line.
        return it == m_byCode.cend() ? nullptr : &m_views[size_t(it.value())];
    }

private:
    store::ProductRows m_rows;
    std::vector<store::TypedRowView<store::ProductDerived>> m_views;
    QHash<QString, int> m_byCode;
};

std::unique_ptr<OrderProductSet> LoadOrderProducts(store::Database& db, qint64 orderId,
                                                   const CustomerProfile& customer,
                                                   const store::ProductFieldSettings& fieldSettings)
{
    store::QueryParts query = OrderProductQuery(customer.priceTable);
    // Limits the order entry's product query to the products on this order's lines; the order id
    // is bound through the extra parameter list passed to LoadProducts.
    query.addCondition(QStringLiteral("TB_PRODUTO.CODIGO IN (SELECT I.CODIGOPRODUTO FROM TB_ITENS_PEDIDO I "
                                      "WHERE I.IDPEDIDO = :PEDIDO_LINHAS)"));
    return std::make_unique<OrderProductRows>(
        store::LoadProducts(db, query, OrderProductParams(customer), fieldSettings,
                            {{QStringLiteral(":PEDIDO_LINHAS"), orderId}}));
}

void DeleteLine(store::Database& db, qint64 orderId, qint64 lineId, const QString& code)
{
    // Each statement below is given only the parameters it names.
    const store::Params key{{QStringLiteral(":PEDIDO"), orderId},
                            {QStringLiteral(":LINHA"), lineId},
                            {QStringLiteral(":CODIGO"), code}};
    // The line is deleted first so that the NOT EXISTS test below sees whether another line of the
    // same product is left; with two lines of product X, deleting one keeps X's branch quantities.
    db.run(QStringLiteral("DELETE FROM TB_ITENS_PEDIDO WHERE IDITENSPEDIDO = :LINHA AND IDPEDIDO = :PEDIDO"),
           {key[0], key[1]});
    // The branch quantities of a product that left the order go with it.
    db.run(QStringLiteral(
               "DELETE FROM TB_ITENS_PEDIDO_FILIAIS WHERE PEDIDO = :PEDIDO AND CODIGOPRODUTO = :CODIGO "
               "AND NOT EXISTS (SELECT 1 FROM TB_ITENS_PEDIDO I WHERE I.IDPEDIDO = :PEDIDO "
               "AND I.CODIGOPRODUTO = :CODIGO)"),
           {key[0], key[2]});
}

QString ErrorText(const std::exception& error)
{
    // A DbError contributes its own message; any other exception contributes what().
    if (const auto* db = dynamic_cast<const store::DbError*>(&error))
        return db->message();
    return QString::fromUtf8(error.what());
}

// The repricing itself, inside the caller's transaction. Throws on any failure.
RepricingResult Reprice(store::Database& db, qint64 orderId, const RepricingOptions& options)
{
    RepricingResult result;
    // In a run over many orders, the shared catalogue supplies the settings so they are read once
    // for all orders.
    OrderSettings settings = options.catalogue ? options.catalogue->orderSettings() : ReadOrderSettings(db);
    if (!options.lastUpdate.isEmpty())
        settings.lastUpdate = options.lastUpdate;
    const std::optional<Order> order = LoadOrder(db, orderId);
    if (!order)
        throw std::runtime_error("Pedido não localizado.");
    const CustomerProfile customer = LoadOrderCustomer(db, *order, settings);
    // Without its customer the order's table and taxes are unknown: its prices stay as they are.
    if (!IsNewCustomerCode(customer.code) && !customer.found)
        throw std::runtime_error(
            QStringLiteral("Cliente %1 não localizado.").arg(order->customerCode).toUtf8().toStdString());
    const LinePricingContext ctx = PricingContextFor(db, *order, customer, settings);
    store::ProductFieldSettings fieldSettings;
    fieldSettings.roundingDecimals = settings.roundingDecimals;
    fieldSettings.descontoPromocao = settings.descontoPromocao;
    const std::unique_ptr<OrderProductSet> products =
        options.catalogue ? options.catalogue->productsOf(db, orderId, customer, fieldSettings)
                          : LoadOrderProducts(db, orderId, customer, fieldSettings);

    // Lines are visited in id order, so progress and the result lists follow the order's line
    // sequence.
    const store::Rows lines =
        db.select(QStringLiteral("SELECT %1 FROM TB_ITENS_PEDIDO WHERE IDPEDIDO = :ID ORDER BY IDITENSPEDIDO")
                      .arg(LineColumns::SelectList()),
                  {{QStringLiteral(":ID"), orderId}});
    // A run writes the lines of all its orders with one statement.
    std::optional<LineUpdate> ownUpdate;
    // Without a catalogue, the optional holds an update object that lives only for this call; with
    // one, the catalogue's shared update is used and ownUpdate stays empty.
    LineUpdate& update = options.catalogue ? options.catalogue->lineUpdate(db) : ownUpdate.emplace(db);
    const LineColumns columns(lines);
    for (int i = 0; i < lines.size(); ++i) {
        const qint64 lineId = qint64(NumberAt(lines, i, columns.id));
        const QString code = lines.rows.at(i).at(columns.code).toString().trimmed();
        const double quantity = NumberAt(lines, i, columns.quantity);
        const ColumnValues* found = products->find(code);
        // Quantity is tested before the catalogue lookup, so a zero-quantity line is kept even
        // when its product has left the catalogue.
        if (quantity <= 0) {
            result.notRepriced << code;
        } else if (!found) {
            DeleteLine(db, orderId, lineId, code);
            result.leftCatalogue << code;
        } else {
            const ColumnValues& product = *found;
            const bool blocks = PromotionBlocksDiscounts(product, ctx);
            LineDiscounts discounts;
            // Default discounts replace the stored ones on every line, and are still capped at the
            // product's maxima below.
            if (options.descontoPadrao) {
                discounts = LineDiscounts::Same(*options.descontoPadrao);
            } else {
                discounts.nf = StoredDiscounts(StoredLineDiscounts(lines, i, columns.nf), blocks);
                discounts.os = StoredDiscounts(StoredLineDiscounts(lines, i, columns.os), blocks);
            }
            const SevenDiscounts maxima = MaximumDiscounts(product);
            discounts.nf = WithinMaxima(discounts.nf, maxima);
            discounts.os = WithinMaxima(discounts.os, maxima);
            const PricedLine priced = PriceLine(product, ctx, quantity, discounts);
            // A unit price of zero or less is read as no price in the customer's table, so the
            // line leaves the order instead of being written at zero.
            if (priced.unitNF > 0) {
                // The promotional price is recorded even where the order does not apply it, and
                // the default discounts are stored as given, also on promotional lines.
                update.run(lineId, LineColumnList(priced, product, quantity), priced.productPromotion,
                           discounts);
                ++result.repriced;
            } else {
                DeleteLine(db, orderId, lineId, code);
                result.withoutPrice << code;
            }
        }
        // Called for every line, including kept and deleted ones: an order of 5 lines reports (1,
        // 5) through (5, 5).
        if (options.progress)
            options.progress(i + 1, lines.size());
    }

    // Cleared only after every line succeeded; being inside the transaction, a later failure
    // restores the previous mark.
    ClearRepricingFailure(db, orderId);
    TotalizaOptions totals;
    totals.lastUpdate = settings.lastUpdate;
    totals.freightWriting = options.freightWriting;
    totals.usaFrete = options.usaFrete;
    if (options.catalogue)
        totals.weightFunction = options.catalogue->weightFunction();
    // Totals are computed in the same transaction, so a failure while totalling undoes the
    // repricing as well.
    result.totals = TotalizaPedidoInTransaction(db, orderId, totals);
    result.ok = true;
    return result;
}

} // namespace

RepricingResult AtualizaItensPedido(store::Database& db, qint64 orderId, const RepricingOptions& options)
{
    try {
        // A held order's lines stay exactly as they went to the server.
        if (IsOrderHeld(db, orderId)) {
            RepricingResult held;
            held.error = QString::fromUtf8(kHeldOrderText);
            return held;
        }
        // Nothing is committed unless Reprice returns; an exception skips the commit below.
        store::Transaction transaction(db);
        // An order's lines are read by their order throughout; without this index every read of
        // them walks all the lines of all the orders. Derived data: made by the first repricing
        // of a file that lacks it.
        db.run(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS IDX_ITENS_PEDIDO_IDPEDIDO ON TB_ITENS_PEDIDO (IDPEDIDO)"));
        RepricingResult result = Reprice(db, orderId, options);
        transaction.commit();
        return result;
    } catch (const std::exception& error) {
        RepricingResult failed;
        failed.error = ErrorText(error);
        qCWarning(lcOrders) << "order" << orderId << "not repriced:" << failed.error;
        // Runs after the transaction's scope has ended, so the failure mark is written outside it;
        // it is written only when the order row still exists, which scalar reports as a valid
        // value.
        try {
            if (db.scalar(QStringLiteral("SELECT 1 FROM TB_PEDIDO WHERE IDPEDIDO = :ID"),
                          {{QStringLiteral(":ID"), orderId}})
                    .isValid())
                MarkRepricingFailed(db, orderId, failed.error);
        } catch (const std::exception& markError) {
            // A failure to record the failure is only logged; the caller still receives the
            // original error.
            qCWarning(lcOrders) << "order" << orderId
                                << "repricing failure not recorded:" << markError.what();
        }
        return failed;
    }
}

QStringList RepricingResult::notes(qint64 orderId) const
{
    // Notes come in a fixed order: lines out of the catalogue, then lines without price, then
    // zero-quantity lines, then the error when the repricing failed.
    const QString order = QStringLiteral("Pedido ") + FormatOrderNumber(orderId) + QStringLiteral(": ");
    QStringList lines;
    for (const QString& code : leftCatalogue)
        lines << order +
                     QStringLiteral("produto %1 retirado do pedido (não está mais no catálogo).").arg(code);
    for (const QString& code : withoutPrice)
        lines << order + QStringLiteral("produto %1 retirado do pedido (sem preço na tabela do cliente).")
                             .arg(code);
    for (const QString& code : notRepriced)
        lines << order + QStringLiteral("produto %1 com quantidade zerada mantido sem recálculo.").arg(code);
    if (!ok)
        lines << order + QStringLiteral("preços não atualizados: ") + error;
    return lines;
}

QList<qint64> OpenOrderIds(store::Database& db)
{
    // COALESCE makes a NULL ENVIO_PENDENTE count as not held; ids come in ascending order.
    const store::Rows rows = db.select(QStringLiteral(
        "SELECT TB_PEDIDO.IDPEDIDO FROM TB_PEDIDO WHERE (TB_PEDIDO.STATUS_PEDIDO = "
        "'Aberto') AND COALESCE(TB_PEDIDO.ENVIO_PENDENTE, '') <> 'S' ORDER BY TB_PEDIDO.IDPEDIDO"));
    QList<qint64> ids;
    for (const QVariantList& row : rows.rows)
        ids << row.value(0).toLongLong();
    return ids;
}

} // namespace orders
