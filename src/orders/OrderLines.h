#pragma once

#include "orders/LinePricing.h"
#include "orders/Order.h"
#include "store/ProductFields.h"

#include <QDate>
#include <array>
#include <optional>
#include <vector>

namespace orders {

class OrderLineBook;

// The product query of an order: the customer's prices (UseCustomerPrices) for its table.
store::QueryParts OrderProductQuery(int priceTable);

// Parameters of the product query for the order's customer: its state, its code as TB_NEGOCIADO
// keeps it and as a number, branch 0.
store::ProductQueryParams OrderProductParams(const CustomerProfile& customer);

// How a typed product code is matched.
enum class CodeMatch
{
    Whole,    // CODIGO equal to the code (imports, bulk adds, repcli)
    Contains, // CODIGO contains the text, or the customer's own code does, punctuation ignored
};

// The products matching a code for the order's customer, ordered by CODIGO. The typed text is
// bound, never spliced: '%' and '_' are plain characters.
store::ProductRows FindOrderProducts(store::Database& db, const CustomerProfile& customer,
                                     const QString& code, CodeMatch match,
                                     const store::ProductFieldSettings& fieldSettings);

// The discounts a product's line starts with: DESCONTO01..07 (DESCONTOMX01..07 in maximum-discount
// mode); none when `promotionBlocked` (a promoted product while the company gives no discounts on
// promotions).
SevenDiscounts DefaultLineDiscounts(const ColumnValues& product, bool descontoMaximo, bool promotionBlocked);
// The codes of the other products of a SIMILAR group, released first, then by stock descending,
// then by code; none for a blank group.
QStringList SimilarProductCodes(store::Database& db, const QString& similarGroup, const QString& code);

// The next NUMEROITEM of an order: MAX + 1, 1 for an order without lines.
int NextItemNumber(store::Database& db, qint64 orderId);

// One line of an order as the lines grid shows it, with its product.
struct OrderLineRow
{
    qint64 id = 0;       // IDITENSPEDIDO
    QString productCode; // CODIGOPRODUTO
    int itemNumber = 0;  // NUMEROITEM
    double quantity = 0;
    double quantityNF = 0, valueNF = 0, quantityOS = 0, valueOS = 0;
    double expenseNF = 0, expenseOS = 0; // DESPESANF, DESPESAOS
    double netValue = 0;                 // VALORLIQUIDO as stored (without the term's surcharge)
    double unitPrice = 0;                // VALORUNITARIO
    double unitNet = 0;                  // "Vlr. Unit.": GridUnitNet
    std::array<double, 20> discounts{};  // DESCONTO01..20
    double ipi = 0, st = 0;
    // Product columns; empty when the product left the catalogue.
    bool productFound = false;
    QString description;         // DESCRICAO
    double weight = 0;           // PESO
    QString image;               // IMAGEM
    double productPromotion = 0; // the table's promotional price
    QString supplier;            // FORNECEDOR
    QString supplierCode;        // IDFORNECEDOR
    bool negotiated = false;     // product NEGOCIADO = 'S'
    QString customerProductCode; // CODPRODCLIN

    // Calculated fields.
    bool inPromotion = false; // EstaEmPromocao: promotional price > 0 and "Aplicar Promoção"
    double totalWeight() const { return quantity * weight; }
    double total() const { return quantity * unitNet; }          // ValorTotal
    double unitWithTaxes() const;                                // UnitarioST
    double totalWithTaxes() const { return total() + st + ipi; } // TotalST
    QString discountSummary() const;                             // "10,0000+5,0000+0,0000"
    SevenDiscounts typedDiscounts() const;                       // DESCONTO01..07

    bool operator==(const OrderLineRow&) const = default;
};

// The unit net of a line with the payment term's surcharge added once, weighted by the NF and
// OS quantities: VALORLIQUIDO + (QUANTIDADENF*DESPESANF + QUANTIDADEOS*DESPESAOS) / QUANTIDADE.
double GridUnitNet(double valorLiquido, double quantidade, double quantidadeNF, double despesaNF,
                   double quantidadeOS, double despesaOS);

// The lines of an order in IDITENSPEDIDO order, with the products' columns for the customer's
// table and code.
std::vector<OrderLineRow> LoadOrderLines(store::Database& db, qint64 orderId, const CustomerProfile& customer,
                                         bool applyPromotion);
// One line of LoadOrderLines by its id; nothing when no line has it.
std::optional<OrderLineRow> LoadOrderLine(store::Database& db, qint64 lineId, const CustomerProfile& customer,
                                          bool applyPromotion);

// The largest quantity of a line: five digits before the comma and two after it.
inline constexpr int kQuantityIntegerDigits = 5;
inline constexpr int kQuantityDecimals = 2;
inline constexpr double kMaxLineQuantity = 99999.99;

// A line quantity (after rounding to the packaging) above kMaxLineQuantity is refused, its value
// and the maximum named: "Quantidade 100.002,00 maior que o máximo permitido (99.999,99).".
std::optional<Refusal> CheckLineQuantity(double quantity);

// The line being entered.
struct LineRequest
{
    double quantity = 0;
    SevenDiscounts discounts{}; // discounts 1..7 as typed, for NF and OS alike
    int itemNumber = 0;         // NUMEROITEM of a new line when positive (import files); else the next
};

struct LineSaveResult
{
    std::optional<Refusal> refusal;
    qint64 lineId = 0;
    int itemNumber = 0;
    bool updatedExisting = false; // the product already had a line: that line was changed
    double quantity = 0;          // after rounding to the packaging multiple
    PricedLine priced;
};

// The TB_ITENS_PEDIDO values of a priced line (":QUANTIDADE", ":VALORNF", ... ":PROMOCAOPEDIDO"),
// as an INSERT or UPDATE of the line binds them.
store::Params LineColumnValues(const PricedLine& priced, const ColumnValues& product, double quantity);
// The same values without their names, in the order of LineColumnNames().
QVariantList LineColumnList(const PricedLine& priced, const ColumnValues& product, double quantity);
const QStringList& LineColumnNames();

// Stores a line for a product (GravaItemPedido) with the header it belongs to, in one
// transaction: the header is saved first (a new order is created), then the product's line is
// updated when the order has one, else inserted with the next line number; then LinesChanged.
// `product` is a row of FindOrderProducts for this customer; `ctx` the header's pricing
// (PricingContextFor). Refusals carry the Portuguese messages of the order window; nothing is
// written then. LinesChanged runs after the commit.
// With a `book` (OrderLineBook.h), current or empty, the book follows the line and the order is
// totalled from it.
LineSaveResult SaveOrderLine(store::Database& db, Order& order, const OrderSettings& settings,
                             const QDate& today, const ColumnValues& product, const LinePricingContext& ctx,
                             const LineRequest& request, OrderLineBook* book = nullptr);

// Deletes one line of an open order (and the product's branch quantities) with the header save,
// in one transaction, then LinesChanged (whose failure is returned after the line is gone). With a
// `book` as SaveOrderLine.
std::optional<Refusal> DeleteOrderLine(store::Database& db, Order& order, const OrderSettings& settings,
                                       const QDate& today, qint64 lineId, OrderLineBook* book = nullptr);

namespace detail {
// Copies the lines of sourceId into order, priced again for ctx; returns the codes left out.
QStringList CopyLines(store::Database& db, qint64 sourceId, const Order& order,
                      const CustomerProfile& customer, const LinePricingContext& ctx,
                      const OrderSettings& settings);
} // namespace detail

} // namespace orders
