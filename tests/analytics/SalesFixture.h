#pragma once

#include "store/Database.h"

#include <QString>

namespace analyticstest {

// One row of TB_VENDAS as the synchronisation writes it; an empty customer is stored as NULL.
struct Sale
{
    QString cliente;
    QString vendedor;
    double valor = 0;
    QString dataBusca; // "yyyymmdd"
};

void InsertSale(store::Database& db, const Sale& sale);

// The small sales table of the ranking tests, from 03/02/2026 to 20/04/2026:
//   00001-ANA   : 000012-AUTO PECAS JOAO (two orders, 100 + 250), 000034-FREIOS SUL (90),
//                 one sale without customer (40)
//   00002-BRUNO : 000034-FREIOS SUL (500, the top customer), 000056-MOTO PECAS (60)
//   00003-CARLA : 000056-MOTO PECAS (10)
void InsertSmallSales(store::Database& db);

} // namespace analyticstest
