#pragma once

#include "common/PriceHelpers.h"
#include "store/ProductFields.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace catalogue {

// Everything the shown prices of a product row depend on besides the row: the customer's tax
// profile and discounts chosen in the window, and the company's settings.
struct SearchPricing
{
    QString UF; // state of the substitution tax
    QString TipoCliente = QStringLiteral("J");
    QString ClasseCliente = QStringLiteral("ATACADO");
    bool CalculaSTCliente = true;
    bool CalculaIPICliente = true;
    double AdicionalEstado = 0; // TB_ESTADO.DESCONTO of the chosen state
    double DescontoManga = 0;
    double DescontoAvista = 0;
    bool DescontoMaximo = false; // DESCONTOMX01..07 instead of DESCONTO01..07

    store::ProductFieldSettings company; // rounding, promotion discounts, markup, stock texts
    QString CompanyRegime;               // TB_EMPRESA.REGIME
    QString CompanyState;                // TB_EMPRESA.ESTADO
};

// Reads the company's settings, REGIME/ESTADO and the representative's state (the state of the
// substitution tax until a customer is chosen) into a pricing with the window's initial profile.
SearchPricing ReadSearchPricing(store::Database& db);

// The shown fields of one product row, computed once when the row is read.
struct SearchRowFields
{
    double Liquido = 0;
    double LiquidoPromocao = 0;
    double PrecoLiqTabela = 0;
    double ValorST = 0;
    double LiquidoST = 0;
    std::optional<double> PercPreco;
    QString InfEstoque;

    // Liquido with four decimals and thousands dots (written when asked for).
    QString PrecoMostrar() const;

    // The field of that name, or nothing when the name is not one of these fields.
    std::optional<QVariant> field(const QString& name) const;
};

// The price chain of the search: d1..d7 (none for a promoted product unless the company applies
// them to promotions), the state's discount where the product takes it, the sleeve and the cash
// discount; every step rounds to the company's decimals, then a final rounding step.
SearchRowFields PriceSearchRow(const ColumnValues& row, const SearchPricing& pricing);

} // namespace catalogue
