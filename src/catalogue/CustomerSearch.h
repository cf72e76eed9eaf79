#pragma once

#include "store/CustomerQueries.h"

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// What the customer search was given; blank fields do not filter.
struct CustomerFilters
{
    QString code = {};           // digits
    QString razao = {};          // words of the company name
    QString fantasia = {};       // words of the trade name
    QString cidade = {};         // words of the city
    QString vendedor = {};       // a VENDEDOR of the customer table
    QString fisicaJuridica = {}; // "Jurídica" or "Física"
    QString documento = {};      // CNPJ or CPF as typed, punctuation included
    QString days = {};           // days since the last purchase
};

// The customer query for a search, and whether its result is shown by last purchase.
struct CustomerSearch
{
    store::CustomerQuery query;
    bool byLastPurchase = false;
};

CustomerSearch BuildCustomerSearch(const CustomerFilters& filters,
                                   const store::SellerRestriction& restriction, const QDate& today);

// One customer of the search result, with what the list, its detail panel and reports show.
struct CustomerListRow
{
    QString CODIGO, RAZAO, FANTASIA, ENDERECO, BAIRRO, CIDADE, ESTADO, CEP, CNPJ, CPF, INSCRICAOESTADUAL;
    QString TELEFONE1, TELEFONE2, TELEFONE3, EMAIL, CONTATO, FISICAJURIDICA, VENDEDOR;
    QString ULTIMACOMPRA, ULTIMACOMPRABUSCA, CONCEITO;
    std::optional<double> VALOR, LIMITE;
    double TOTALABERTO = 0;
    double DISPONIVEL = 0;
    int DOCUMENTOS = 0;
    int ATRASADOS = 0;
};

std::vector<CustomerListRow> LoadCustomerList(store::Database& db, const store::CustomerQuery& query);

// The orderings of the result: by name (the query's), by last purchase newest first with customers
// that never bought last, and by last purchase oldest first.
enum class CustomerOrder
{
    Razao,
    UltimaCompra,
    UltimaCompraAsc
};
void SortCustomerList(std::vector<CustomerListRow>& rows, CustomerOrder order);

// Every distinct seller of the customer table, sorted.
QStringList CustomerSellers(store::Database& db);

// The representative's notes on a customer (TB_ANOTACOES_CLIENTE); "" without a row.
QString LoadCustomerNotes(store::Database& db, const QString& code);
// Replaces the customer's notes (delete and insert in one transaction).
void SaveCustomerNotes(store::Database& db, const QString& code, const QString& notes);

// Sales of one month of a customer, for its chart.
struct MonthSales
{
    QString CLIENTE;
    QString MESNOME;
    double TOTAL = 0;
};
// The customer's sales by month (TB_VENDAS, CLIENTE beginning with the code), oldest month first.
std::vector<MonthSales> LoadMonthlySales(store::Database& db, const QString& code);
