#pragma once

struct AppContext;
namespace store {
class Database;
}

// Company settings of the context from the first TB_EMPRESA row. A missing row, and a NULL
// column of a present row, take the defaults of AppContext; without a row the two address
// lines stay as they were.
void LoadCompanyContext(store::Database& db, AppContext& context);

// The access limit alone (LIMITEACESSOS of the first row; 15 without a row or when NULL).
int ReadAccessLimit(store::Database& db);
