#pragma once

#include "server/DataSetContainer.h"
#include "store/Database.h"

// The rows of a local query as a dataset to send to the server: the columns in query order,
// typed after their declared SQL types (INTEGER as Int32, REAL/FLOAT/DOUBLE as Double, the rest
// as text with its declared width; a computed column after its value in the first row), NULLs kept.
DataSet LocalDataSet(store::Database& db, const QString& name, const QString& sql,
                     const store::Params& params = {});
