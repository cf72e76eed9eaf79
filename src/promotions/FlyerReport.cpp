/*
 * Builds the promotion flyer. LoadFlyerItems prices the promotion's items for the default
 * customer, without ST or IPI, and keeps the ones in stock as cells. FlyerReport lays those cells
 * out in bands of kFlyerColumns under a page header that paints the background over the whole
 * page, with a page-number footer. PaintCell draws one cell, with every position taken relative to
 * the cell's left edge and the band's top.
 */
#include "promotions/FlyerReport.h"

#include "promotions/PromotionItems.h"
#include "reports/ReportBuilder.h"

namespace promotions {

namespace {

// One product's cell: frame, code, picture, description, maker and supplier, the price badge.
void PaintCell(reports::Band& band, const QRectF& cell, const FlyerItem& item, bool showPrices)
{
    const double x = cell.left();
    const double w = cell.width();
    const double h = cell.height();
    // The frame is inset 6 points on every side, and the text rows sit 12 points inside the cell.
    band.box(QRectF(x + 6, 4, w - 12, h - 8), Qt::white, QColor(0x60, 0x60, 0x60), 0.8);
    band.text(QRectF(x + 12, 8, w - 24, 13), item.code, reports::TextStyle().withSize(10).withBold());
    band.picture(QRectF(x + 12, 24, 72, 62), item.picture);
    band.wrappedText(QRectF(x + 90, 28, w - 102, 52), item.description,
                     reports::TextStyle().withSize(6.5).withAlign(Qt::AlignLeft | Qt::AlignVCenter));
    band.text(QRectF(x + 12, 90, w - 24, 10), item.maker, reports::TextStyle().withSize(7).withBold());
    band.text(QRectF(x + 12, 100, w - 24, 10), item.supplier, reports::TextStyle().withSize(7).withBold());
    if (showPrices) {
        // The badge is anchored bottom-right: with its 86 by 24 size it ends 12 points in from the
        // cell's right edge and 10 points above its bottom.
        const QRectF badge(x + w - 98, h - 34, 86, 24);
        band.box(badge, Qt::black, Qt::black);
        band.text(
            badge, item.price,
            reports::TextStyle().withSize(12).withBold().withColor(Qt::white).withAlign(Qt::AlignCenter));
    }
}

} // namespace

std::vector<FlyerItem> LoadFlyerItems(store::Database& db, qint64 promotionId, const QString& imagesDir)
{
    return FlyerItemsOf(LoadAssemblyItems(db, promotionId, DefaultPricingCustomer(db), TaxChoices{}),
                        imagesDir);
}

reports::ReportDocument FlyerReport(const std::vector<FlyerItem>& items, const QString& background,
                                    bool showPrices, const QString& title)
{
    reports::PageSetup setup(QPageLayout::Portrait, title);
    // Zero margins let the background picture reach the edges of the paper.
    setup.margins = QMarginsF(0, 0, 0, 0);
    reports::ReportBuilder builder(setup);
    // The page size comes from a default-constructed ReportDocument, not from setup.
    const QSizeF page = reports::ReportDocument().pageSize();
    // The background covers the page under everything else; its own art fills the header.
    builder.setPageHeader(kFlyerHeaderHeight, [background, page](reports::Band& band) {
        band.picture(QRectF(QPointF(0, 0), page), background);
    });
    builder.setPageFooter(22, [](reports::Band& band) {
        band.text(QRectF(0, 4, band.width() - 24, 14),
                  reports::PageOfPagesText(QString(), QStringLiteral(" / ")),
                  reports::TextStyle().withSize(9).withBold().withAlign(Qt::AlignRight | Qt::AlignVCenter));
    });
    // Three cells a row, left to right.
    const double cellWidth = (page.width() - 2 * kFlyerSideMargin) / kFlyerColumns;
    // For example, seven items give bands of 3, 3 and 1; the last band paints one cell and leaves
    // the rest blank.
    for (size_t first = 0; first < items.size(); first += kFlyerColumns) {
        std::vector<FlyerItem> row(items.begin() + qsizetype(first),
                                   items.begin() + qsizetype(std::min(items.size(), first + kFlyerColumns)));
        // Each band's painter captures its own copy of its row of items.
        builder.addBand(kFlyerCellHeight, [row, showPrices, cellWidth](reports::Band& band) {
            for (size_t c = 0; c < row.size(); ++c)
                PaintCell(band, QRectF(kFlyerSideMargin + double(c) * cellWidth, 0, cellWidth, band.height()),
                          row[c], showPrices);
        });
    }
    return builder.finish();
}

} // namespace promotions
