#pragma once

#include <QRectF>
#include <QSizeF>
#include <QTransform>

class QPainter;

namespace reports {

class ReportDocument;

// Where a report's design page (A4 in its orientation, laid out once) lands on a printer's page.
// The page is painted into the printable area: scaled down to fit when paper or margins are
// smaller, never up, proportions kept, centred; turned a quarter when the printer's page came out
// in the other orientation than the design, so nothing is cut either way.
struct PagePlacement
{
    QTransform transform; // design device units (dotsPerPoint per point) -> printer device units
    double scale = 1;
    bool turned = false;
    QRectF target; // where the design page lies, printer device units

    // Places a design page of `design` points into `printable` (device units, dotsPerPoint per point).
    static PagePlacement Fit(const QSizeF& design, const QRectF& printable, double dotsPerPoint);
};

// Paints one page of the document with the placement (see PaintPage).
void PaintPlacedPage(const ReportDocument& document, int page, QPainter& painter, double dotsPerPoint,
                     const PagePlacement& placement);

} // namespace reports
