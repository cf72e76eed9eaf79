/*
 * Computes the figures of a price check for one product: the net list, cash, desired and promotion
 * prices, each with and without taxes. It gets them by feeding the item price calculator the input
 * of a single window line. PriceCheckFor builds the product, discounts and rules from a product
 * row, the customer profile and the settings. CalculatePriceCheck then reuses one ItemPriceInput
 * and changes only the cash discount and the promotion between calls, so the order of those
 * changes decides each result. ValorLiquidoMinimo, WithinMaxima and AcceptDesiredPrice judge
 * requested discounts or prices against the product's maximum discounts.
 */
#include "PriceCheck.h"

#include "CustomerPrice.h"
#include "CustomerProfile.h"
#include "LinePricing.h"
#include "Order.h"
#include "TDadosItemPedido.h"
#include "common/Numbers.h"
#include "common/Rounding.h"

namespace orders {

namespace {

// Tolerance for double comparisons, so a value equal except for rounding noise is not refused.
constexpr double kFactorNoise = 1e-9;

// The calculator as the windows feed it: "10000", quantity 1, NF and OS at the same prices.
ItemPriceInput WindowInput(const PriceCheckRules& rules, double list, double promotion,
                           const TDesconto& discounts, double stateDiscount, double cashDiscount)
{
    // Quantity 1 makes VlrLiq a unit price. NF and OS get the same prices and discounts, and
    // prices use 4 decimals.
    ItemPriceInput in;
    in.CodFat = QStringLiteral("10000");
    in.Quantidade = 1;
    in.ValorTabela = list;
    in.ValorTabelaOS = list;
    in.ValorPromocao = promotion;
    in.ValorPromocaoOS = promotion;
    in.DescontoNF = discounts;
    in.DescontoOS = discounts;
    in.DecimaisArred = rules.decimaisArred;
    in.DescontoPromocao = rules.descontoPromocao;
    in.DescontoAvista = cashDiscount;
    in.DescontoAdicionalUF = stateDiscount;
    in.DecimaisQtde = 2;
    in.DecimaisPreco = 4;
    return in;
}

TDesconto Cascade(const PriceCheckDiscounts& discounts)
{
    // Copies the discounts in their order into the calculator's cascade type.
    return TDesconto(discounts.begin(), discounts.end());
}

double Net(const ItemPriceInput& in)
{
    return CalculateItemPrice(in).VlrLiq;
}

} // namespace

double TaxAmount(const PriceCheckProduct& product, const PriceCheckRules& rules, double price)
{
    // ST is computed at the given price, with in-state distribution off and the price treated as
    // excluding IPI. IPI is added as a percent of the price: a price of 100 with IPI 10 adds 10.
    StArguments args = rules.tax;
    args.price = price;
    args.allowInStateDistribution = false;
    args.priceIncludesIPI = false;
    double amount = CalculateST(product.row, args);
    if (rules.tax.addIPI)
        amount += price * product.row.number(QStringLiteral("IPI")) / 100;
    return amount;
}

PriceCheckResult CalculatePriceCheck(const PriceCheckProduct& product, const PriceCheckRules& rules,
                                     const PriceCheckInput& input)
{
    PriceCheckResult r;
    const auto withTaxes = [&](double net) { return net + TaxAmount(product, rules, net); };

    // The first net has no promotion and no cash discount. The cash discount is then set on the
    // same input for the cash figure.
    ItemPriceInput in =
        WindowInput(rules, product.precoBruto, 0, Cascade(input.descontos), input.adicionalEstado, 0);
    r.tabelaLiquido = Net(in);
    r.tabelaLiquidoImpostos = withTaxes(r.tabelaLiquido);
    in.DescontoAvista = input.descontoAvista;
    r.tabelaAvista = Net(in);
    r.tabelaAvistaImpostos = withTaxes(r.tabelaAvista);

    // The desired price replaces the list price with no cascade and no state discount, so only the
    // cash discount changes it. The non-cash desired figure is the typed value itself.
    if (input.desejado > 0) {
        r.desejado = input.desejado;
        r.desejadoImpostos = withTaxes(r.desejado);
        r.desejadoAvista = Net(WindowInput(rules, input.desejado, 0, {}, 0, input.descontoAvista));
        r.desejadoAvistaImpostos = withTaxes(r.desejadoAvista);
    }

    if (product.promocaoBruto > 0) {
        r.temPromocao = true;
        in.ValorPromocao = product.promocaoBruto;
        // The cash discount is reset first because the list-price cash figure left it set on the
        // shared input. It is restored afterwards for the promotion cash figure.
        in.DescontoAvista = 0;
        r.promocaoLiquido = Net(in);
        r.promocaoLiquidoImpostos = withTaxes(r.promocaoLiquido);
        in.DescontoAvista = input.descontoAvista;
        r.promocaoAvista = Net(in);
        r.promocaoAvistaImpostos = withTaxes(r.promocaoAvista);
    }
    return r;
}

bool WithinMaxima(const PriceCheckDiscounts& descontos, const PriceCheckDiscounts& maximos)
{
    // Passes when the requested discounts' compound factor is at least the maxima's, less the
    // noise tolerance.
    return CompoundDiscountFactor(descontos) >= CompoundDiscountFactor(maximos) - kFactorNoise;
}

double ValorLiquidoMinimo(const PriceCheckProduct& product, const PriceCheckRules& rules)
{
    // The lowest allowed net: the maximum discounts on the list and promotion prices, with no
    // state or cash discount.
    return Net(WindowInput(rules, product.precoBruto, product.promocaoBruto, Cascade(product.maximos), 0, 0));
}

DesiredPriceOutcome AcceptDesiredPrice(const PriceCheckProduct& product, double minimo, double desejado,
                                       int decimals)
{
    DesiredPriceOutcome o;
    // Zero means no price was asked for, so it is accepted with no change. A negative value is
    // invalid, and a value below the minimum is refused with the minimum shown in four decimals.
    if (desejado == 0) {
        o.accepted = true;
        o.noChange = true;
        return o;
    }
    if (desejado < 0) {
        o.error = InvalidValueText();
        return o;
    }
    if (desejado < minimo - kFactorNoise) {
        o.error = QStringLiteral("Preço solicitado menor do que o valor mínimo: R$ ") +
                  FormatNumber(4, true, false, minimo) + u'.';
        return o;
    }
    // The discount is measured from the promotion price when there is one. With a base of 200 and
    // a desired price of 150, desconto1 is (1 − 0.75) × 100 = 25, rounded to `decimals`.
    const double base = product.promocaoBruto > 0 ? product.promocaoBruto : product.precoBruto;
    if (base <= 0) {
        o.error = QStringLiteral("Produto sem preço de tabela: não é possível calcular o desconto.");
        return o;
    }
    o.accepted = true;
    o.desconto1 = RoundTo((1 - desejado / base) * 100, decimals);
    return o;
}

PriceCheckData PriceCheckFor(const store::ProductRows& rows, int row, const CustomerProfile& customer,
                             const OrderSettings& settings, bool maximumMode)
{
    const store::TypedRowView<store::ProductDerived> view(rows, row);
    PriceCheckData d;
    // Every column is copied so that TaxAmount can read fields such as IPI from product.row.
    for (const QString& column : rows.columns().names())
        d.product.row.set(column, view.value(column));
    const CustomerPrice price = CustomerPriceOf(view);
    d.product.precoBruto = price.list;
    d.product.promocaoBruto = price.promotion;
    const SevenDiscounts maxima = MaximumDiscounts(view);
    // The first five discounts come from the maxima in maximum mode, otherwise from DESCONTO01 to
    // DESCONTO05 (the argument pads the number to two digits).
    for (int i = 0; i < 5; ++i) {
        d.product.maximos[size_t(i)] = maxima[size_t(i)];
        d.descontos[size_t(i)] =
            maximumMode ? maxima[size_t(i)]
                        : view.number(QStringLiteral("DESCONTO%1").arg(i + 1, 2, 10, QLatin1Char('0')));
    }
    d.product.calculaDescontoAvista = TakesCashDiscount(view);
    d.codigo = view.text(QStringLiteral("CODIGO")).trimmed();
    d.descricao =
        (view.text(QStringLiteral("DESCRICAO")) + u' ' + view.text(QStringLiteral("APLICACAO"))).trimmed();
    // The customer's state discount applies only to products that take it.
    d.adicionalEstado = TakesStateDiscount(view) ? customer.stateDiscount : 0;
    d.rules.decimaisArred = settings.roundingDecimals;
    d.rules.descontoPromocao = settings.descontoPromocao;
    d.rules.tax.customerClass = customer.tax.customerClass;
    d.rules.tax.personKind = customer.tax.personKind;
    d.rules.tax.addIPI = customer.tax.computeIPI;
    d.rules.tax.computeST = customer.tax.computeST;
    d.rules.tax.companyRegime = settings.companyRegime;
    d.rules.tax.companyState = settings.companyState;
    d.rules.tax.customerState = customer.tax.state;
    return d;
}

double UltimoPreco(store::Database& db, const QString& customerCode, const QString& productCode)
{
    // Takes the most recent sale by DATA_BUSCA, with ties going to the last inserted row. The
    // customer code goes through CustomerKey and the product code is trimmed.
    return db
        .scalar(QStringLiteral(
                    "SELECT VALOR FROM TB_ULTIMASVENDAS WHERE CLIENTE = :CLIENTE AND PRODUTO = :PRODUTO "
                    "ORDER BY DATA_BUSCA DESC, rowid DESC LIMIT 1"),
                {{QStringLiteral(":CLIENTE"), CustomerKey(customerCode)},
                 {QStringLiteral(":PRODUTO"), productCode.trimmed()}})
        .toDouble();
}

QString DiscountAboveMaximumText()
{
    return QStringLiteral("Desconto maior que o permitido.");
}

QString InvalidValueText()
{
    return QStringLiteral("Valor digitado inválido.");
}

} // namespace orders
