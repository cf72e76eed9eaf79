#pragma once

#include "reports/ReportDocument.h"
#include "reports/StandardFrame.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"

namespace reports {

// The open-titles query narrowed to overdue titles with a customer and a value; a representative
// (SUPERVISOR "F" or "N") sees only the titles of their own seller code, a supervisor every seller's.
store::QueryParts OverdueTitlesQuery(const QString& supervisor, double sellerCode);

// "Títulos em aberto": customer, document, issue and due dates, days overdue and value of every
// title, with the total value and the number of documents at the end.
ReportDocument TitulosEmAbertoReport(const store::OpenTitleRows& titles, const ReportCompany& company,
                                     const QDateTime& printedAt = QDateTime::currentDateTime());

} // namespace reports
