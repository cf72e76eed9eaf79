/*
 * Builds the frame shared by the program's lists on a ReportBuilder. The page-header painter draws
 * the logo, the title, the company lines when requested, the date-and-time and page captions at
 * the right, and a rule. The footer painter draws a thin rule over the company's two lines,
 * centred. Both painters capture copies of what they need, so they can run for every page after
 * this function returns.
 */
#include "StandardFrame.h"

#include "common/AppContext.h"

namespace reports {

ReportCompany ReportCompany::FromApp(const AppContext& app)
{
    // Brace initialisation follows the field order, so the address line comes first and the
    // contact line second.
    return {app.CompanyAddressLine, app.CompanyContactLine};
}

QString ReportDateTimeText(const QDateTime& moment)
{
    // hh is the 24-hour clock; for example, "05/03/2024 14:07:09".
    return moment.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

TextStyle LabelStyle(double size)
{
    return TextStyle{}.withSize(size).withBold();
}

TextStyle ValueStyle(double size)
{
    return TextStyle{}.withSize(size);
}

void AddStandardFrame(ReportBuilder& builder, const FrameOptions& options)
{
    // The company variant needs two more 11-point lines under the 22-point title, at y = 22 and y
    // = 33.
    const double headerHeight = options.companyInHeader ? 66 : 50;
    builder.setPageHeader(headerHeight, [options](Band& band) {
        const double w = band.width();
        // The logo takes 96×36 points at the top left. The title starts 12 points to its right and
        // stops 150 points short of the right edge, which is the width of the date and page block.
        band.logo(QRectF(0, 0, 96, 36));
        const TextStyle title = LabelStyle(13);
        band.text(QRectF(108, 0, w - 108 - 150, 22), options.title, title);
        if (options.companyInHeader) {
            band.text(QRectF(108, 22, w - 108 - 150, 11), options.company.addressLine, ValueStyle(7));
            band.text(QRectF(108, 33, w - 108 - 150, 11), options.company.contactLine, ValueStyle(7));
        }
        const TextStyle right = ValueStyle(8).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        const TextStyle rightLabel = LabelStyle(8).withAlign(Qt::AlignRight | Qt::AlignVCenter);
        // In the right-hand block, labels sit in the 58 points starting at w − 150, and values sit
        // in the last 90 points. The two rows are at y = 2 and y = 16.
        band.text(QRectF(w - 150, 2, 58, 12), QStringLiteral("Data/Hora:"), rightLabel);
        band.text(QRectF(w - 90, 2, 90, 12), ReportDateTimeText(options.printedAt), right);
        band.text(QRectF(w - 150, 16, 58, 12), QStringLiteral("Página:"), rightLabel);
        band.text(QRectF(w - 90, 16, 90, 12), PageNumberText(), right);
        // The rule sits 8 points above the band's bottom: at 58 with the company lines, at 42
        // without.
        const double rule = band.height() - 8;
        band.line(QPointF(0, rule), QPointF(w, rule), Qt::black, 1);
    });
    builder.setPageFooter(26, [company = options.company](Band& band) {
        // The footer is 26 points tall: a rule at 3, then two 10-point lines at 5 and 15, ending
        // at 25.
        band.line(QPointF(0, 3), QPointF(band.width(), 3), Qt::black, 0.6);
        const TextStyle centred = ValueStyle(7).withAlign(Qt::AlignCenter);
        band.text(QRectF(0, 5, band.width(), 10), company.addressLine, centred);
        band.text(QRectF(0, 15, band.width(), 10), company.contactLine, centred);
    });
}

} // namespace reports
