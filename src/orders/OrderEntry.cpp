/*
 * Implements OrderEntry, which keeps the order header in m_order, the product rows found for a
 * typed code with a view over the chosen row, and an OrderLineBook holding the stored order's
 * lines. Every lookup sets m_products, m_row and m_view together through chooseProduct, and the
 * product checks read only that loaded product. saveLine, deleteLine and totalise bring the book
 * up to date before writing and stamp it afterwards, so later calls to lines() and lineTotals()
 * are served from memory. The free functions at the end turn typed text into refusals or notices
 * for the window.
 */
#include "OrderEntry.h"

#include "common/Numbers.h"
#include "common/PriceHelpers.h"
#include "common/Rounding.h"
#include "orders/CustomerPrice.h"
#include "orders/OrderStore.h"
#include "orders/OrderTotals.h"
#include "orders/PriceCheck.h"
#include "orders/TDadosItemPedido.h"

namespace orders {

namespace {

// Formats a number with the given count of decimals for the user-facing notices;
// PackageRoundingNotice uses 2.
QString decimal(double value, int decimals)
{
    return FormatNumber(decimals, true, false, value);
}

} // namespace

OrderEntry::OrderEntry(store::Database& db, OrderSettings settings, store::ProductFieldSettings fieldSettings)
    : m_db(db), m_settings(std::move(settings)), m_fieldSettings(fieldSettings)
{
}

// This only records the offered value; the header's freight changes only through useFreight.
void OrderEntry::setOfferedFreight(double freight)
{
    // The freight is a money value of two decimals, as the header shows it.
    m_offeredFreight = RoundTo(freight, 2);
}

std::optional<LoadedOrder> OrderEntry::load(qint64 id)
{
    std::optional<Order> loaded = LoadOrder(m_db, id);
    if (!loaded)
        return std::nullopt;
    // The header is replaced only after the order was found, so an unknown id leaves the current
    // order as it was.
    m_order = *loaded;
    LoadedOrder result;
    // held and reprice never hold together, and both are false for an order that is not open.
    result.held = m_order.isOpen() && IsOrderHeld(m_db, id);
    result.reprice = m_order.isOpen() && !result.held;
    return result;
}

int OrderEntry::nextItemNumber() const
{
    return m_order.isStored() ? NextItemNumber(m_db, m_order.id) : 1;
}

QList<CashOption> OrderEntry::cashOptions() const
{
    // An order that is not stored yet is offered the options for a value of 0.
    const double value =
        m_order.isStored() ? ValorParaCondicoes(m_db, m_order.id, m_settings.validaEntrada) : 0;
    return OpcoesDescontoAvista(m_db, value);
}

void OrderEntry::collectPaymentCondition(bool cash, const QString& cashTerm, const QStringList& days,
                                         int count, bool touched)
{
    // A cash order takes the term as given, even an empty one. Otherwise count is clamped to
    // 1..kMaxInstallments, so a count of 0 still takes the first day. Untouched days keep a
    // condition that is already set.
    if (cash)
        m_order.paymentCondition = cashTerm;
    else if (touched || m_order.paymentCondition.isEmpty())
        m_order.paymentCondition = BuildPaymentCondition(days.mid(0, std::clamp(count, 1, kMaxInstallments)));
}

bool OrderEntry::installmentsChosenAgain(bool loading) const
{
    return !loading && !m_settings.prazoLivre && m_order.isOpen();
}

bool OrderEntry::repricesForCustomer(const QString& before, bool dataChanged) const
{
    // dataChanged forces a reprice even when the code is unchanged; the codes are compared through
    // CustomerKey rather than as raw text.
    const bool changed = dataChanged || CustomerKey(before) != CustomerKey(m_order.customerCode);
    return m_order.isStored() && m_order.isOpen() && m_settings.usaAdicionalEstado &&
           !m_order.customerCode.isEmpty() && changed;
}

TotalsRun OrderEntry::totalise(bool freightTaken)
{
    TotalsRun run;
    // A skipped run comes back with ran false and an empty error, which tells it apart from a
    // failed one.
    if (!m_order.isStored() || !m_order.isOpen())
        return run;
    TotalizaOptions options;
    options.lastUpdate = m_settings.lastUpdate;
    options.freightWriting = FreightWriting::Write;
    options.usaFrete = freightTaken;
    // When the book matches the database, its sums are handed to TotalizaPedido, so the lines need
    // not be read again.
    const bool known = m_book.current(m_db, m_order.id);
    if (known)
        options.lineSums = &m_book.sums();
    try {
        const OrderTotals totals = TotalizaPedido(m_db, m_order.id, options);
        // It wrote the header alone when it found the lines the book holds.
        if (known && totals.itens == m_book.sums().itens)
            m_book.stamp(m_db);
        // The header now mirrors what the totalisation wrote. If it threw, none of these fields
        // changed.
        m_order.value = totals.total;
        m_order.expenses = totals.despesas;
        m_order.freight = totals.frete;
        if (totals.freight.hasRule)
            m_order.freightType = totals.freight.tipoFrete;
        // Without a freight rule the offered freight drops to 0 and the freight type is left as it
        // was.
        setOfferedFreight(totals.freight.hasRule ? totals.freight.freight : 0);
        run.ran = true;
        run.freight = totals.freight;
    } catch (const store::DbError& e) {
        run.error = QStringLiteral("Erro ao totalizar o pedido: ") + e.message();
    }
    return run;
}

RepricingResult OrderEntry::reprice(std::optional<SevenDiscounts> discounts, bool freightTaken,
                                    const std::function<void(int done, int total)>& progress)
{
    RepricingOptions options;
    options.descontoPadrao = discounts;
    options.lastUpdate = m_settings.lastUpdate;
    options.freightWriting = FreightWriting::Write;
    options.usaFrete = freightTaken;
    options.progress = progress;
    // The book is not stamped here, so the writes of the repricing make the next lines() call read
    // the lines again.
    return AtualizaItensPedido(m_db, m_order.id, options);
}

CustomerProfile OrderEntry::customer() const
{
    return LoadCustomerProfile(m_db, m_order.customerCode, m_order.novoCliente, m_order.stateAddition,
                               m_settings.representativeState);
}

ProductMatch OrderEntry::findProducts(const CustomerProfile& customer, const QString& typed, CodeMatch match)
{
    m_products = FindOrderProducts(m_db, customer, typed, match, m_fieldSettings);
    // A single result is taken at once. Otherwise a code equal to the typed text, ignoring case,
    // is loaded: typing "ab1" with AB1 and AB10 found loads AB1.
    int row = m_products.size() == 1 ? 0 : -1;
    // A code typed whole is taken as it is; a part of codes shared by several asks for a choice.
    for (int i = 0; i < m_products.size() && row < 0; ++i)
        if (m_products.value(i, "CODIGO").toString().compare(typed, Qt::CaseInsensitive) == 0)
            row = i;
    // With no row chosen the view is reset, so product() is nullptr after None or Several.
    chooseProduct(row);
    if (m_products.size() == 0)
        return ProductMatch::None;
    return row < 0 ? ProductMatch::Several : ProductMatch::One;
}

void OrderEntry::chooseProduct(int row)
{
    // Any row out of range, -1 included, unloads the product. The view is rebuilt over the current
    // m_products, so each lookup that replaces them must pass through here.
    m_row = row >= 0 && row < m_products.size() ? row : -1;
    if (m_row < 0)
        m_view.reset();
    else
        m_view.emplace(m_products, m_row);
}

void OrderEntry::loadProduct(const CustomerProfile& customer, const QString& code)
{
    m_products = FindOrderProducts(m_db, customer, code, CodeMatch::Whole, m_fieldSettings);
    // Only the first row of a whole-code match is loaded; nothing found unloads.
    chooseProduct(m_products.size() > 0 ? 0 : -1);
}

void OrderEntry::clearProduct()
{
    chooseProduct(-1);
}

std::optional<Refusal> OrderEntry::productRefusal() const
{
    const ColumnValues* found = product();
    if (!found)
        return Refusal{MessageKind::Error, QStringLiteral("Produto não localizado."),
                       OrderField::ProductCode};
    // Only a trimmed "N", case-sensitive, refuses the sale; any other value allows it, an empty
    // one included.
    if (found->text("LIBERADO").trimmed() == QLatin1String("N"))
        return Refusal{MessageKind::Information,
                       QStringLiteral("Produto não liberado para venda.\n") + found->text("DESCRICAO"),
                       OrderField::ProductCode};
    return std::nullopt;
}

std::optional<QString> OrderEntry::productNotice() const
{
    const ColumnValues* found = product();
    if (found && found->text("STATUS_PRODUTO").trimmed() == QLatin1String("F"))
        return QStringLiteral("Produto fora de linha.");
    return std::nullopt;
}

bool OrderEntry::stockWarning() const
{
    const ColumnValues* found = product();
    // Stock of zero or less counts as none, and offersSimilar uses the same test.
    return found &&
           (found->number("ESTOQUE") <= 0 || found->text("LIBERADO").trimmed() == QLatin1String("N"));
}

bool OrderEntry::offersSimilar() const
{
    const ColumnValues* found = product();
    return found && found->number("ESTOQUE") <= 0;
}

LineDefaults OrderEntry::lineDefaults(const std::vector<OrderLineRow>& lines, bool applyPromotion) const
{
    LineDefaults d;
    const ColumnValues* found = product();
    if (!found)
        return d;
    const QString code = found->text("CODIGO").trimmed();
    const double packaging = found->number("EMBALAGEM");
    // A packaging of 0 or less means no sale multiple, so the line starts at one unit; EMBALAGEM
    // 12 starts it at 12.
    d.quantity = packaging > 0 ? packaging : 1;
    d.oneUnit = packaging <= 0;
    d.itemNumber = nextItemNumber();
    // A product the order has already: its line is changed, as it stands.
    for (const OrderLineRow& line : lines)
        if (line.productCode == code) {
            d.quantity = line.quantity;
            d.oneUnit = false;
            d.itemNumber = line.itemNumber;
        }
    const CustomerPrice price = CustomerPriceOf(*found);
    // A positive promotion marks the promotional price, while any non-zero promotion blocks
    // discounts when descontoPromocao is off. Both apply only when the order applies promotions.
    d.promotionPrice = price.promotion > 0 && applyPromotion;
    d.discountsBlocked = price.promotion != 0 && !m_settings.descontoPromocao && applyPromotion;
    // m_maximumDiscounts (the Ctrl+D mode) makes the defaults start from the product's maximum
    // discounts.
    d.discounts = DefaultLineDiscounts(*found, m_maximumDiscounts, d.discountsBlocked);
    return d;
}

double OrderEntry::lineStateDiscount(const QString& customerCode) const
{
    const ColumnValues* found = product();
    if (!found || !TakesStateDiscount(*found))
        return 0;
    // The profile is loaded with the state addition forced on, whatever the header says, and for
    // the typed code rather than the header's.
    return LoadCustomerProfile(m_db, customerCode, m_order.novoCliente, true, m_settings.representativeState)
        .stateDiscount;
}

QuantityCheck OrderEntry::checkQuantity(double typed) const
{
    QuantityCheck check;
    const ColumnValues* found = product();
    const double packaging = found ? found->number("EMBALAGEM") : 0;
    // Rounding happens only for a positive quantity and a product with packaging. For example, 20
    // with a packaging of 12 becomes 24.
    check.packaged = typed > 0 && packaging > 0;
    // The quantity the line would be saved with is the one shown, or it is refused.
    check.quantity = check.packaged ? RoundToPackage(2, packaging, typed) : typed;
    check.refusal = CheckLineQuantity(check.quantity);
    // A notice is made only when the quantity is accepted and the rounding actually changed it.
    if (!check.refusal && check.packaged && check.quantity != typed)
        check.notice = PackageRoundingNotice(typed, check.quantity, packaging);
    return check;
}

std::optional<Refusal> OrderEntry::checkDiscounts(const SevenDiscounts& discounts) const
{
    const ColumnValues* found = product();
    // No product loaded gives no refusal here; productRefusal reports that case.
    if (!found || WithinMaximum(discounts, *found))
        return std::nullopt;
    return Refusal{MessageKind::Error, DiscountAboveMaximumText(), OrderField::Discount};
}

// GCC's sanitizer builds take the empty optional's payload for a read of uninitialised memory when
// it is assigned here (a known false positive of std::optional under -Wmaybe-uninitialized).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
LineSaveResult OrderEntry::saveLine(const LinePricingContext& ctx, const LineRequest& request,
                                    const QDate& today)
{
    const ColumnValues* found = product();
    if (!found) {
        LineSaveResult result;
        result.refusal = Refusal{MessageKind::Error, QStringLiteral("Código de produto inválido."),
                                 OrderField::ProductCode};
        return result;
    }
    // follow empties the book when the customer, its price table or the promotion mode changed,
    // since the lines were priced for them.
    m_book.follow(customer(), m_order.applyPromotion);
    if (m_order.isStored())
        m_book.current(m_db, m_order.id); // a book that is not is emptied, and read again inside
    // SaveOrderLine receives the book so it can keep the book in step with its own writes.
    LineSaveResult result = SaveOrderLine(m_db, m_order, m_settings, today, *found, ctx, request, &m_book);
    if (!result.refusal)
        m_book.stamp(m_db);
    return result;
}

std::optional<Refusal> OrderEntry::deleteLine(qint64 lineId, const QDate& today)
{
    m_book.follow(customer(), m_order.applyPromotion);
    // A stale book is emptied here, so DeleteOrderLine starts either from lines that match the
    // database or from none.
    m_book.current(m_db, m_order.id);
    std::optional<Refusal> refusal = DeleteOrderLine(m_db, m_order, m_settings, today, lineId, &m_book);
    if (!refusal)
        m_book.stamp(m_db);
    return refusal;
}

const std::vector<OrderLineRow>& OrderEntry::lines(const CustomerProfile& customer)
{
    // The static empty vector lets a reference be returned for an order that is not stored.
    static const std::vector<OrderLineRow> none;
    if (!m_order.isStored())
        return none;
    m_book.follow(customer, m_order.applyPromotion);
    // The reference points into the book and changes with the next call that reloads or edits it.
    return m_book.lines(m_db, m_order.id);
}

OrderTotals OrderEntry::lineTotals(const CustomerProfile& customer)
{
    // Called only for its effect: it brings the book up to date before its sums are read.
    lines(customer);
    return m_order.isStored() ? m_book.sums() : OrderTotals();
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

EntryActions AvailableActions(const Order& order, bool editing, bool hasLines, bool cash)
{
    const bool stored = order.isStored();
    const bool open = order.isOpen();
    EntryActions a;
    a.cancelChanges = editing && open;
    a.save = editing && open;
    a.apply = stored && open;
    a.print = stored && !editing;
    a.close = !(editing && stored);
    // closeAsIs is false only while editing an order that already has lines.
    a.closeAsIs = !(editing && hasLines);
    a.finish = stored && !editing && open;
    a.payment = hasLines && !cash;
    a.import = !hasLines;
    return a;
}

DiscountText CheckDiscountText(const QString& typed)
{
    DiscountText result;
    const QString formatted = FormatDecimalText(typed, 4, false, false);
    // FormatDecimalText signals text that is not a number with the literal "Erro"; any other
    // result becomes the box text with 4 decimals.
    if (formatted == QLatin1String("Erro"))
        result.refusal =
            Refusal{MessageKind::Error, QStringLiteral("Valor digitado inválido."), OrderField::Discount};
    else
        result.text = formatted;
    return result;
}

std::optional<Refusal> CheckBillingCode(const QString& code)
{
    // The code is trimmed before it is validated, so surrounding spaces never refuse it.
    if (IsValidCodFat(code.trimmed()))
        return std::nullopt;
    return Refusal{MessageKind::Error, QStringLiteral("Codigo de faturamento inválido."),
                   OrderField::BillingCode};
}

QString PackageRoundingNotice(double typed, double rounded, double packaging)
{
    return QStringLiteral("Quantidade alterada de ") + decimal(typed, 2) + QStringLiteral(" para ") +
           decimal(rounded, 2) + QStringLiteral(" devido ao múltiplo de venda ser ") + decimal(packaging, 2) +
           QLatin1Char(' ');
}

} // namespace orders
