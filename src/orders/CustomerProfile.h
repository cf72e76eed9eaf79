#pragma once

#include "orders/LinePricing.h"
#include "store/Database.h"

#include <QString>

namespace orders {

// The data of a customer not yet registered, carried in an order whose customer code is "0".
struct TDadosNovoCliente
{
    QString RazaoSocial;
    QString Fantasia;
    QString FisicaJuridica = QStringLiteral("J"); // "J" or "F"
    QString CnpjCpf;                              // stored in CNPJ, whichever kind
    QString IE;
    QString Cep;
    QString Endereco;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString UF;
    QString Fone1;
    QString Fone2;
    QString Fax;
    QString Email;
    QString HomePage;
    QString EmailNFE;
    QString Contato;
    bool Alterou = false; // the new-customer window confirmed changes

    bool operator==(const TDadosNovoCliente&) const = default;
};

// A customer code as TB_CLIENTE, TB_NEGOCIADO and the orders keep it: store::CustomerCodeText,
// except the codes of a customer not yet registered ("0", empty), kept as they are.
QString CustomerKey(const QString& typedCode);

// True for the codes of a customer not yet registered: "0" (its data are in the order) and
// empty (no customer yet).
bool IsNewCustomerCode(const QString& code);

// The customer step of the order header: who the customer is and how its lines are priced.
struct CustomerProfile
{
    QString code;             // as stored: CustomerKey of a registered code, "0" or empty
    bool found = false;       // a registered code with its TB_CLIENTE row
    QString name;             // RAZAO, or RazaoSocial of a new customer ("0")
    QString email;            // EMAIL, or Email of a new customer
    int priceTable = 1;       // NUMERO_TABELA (1 for a new customer)
    double stateDiscount = 0; // DESCONTO of the customer's state; 0 unless "Adicional UF" is on
    TaxProfile tax;
    QString codFat;     // the customer's CODFAT
    double carrier = 0; // the customer's TRANSPORTADORA
};

// Reads the customer (CarregaCliente and DefineClasseCliente): a registered code reads its
// TB_CLIENTE row; "0" or empty takes the new customer's data, with the representative's state
// when the new customer has none. useStateDiscount is the "Adicional UF" box.
CustomerProfile LoadCustomerProfile(store::Database& db, const QString& typedCode,
                                    const TDadosNovoCliente& novoCliente, bool useStateDiscount,
                                    const QString& representativeState);

} // namespace orders
