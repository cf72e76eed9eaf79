#pragma once

#include "store/Database.h"

#include <QList>
#include <QString>
#include <optional>

namespace orders {

// Installments and average days of a condition text such as "028/056/084": 3 and 56.
// "AV", a blank text or a part that is not a number give 1 and 0.
struct PrazoResumo
{
    int numeroParcelas = 1;
    int prazoMedio = 0;
};
PrazoResumo ResumoPrazo(const QString& prazo);

// One TB_PRAZO row as the payment window lists it.
struct PaymentTerm
{
    qint64 codigo = 0;
    QString prazo; // condition text: installment days or "AV"
    QString descricao;
    double acrescimo = 0; // surcharge percent on the lines under this term
    double valorInicial = 0;
    double valorFinal = 0;
    PrazoResumo resumo;
};

// The value the terms and cash options are offered for: the sum of the lines' NF and OS values,
// only of products with TEVEENTREGA 'S' when the company validates deliveries.
double ValorParaCondicoes(store::Database& db, qint64 orderId, bool validaEntrada);

// The terms an order of that value may use: those whose range ends at or below it and the one
// whose range holds it, by VALORFINAL descending, then PRAZO. The value is taken with two decimals.
QList<PaymentTerm> PrazosOferecidos(store::Database& db, double valor);

// The surcharge percent of a term (TB_PRAZO.ACRESCIMO); 0 for an unknown term or a cash order.
double AcrescimoPrazo(store::Database& db, qint64 codigoPrazo);

// One TB_DESCONTO_AV row: a cash payment option.
struct CashOption
{
    qint64 codigo = 0;
    QString prazo; // shown in the choice
    QString descricao;
    double desconto = 0;    // cash discount percent
    double valorMinimo = 0; // minimum order value (VALOR)
};

// The cash options an order of that value may choose (minimum at most the value), by CODIGO.
QList<CashOption> OpcoesDescontoAvista(store::Database& db, double valor);
// Every cash option, by CODIGO (the price windows list them all).
QList<CashOption> TodasOpcoesDescontoAvista(store::Database& db);
std::optional<CashOption> OpcaoDescontoAvista(store::Database& db, qint64 codigo);

// The stored order's cash option whose minimum exceeds the order's VALOR: the refusal text
// "Valor do pedido (R$ 450,00) abaixo do valor mínimo (R$ 500,00) para o desconto a vista
// selecionado."; empty when the order has no cash option or reaches the minimum.
std::optional<QString> CashMinimumViolation(store::Database& db, qint64 orderId);

} // namespace orders
