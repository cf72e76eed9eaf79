/*
 * Turns the single dataset of an invoiced-products answer into InvoicedRow values, one per dataset
 * row, reading each field by column name.
 */
#include "queries/InvoicedProducts.h"

#include "server/DataSetContainer.h"

std::vector<InvoicedRow> ReadInvoicedAnswer(const DataSetContainer& answer)
{
    const DataSet& set = RequireSingle(answer);
    std::vector<InvoicedRow> rows;
    rows.reserve(size_t(set.rowCount()));
    // The fields are listed in InvoicedRow's member order because the braced initialisation binds
    // them by position.
    for (qsizetype i = 0; i < set.rowCount(); ++i)
        rows.push_back({set.field(i, "PD_FATURAM").asDateTime(), set.field(i, "PD_NUMPED").asDouble(),
                        set.field(i, "PD_NUMNF").asDouble(), set.field(i, "IT_CODPRO").asString(),
                        set.field(i, "IT_QTDENV").asDouble(), set.field(i, "IT_QTDNF").asDouble(),
                        set.field(i, "IT_QTDOS").asDouble()});
    return rows;
}
