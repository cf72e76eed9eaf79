#pragma once

struct AppContext;
namespace store {
class Database;
}

// Company settings of the context from the first TB_EMPRESA row, read by the settings module
// (store/Settings.h): without a row the defaults, and the two address lines stay as they were.
void LoadCompanyContext(store::Database& db, AppContext& context);

// The access limit alone (LIMITEACESSOS of the first row; 15 without a row or a number).
int ReadAccessLimit(store::Database& db);
