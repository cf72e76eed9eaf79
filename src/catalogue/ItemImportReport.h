#pragma once

#include "catalogue/ItemImport.h"
#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"

namespace catalogue {

// "Lista de Erros da Importação": the file's path under the title and one row per refused line
// with its line number and reason.
reports::ReportDocument ImportErrorsReport(const QList<RejectedLine>& rejected, const QString& path,
                                           const reports::ReportCompany& company,
                                           const QDateTime& printedAt = QDateTime::currentDateTime());

} // namespace catalogue
