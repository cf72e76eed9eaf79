#pragma once

#include "store/Database.h"

#include <QStringList>

namespace datasync {

// After the customers were replaced, moves the orders of every customer whose code changed to
// its new code: the old code (CLIENTES_TEMP.CODIGO_ANT) is matched to the new customer by CNPJ,
// all in one statement in one transaction, so no order moves twice. An old code whose CNPJ
// matches several new customers is left alone. CLIENTES_TEMP is dropped after the commit.
// Returns the log lines of the codes left alone. Throws store::DbError (nothing changed).
QStringList RemapOrderCustomerCodes(store::Database& db);

} // namespace datasync
