#pragma once

#include "orders/LinePricing.h"
#include "orders/Order.h"
#include "orders/OrderLineBook.h"
#include "orders/OrderLines.h"
#include "orders/OrderRepricing.h"
#include "orders/PaymentTerms.h"
#include "store/ProductFields.h"

#include <QDate>
#include <optional>
#include <vector>

namespace orders {

// What a typed product code found among the customer's products.
enum class ProductMatch
{
    None,    // no product
    One,     // one product, or the one whose code is the typed text whole
    Several, // several share the text and none has it whole: the user chooses (chooseProduct)
};

// What the line being typed starts with when a product is loaded.
struct LineDefaults
{
    double quantity = 1;           // the packaging (1 without one), or the quantity of the product's line
    bool oneUnit = true;           // neither packaging nor line: one unit, shown as "1"
    int itemNumber = 1;            // the next NUMEROITEM, or the number of the product's line
    SevenDiscounts discounts{};    // the product's default discounts
    bool discountsBlocked = false; // a promoted product while the company gives no discounts on it
    bool promotionPrice = false;   // the list price is the table's promotional price
};

// A quantity typed for the loaded product, as the line would take it.
struct QuantityCheck
{
    double quantity = 0;            // rounded up to the packaging multiple when the product has one
    bool packaged = false;          // rounded to the product's packaging: shown as rounded
    std::optional<Refusal> refusal; // more than a line holds
    QString notice;                 // "Quantidade alterada de ..." when the rounding changed it
};

// What the order window's buttons may do for the order as it stands.
struct EntryActions
{
    bool cancelChanges = false; // give up the changes typed
    bool save = false;          // save the header
    bool apply = false;         // give the typed discounts to every line
    bool print = false;         // preview, e-mail, supplier totals
    bool close = false;         // close the window
    bool closeAsIs = false;     // closing loses no typed line (else save or give up first)
    bool finish = false;        // delete, cancel, transmit
    bool payment = false;       // choose the payment term
    bool import = false;        // import lines from a file
};
// An open order allows changes; a stored one printing, once its changes are saved; closing waits
// for the changes of a stored order; the payment term needs lines and no cash payment; importing
// needs an order without lines.
EntryActions AvailableActions(const Order& order, bool editing, bool hasLines, bool cash);

// A stored order loaded into the entry.
struct LoadedOrder
{
    bool held = false;    // sent without an answer: shown as it went to the server, unchangeable
    bool reprice = false; // an open order not held is priced again as it loads
};

// A totalisation of the order being entered.
struct TotalsRun
{
    bool ran = false;        // the stored open order was totalled
    FreightDecision freight; // its freight rule then
    QString error;           // "Erro ao totalizar o pedido: ..." when it failed
};

// One order being entered: its header, the product loaded from the code box and the rules that
// take or refuse what is typed for its line. Windows and the support command line drive the same
// object, so both refuse the same inputs with the same messages. It holds no widget; each order
// window owns its own.
class OrderEntry
{
public:
    OrderEntry(store::Database& db, OrderSettings settings, store::ProductFieldSettings fieldSettings);
    OrderEntry(const OrderEntry&) = delete;
    OrderEntry& operator=(const OrderEntry&) = delete;

    store::Database& database() const { return m_db; }
    Order& order() { return m_order; }
    const Order& order() const { return m_order; }
    const OrderSettings& settings() const { return m_settings; }
    const store::ProductFieldSettings& fieldSettings() const { return m_fieldSettings; }

    // The maximum-discount mode (Ctrl+D): the lines start with DESCONTOMX01..07.
    bool maximumDiscounts() const { return m_maximumDiscounts; }
    void toggleMaximumDiscounts() { m_maximumDiscounts = !m_maximumDiscounts; }

    // The freight the order's rule offers, whether or not the order takes it ("Usar Frete:").
    double offeredFreight() const { return m_offeredFreight; }
    void setOfferedFreight(double freight);
    // The header's freight: the offered one when taken, else none.
    void useFreight(bool taken) { m_order.freight = taken ? m_offeredFreight : 0; }

    // A new order, not stored, for no customer yet.
    void startNew() { m_order = Order(); }
    // Loads a stored order; nothing (and the order unchanged) when no row has the id.
    std::optional<LoadedOrder> load(qint64 id);

    // The next NUMEROITEM of the order: 1 before it is stored.
    int nextItemNumber() const;
    // The cash-payment options the order's value reaches (all minimums of 0 before it is stored).
    QList<CashOption> cashOptions() const;
    // The header's payment condition from what is typed: a cash order's is the chosen cash term,
    // none without a choice; otherwise the first `count` days (1..kMaxInstallments), when they were
    // touched or the order has none yet (a longer stored condition is kept until then).
    void collectPaymentCondition(bool cash, const QString& cashTerm, const QStringList& days, int count,
                                 bool touched);
    // A change of lines or of the cash payment makes the payment term be chosen again.
    void dropPaymentTerm() { m_order.paymentTermCode = 0; }
    // Without free terms a changed open order has its installments chosen again (not while loading).
    bool installmentsChosenAgain(bool loading) const;
    // After the customer box changed from `before` (or the new customer's data were confirmed
    // again): a stored open order with state discounts is priced again for the new customer.
    bool repricesForCustomer(const QString& before, bool dataChanged) const;

    // Totals the stored open order (lines, then the freight from the new value, written); the
    // header follows with its value, expenses, freight and freight type, and the offered freight.
    TotalsRun totalise(bool freightTaken);
    // Prices the stored order's lines again as the header stands (`discounts` given to every line).
    RepricingResult reprice(std::optional<SevenDiscounts> discounts, bool freightTaken,
                            const std::function<void(int done, int total)>& progress);

    // The order's customer as its lines are priced (the header's code, new-customer data and
    // "Adicional UF").
    CustomerProfile customer() const;

    // Looks up a typed code among the customer's products and loads the match: the one product
    // found, or the one whose code is the text whole. With several and no whole match nothing is
    // loaded until chooseProduct.
    ProductMatch findProducts(const CustomerProfile& customer, const QString& typed, CodeMatch match);
    // Loads one of the products found (-1: none).
    void chooseProduct(int row);
    // Replaces the products found by one code matched whole (a similar product chosen instead).
    void loadProduct(const CustomerProfile& customer, const QString& code);
    void clearProduct();
    const store::ProductRows& products() const { return m_products; }
    int productRow() const { return m_row; }
    // The product loaded, nullptr without one. Valid until the next lookup.
    const ColumnValues* product() const { return m_view ? &*m_view : nullptr; }

    // Whether the loaded product may be sold: "Produto não localizado." without one, "Produto não
    // liberado para venda." with its description when it is not released.
    std::optional<Refusal> productRefusal() const;
    // What the user is told about a product that is sold nonetheless ("Produto fora de linha.").
    std::optional<QString> productNotice() const;
    // The product's stock is marked: none in stock, or not released.
    bool stockWarning() const;
    // A product without stock has its similar products offered instead.
    bool offersSimilar() const;
    // The line the loaded product starts with, given the order's lines and its promotion mode.
    LineDefaults lineDefaults(const std::vector<OrderLineRow>& lines, bool applyPromotion) const;
    // The state discount the loaded product's line takes for the customer code typed.
    double lineStateDiscount(const QString& customerCode) const;

    QuantityCheck checkQuantity(double typed) const;
    // The typed discounts against the loaded product's maxima: "Desconto maior que o permitido.".
    std::optional<Refusal> checkDiscounts(const SevenDiscounts& discounts) const;

    // Stores the loaded product's line with the header (SaveOrderLine).
    LineSaveResult saveLine(const LinePricingContext& ctx, const LineRequest& request, const QDate& today);
    // Deletes a line of the order (DeleteOrderLine).
    std::optional<Refusal> deleteLine(qint64 lineId, const QDate& today);

    // The stored order's lines for `customer` (none before it is stored). They are read once and
    // kept current by saveLine, deleteLine and totalise; any other write to the database has them
    // read again.
    const std::vector<OrderLineRow>& lines(const CustomerProfile& customer);
    // The sums of those lines (no freight), as ReadOrderTotals gives them.
    OrderTotals lineTotals(const CustomerProfile& customer);

private:
    store::Database& m_db;
    OrderSettings m_settings;
    store::ProductFieldSettings m_fieldSettings;
    Order m_order;
    bool m_maximumDiscounts = false;
    double m_offeredFreight = 0;
    store::ProductRows m_products;
    int m_row = -1;
    std::optional<store::TypedRowView<store::ProductDerived>> m_view; // over m_products, row m_row
    OrderLineBook m_book;                                             // the stored order's lines
};

// A discount as typed in its box, in the box's shape ("10" becomes "10,0000"); "Valor digitado
// inválido." for a text that is no number.
struct DiscountText
{
    QString text;
    std::optional<Refusal> refusal;
};
DiscountText CheckDiscountText(const QString& typed);

// The billing code before a line: "Codigo de faturamento inválido.".
std::optional<Refusal> CheckBillingCode(const QString& code);

// "Quantidade alterada de 20,00 para 24,00 devido ao múltiplo de venda ser 12,00 ": the packaging
// as the product panel shows it, a space after the number.
QString PackageRoundingNotice(double typed, double rounded, double packaging);

} // namespace orders
