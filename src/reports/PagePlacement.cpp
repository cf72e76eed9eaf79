#include "PagePlacement.h"

#include "ReportDocument.h"

#include <QPainter>
#include <algorithm>

namespace reports {

PagePlacement PagePlacement::Fit(const QSizeF& design, const QRectF& printable, double k)
{
    PagePlacement placement;
    const bool designLandscape = design.width() > design.height();
    const bool areaLandscape = printable.width() > printable.height();
    placement.turned = designLandscape != areaLandscape && printable.width() != printable.height();
    // The design as it stands on the printer's page, in device units.
    const QSizeF upright = (placement.turned ? design.transposed() : design) * k;
    // Printers give their printable area in whole device pixels: an overhang of less than one
    // pixel is rounding, not a smaller page, and keeps the design at its own size.
    const bool rounding =
        upright.width() - printable.width() < 1 && upright.height() - printable.height() < 1;
    placement.scale =
        rounding
            ? 1.0
            : std::min({1.0, printable.width() / upright.width(), printable.height() / upright.height()});
    const QSizeF placed = upright * placement.scale;
    placement.target =
        QRectF(printable.x() + (printable.width() - placed.width()) / 2,
               printable.y() + (printable.height() - placed.height()) / 2, placed.width(), placed.height());
    QTransform t;
    t.translate(placement.target.x(), placement.target.y());
    if (placement.turned) {
        // The design's top edge runs down the right side of the target.
        t.translate(placement.target.width(), 0);
        t.rotate(90);
    }
    t.scale(placement.scale, placement.scale);
    placement.transform = t;
    return placement;
}

void PaintPlacedPage(const ReportDocument& document, int page, QPainter& painter, double k,
                     const PagePlacement& placement)
{
    painter.save();
    painter.setTransform(placement.transform, true);
    PaintPage(document, page, painter, k);
    painter.restore();
}

} // namespace reports
