/*
 * Fills TB_VENDAS with test rows. InsertSale derives the month, month name and display date from
 * the yyyyMMdd search date, and binds an empty customer or seller as NULL. InsertSmallSales writes
 * the fixed seven-sale table that the ranking and window tests count on.
 */
#include "SalesFixture.h"

#include <QDate>

namespace analyticstest {

void InsertSale(store::Database& db, const Sale& sale)
{
    // dataBusca must parse as a yyyyMMdd date, because its month, 1 to 12, indexes kMonths below.
    const QDate date = QDate::fromString(sale.dataBusca, QStringLiteral("yyyyMMdd"));
    static const char* const kMonths[] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN",
                                          "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
    // For "20260315" the row gets MES "03/2026", MESNOME "MAR", DATA_VENDA "15/03/2026" and
    // DATA_BUSCA as given. Every row gets PEDIDO "1".
    db.run(
        QStringLiteral("INSERT INTO TB_VENDAS (CLIENTE, VALOR, MES, MESNOME, VENDEDOR, PEDIDO, DATA_VENDA, "
                       "DATA_BUSCA) VALUES (:C, :V, :M, :MN, :VD, :P, :DV, :DB)"),
        {{QStringLiteral(":C"), sale.cliente.isEmpty() ? QVariant() : QVariant(sale.cliente)},
         {QStringLiteral(":V"), sale.valor},
         {QStringLiteral(":M"), date.toString(QStringLiteral("MM/yyyy"))},
         {QStringLiteral(":MN"), QString::fromLatin1(kMonths[date.month() - 1])},
         {QStringLiteral(":VD"), sale.vendedor.isEmpty() ? QVariant() : QVariant(sale.vendedor)},
         {QStringLiteral(":P"), QStringLiteral("1")},
         {QStringLiteral(":DV"), date.toString(QStringLiteral("dd/MM/yyyy"))},
         {QStringLiteral(":DB"), sale.dataBusca}});
}

void InsertSmallSales(store::Database& db)
{
    // Seven rows. The fourth has an empty customer and so becomes a NULL CLIENTE, which the
    // customer rankings treat apart.
    const Sale sales[] = {
        {"000012-AUTO PECAS JOAO", "00001-ANA", 100, "20260203"},
        {"000012-AUTO PECAS JOAO", "00001-ANA", 250, "20260315"},
        {"000034-FREIOS SUL", "00001-ANA", 90, "20260316"},
        {"", "00001-ANA", 40, "20260317"},
        {"000034-FREIOS SUL", "00002-BRUNO", 500, "20260401"},
        {"000056-MOTO PECAS", "00002-BRUNO", 60, "20260410"},
        {"000056-MOTO PECAS", "00003-CARLA", 10, "20260420"},
    };
    for (const Sale& sale : sales)
        InsertSale(db, sale);
}

} // namespace analyticstest
