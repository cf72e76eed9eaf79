#pragma once

#include "store/Database.h"

namespace promotionstest {

// A small catalogue: F-1 (list 100 / table 3 200, 10 % off, the state's discount, IPI 10 %, under
// the state's tax substitution, in stock), F-2 (promotional 90 in table 1, 130 in table 3, no
// state discount, out of stock), OCULTO (not released); the representative in MG; customer 12 of
// price table 3 in SP (5 % state discount, ST and IPI, a negotiated price of 1 for F-1, which the
// promotions never use); customer 13 in SP pays neither ST nor IPI.
void InsertCatalogue(store::Database& db);

} // namespace promotionstest
