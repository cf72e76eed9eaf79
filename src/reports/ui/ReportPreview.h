#pragma once

#include <QString>

class QPrinter;
class QWidget;

// Preview and printing of a laid-out report (see reports/ReportBuilder.h). Typical use:
//
//   reports::ReportDocument document = BuildMyReport(rows);
//   reports::PreviewReport(document, this);   // modal; the user prints or saves a PDF from it

namespace reports {

class ReportDocument;

// Shows the pages in a modal print preview (zoom, page navigation, printing).
void PreviewReport(const ReportDocument& document, QWidget* parent = nullptr);

// Paints every page of the document on a printer set up for it (A4, its orientation, full page).
void PrintReport(const ReportDocument& document, QPrinter& printer);

// Sets page size, orientation and full-page mode of a printer for the document.
void SetUpPrinter(const ReportDocument& document, QPrinter& printer);

} // namespace reports
