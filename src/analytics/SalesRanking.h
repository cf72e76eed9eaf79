#pragma once

// The rankings and charts of the last six months of sales that the synchronisation keeps in
// TB_VENDAS: customers and sellers ranked by value, one seller's months, every seller's share.
//
//   const analytics::SalesPeriod period = analytics::AvailablePeriod(db); // first and last sale
//   const analytics::CheckedPeriod dates = analytics::CheckPeriod("01/02/2026", "28/02/2026", period);
//   if (dates.invalid != queries::InvalidDate::None) ...  // "Data inicial inválida."
//   const auto rows = analytics::RankCustomers(db, seller, dates);  // "1º", "2º", ... fixed here
//   analytics::CustomerTotalsText(rows);  // "Total: R$ 1.234,50 - 3 pedidos"

#include "catalogue/CustomerSearch.h"
#include "queries/OrderHistory.h"
#include "store/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace analytics {

// The first and last DATA_BUSCA of TB_VENDAS; both null when the table is empty.
struct SalesPeriod
{
    QDate first;
    QDate last;
    bool isEmpty() const { return first.isNull() || last.isNull(); }
};
SalesPeriod AvailablePeriod(store::Database& db);

// The caption of the parameter box: "Parâmetro para busca: Período disponível: de dd/mm/yyyy a
// dd/mm/yyyy", or "Parâmetros para busca" without sales.
QString PeriodCaption(const SalesPeriod& period);

// The typed period checked against the available one. Only when both boxes hold a date is
// anything checked or filtered; start and end are then the boxes' normalised texts (the window
// writes them back), `filtered` is true and from/to are "yyyymmdd".
struct CheckedPeriod
{
    queries::InvalidDate invalid = queries::InvalidDate::None;
    QString start; // "dd/mm/yyyy" as normalised
    QString end;
    bool filtered = false;
    QString from; // "yyyymmdd"
    QString to;
};
// A start blank after normalising or before the first sale is invalid; then an end blank after
// normalising or after the last sale. A start after the end passes (the search finds nothing).
CheckedPeriod CheckPeriod(const QString& startText, const QString& endText, const SalesPeriod& period);

// Every distinct seller of TB_VENDAS, sorted, after a blank first entry.
QStringList SalesSellers(store::Database& db);

// "1º", "2º", ...: the place of a row in the ranking as it was loaded.
QString PositionText(int place);

struct CustomerRankingRow
{
    QString CLIENTE;
    double TOTAL = 0;
    int PEDIDOS = 0;
    QString Posicao;
};
// Customers by the value of their sales, highest first. Without a seller, sales without a
// customer are left out; with one, only that seller's sales count and sales without a customer
// form one row with an empty customer.
std::vector<CustomerRankingRow> RankCustomers(store::Database& db, const QString& seller,
                                              const CheckedPeriod& period);
// "Total: R$ 1.234,50 - 3 pedidos": the sum of TOTAL and of PEDIDOS ("pedido" for exactly one);
// empty without rows.
QString CustomerTotalsText(const std::vector<CustomerRankingRow>& rows);

struct SellerRankingRow
{
    QString VENDEDOR;
    double TOTAL = 0;
    int PEDIDOS = 0;
    int CLIENTES = 0; // distinct customers
    QString Posicao;
};
std::vector<SellerRankingRow> RankSellers(store::Database& db, const CheckedPeriod& period);
// "Total: R$ 1.234,50 - 12 pedido(s) - 4 cliente(s)"; empty without rows.
QString SellerTotalsText(const std::vector<SellerRankingRow>& rows);

// One seller's sales of one month, oldest month first.
struct SellerMonth
{
    QString VENDEDOR;
    QString MESNOME;
    double TOTAL = 0;
};
std::vector<SellerMonth> SalesBySellerMonth(store::Database& db, const QString& seller);

// One slice of the all-sellers chart.
struct SellerShare
{
    QString VENDEDOR;
    double TOTAL = 0;
    int PEDIDOS = 0;
};
// The 25 largest sellers (names cut to 30 characters) and, when the others sold anything, one
// more slice "99999-OUTROS: N VENDEDORES" with their sum; the grand total of every seller.
struct SellerShares
{
    std::vector<SellerShare> slices;
    double grandTotal = 0;
    QString foot() const; // "Total geral: R$ 1.234,50"
};
inline constexpr int kSellerSlices = 25;
SellerShares ShareBySeller(store::Database& db, const CheckedPeriod& period);

// One customer's sales by month for the customer chart: the rows whose CLIENTE is the ranking's
// text (trimmed), oldest month first.
std::vector<MonthSales> CustomerMonths(store::Database& db, const QString& cliente);

// The customer code at the start of a TB_VENDAS.CLIENTE text ("000012-AUTO PECAS" -> 12), 0 when
// it does not start with digits.
qint64 CustomerCodeOf(const QString& cliente);

} // namespace analytics
