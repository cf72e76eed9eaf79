/*
 * Thin bridges from the settings module's company row to the context and to the access limit.
 */
#include "store/CompanyContext.h"

#include "store/Settings.h"

void LoadCompanyContext(store::Database& db, AppContext& context)
{
    store::ApplyCompanySettings(store::ReadCompanySettings(db), context);
}

int ReadAccessLimit(store::Database& db)
{
    return store::ReadCompanySettings(db).value_or(store::CompanySettings()).AccessLimit;
}
