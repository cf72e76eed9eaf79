#pragma once

#include "catalogue/CustomerSearch.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"

#include <vector>

// "Relatório de Cliente Resumido": the customers of a search, in the order given.
reports::ReportDocument CustomerListReport(const std::vector<CustomerListRow>& rows,
                                           const reports::FrameOptions& frame);

// "Gráfico de cliente": one bar per month, titled with the customer of the first row.
reports::ReportDocument CustomerChartReport(const std::vector<MonthSales>& sales,
                                            const reports::FrameOptions& frame);
