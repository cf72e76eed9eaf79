#pragma once

#include "reports/ReportBuilder.h"

#include <QDateTime>
#include <QString>

struct AppContext;

namespace reports {

// The distributor's lines printed on every report.
struct ReportCompany
{
    QString addressLine; // CompanyAddressLine
    QString contactLine; // CompanyContactLine

    static ReportCompany FromApp(const AppContext& app);
};

struct FrameOptions
{
    QString title;
    ReportCompany company;
    // The company's lines also under the title (customer and title reports), not only at the foot.
    bool companyInHeader = false;
    QDateTime printedAt = QDateTime::currentDateTime();
};

// "dd/mm/yyyy hh:mm:ss", as reports print the moment they were made.
QString ReportDateTimeText(const QDateTime& moment);

// The common frame of the program's lists: logo, title, a rule, "Data/Hora:" and "Página:" at the
// top of every page; the company's address and contact lines at the foot.
void AddStandardFrame(ReportBuilder& builder, const FrameOptions& options);

// Text styles shared by the reports.
TextStyle LabelStyle(double size = 8); // bold captions
TextStyle ValueStyle(double size = 8); // plain values

} // namespace reports
