#pragma once

#include "OrderFixture.h"

// The order fixture with orders in every state and a customers' order history:
//  - carrier 3 "TRANSPORTES BETA";
//  - orders 1 (Aberto, 000012, 01/12/2026, R$ 1.000,50, carrier 3, lines A100 and A200 with
//    quantities for branches 1 and 2), 2 (Aberto, 000013, 10/12/2026, R$ 250,00),
//    3 (Transmitido as 88001, 000012, 05/12/2026), 4 (Cancelado, 000013, 11/12/2026),
//    5 (Aberto quotation of a customer not yet registered, "OFICINA NOVA ME", 13/12/2026);
//  - history 500101 (28/11/2026, 000012, seller 00005), 500102 (02/12/2026, 000013, 00005),
//    500103 (15/12/2026, 000012, 00007), 500104 (03/01/2027, 000012, 00005), one row of seller
//    00007 without a number and one of a customer the customer table does not hold;
//  - sales of 000012 in October and November.
class HistoryFixture : public OrderFixture
{
public:
    HistoryFixture();

    int orderRows(qint64 id); // header, lines and branch rows of the order
};
