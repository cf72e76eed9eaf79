#pragma once

#include "common/PriceHelpers.h"
#include "store/ProductFields.h"

#include <QString>
#include <array>
#include <optional>

namespace orders {

struct CustomerProfile;
struct OrderSettings;

using PriceCheckDiscounts = std::array<double, 7>;

// What the two price windows are given: one product for one customer, and the company's rules.
struct PriceCheckProduct
{
    HashColumnValues row;               // the product row with its tax columns (CalculateST, IPI)
    double precoBruto = 0;              // gross list price (the customer's price)
    double promocaoBruto = 0;           // gross promotional price; 0 without a promotion
    PriceCheckDiscounts maximos{};      // entries 1-5 DESCONTOMX01..05, the others 0
    bool calculaDescontoAvista = false; // the product takes the cash discount (TakesCashDiscount)
};

struct PriceCheckRules
{
    int decimaisArred = 2;         // RoundingDecimals
    bool descontoPromocao = false; // DescontoPromocaoFlag
    StArguments tax;               // the customer's tax profile and the company's regime and state
};

// The prices the windows show for the discounts typed.
struct PriceCheckResult
{
    double tabelaLiquido = 0;
    double tabelaLiquidoImpostos = 0;
    double tabelaAvista = 0;
    double tabelaAvistaImpostos = 0;
    bool temPromocao = false; // without one the four promotion values are 0
    double promocaoLiquido = 0;
    double promocaoLiquidoImpostos = 0;
    double promocaoAvista = 0;
    double promocaoAvistaImpostos = 0;
    double desejado = 0; // 0 when no desired price was typed; then the three below are 0
    double desejadoImpostos = 0;
    double desejadoAvista = 0;
    double desejadoAvistaImpostos = 0;
};

struct PriceCheckInput
{
    PriceCheckDiscounts descontos{};
    double adicionalEstado = 0; // the state discount given to the calculator
    double descontoAvista = 0;  // the chosen cash discount (0 when the product does not take it)
    double desejado = 0;        // desired net price; 0 for none
};

// Everything the price windows are opened with: the product for the customer, the customer's tax
// profile, the state discount and the proposed discounts 1 to 5.
struct PriceCheckData
{
    PriceCheckProduct product;
    PriceCheckRules rules;
    QString codigo;
    QString descricao;
    double adicionalEstado = 0;        // AdicionalEstado, 0 where the product does not take it
    std::array<double, 5> descontos{}; // DESCONTO01..05, or the maxima in maximum-discount mode
};

// The data of row `row` of a product query adjusted to the customer's prices (FindOrderProducts):
// the customer's price and promotion, the maxima 1-5, the cash-discount switch, the customer's tax
// profile and state discount, the product's discounts (its maxima in maximum-discount mode).
PriceCheckData PriceCheckFor(const store::ProductRows& rows, int row, const CustomerProfile& customer,
                             const OrderSettings& settings, bool maximumMode = false);

// "Último Preço:": the unit value of the customer's newest sale of the product (TB_ULTIMASVENDAS);
// 0 without one. The customer code is taken as the order keeps it ("12" is "000012").
double UltimoPreco(store::Database& db, const QString& customerCode, const QString& productCode);

// The nets of the list and promotional prices, with and without the cash discount, with taxes,
// and those of the desired price, all from the order item calculator at quantity 1 and "10000".
PriceCheckResult CalculatePriceCheck(const PriceCheckProduct& product, const PriceCheckRules& rules,
                                     const PriceCheckInput& input);

// Taxes of one unit sold at `price`: its ST and, when the customer pays IPI, the IPI.
double TaxAmount(const PriceCheckProduct& product, const PriceCheckRules& rules, double price);

// True while the compound effect of the discounts stays within that of the maxima (floating-point
// noise below 1e-9 ignored).
bool WithinMaxima(const PriceCheckDiscounts& descontos, const PriceCheckDiscounts& maximos);

// ValorLiquidoMaximo: the lowest net the maxima allow, from the list and promotional prices.
double ValorLiquidoMinimo(const PriceCheckProduct& product, const PriceCheckRules& rules);

// What accepting a desired price gives: discount 1, or the message that refuses it.
struct DesiredPriceOutcome
{
    bool accepted = false;
    bool noChange = false;           // a desired price of 0: nothing to apply
    std::optional<double> desconto1; // (1 - desired / base) x 100, four decimals
    QString error;
};
DesiredPriceOutcome AcceptDesiredPrice(const PriceCheckProduct& product, double minimo, double desejado,
                                       int decimals = 4);

// The texts of the refusals.
QString DiscountAboveMaximumText(); // "Desconto maior que o permitido."
QString InvalidValueText();         // "Valor digitado inválido."

} // namespace orders
