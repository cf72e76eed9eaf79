#include "promotions/FlyerReport.h"

#include "reports/ReportBuilder.h"
#include "store/ProductFields.h"
#include "store/ProductQueries.h"

#include <QDir>
#include <QFileInfo>

namespace promotions {

namespace {

QString ProductPicture(const QString& imagesDir, const QString& image)
{
    if (!image.trimmed().isEmpty()) {
        const QString own = QDir(imagesDir).filePath(image.trimmed());
        if (QFileInfo(own).isFile())
            return own;
    }
    const QString generic = QDir(imagesDir).filePath(QStringLiteral("fundo_produto.jpg"));
    return QFileInfo(generic).isFile() ? generic : QString();
}

double Number(const QVariant& value)
{
    return value.isValid() ? value.toDouble() : 0;
}

// One product's cell: frame, code, picture, description, maker and supplier, the price badge.
void PaintCell(reports::Band& band, const QRectF& cell, const FlyerItem& item, bool showPrices)
{
    const double x = cell.left();
    const double w = cell.width();
    const double h = cell.height();
    band.box(QRectF(x + 6, 4, w - 12, h - 8), Qt::white, QColor(0x60, 0x60, 0x60), 0.8);
    band.text(QRectF(x + 12, 8, w - 24, 13), item.code, reports::TextStyle().withSize(10).withBold());
    band.picture(QRectF(x + 12, 24, 72, 62), item.picture);
    band.wrappedText(QRectF(x + 90, 28, w - 102, 52), item.description,
                     reports::TextStyle().withSize(6.5).withAlign(Qt::AlignLeft | Qt::AlignVCenter));
    band.text(QRectF(x + 12, 90, w - 24, 10), item.maker, reports::TextStyle().withSize(7).withBold());
    band.text(QRectF(x + 12, 100, w - 24, 10), item.supplier, reports::TextStyle().withSize(7).withBold());
    if (showPrices) {
        const QRectF badge(x + w - 98, h - 34, 86, 24);
        band.box(badge, Qt::black, Qt::black);
        band.text(
            badge, item.price,
            reports::TextStyle().withSize(12).withBold().withColor(Qt::white).withAlign(Qt::AlignCenter));
    }
}

} // namespace

std::vector<FlyerItem> LoadFlyerItems(store::Database& db, qint64 promotionId, const PricingSettings& pricing,
                                      const QString& imagesDir)
{
    const store::ProductFieldSettings fieldSettings = store::ReadProductFieldSettings(db);
    const store::PromotionItemRows rows = store::LoadPromotionItems(db, {}, promotionId, fieldSettings);
    std::vector<FlyerItem> items;
    for (int r = 0; r < rows.size(); ++r) {
        if (Number(rows.value(r, QStringLiteral("ESTOQUE"))) <= 0)
            continue; // the flyer shows products in stock only
        ItemPriceFields fields;
        fields.PRECO = Number(rows.value(r, QStringLiteral("PRECO")));
        fields.PROMOCAO = Number(rows.value(r, QStringLiteral("PROMOCAO")));
        for (int d = 0; d < 7; ++d)
            fields.DESCONTO[size_t(d)] =
                Number(rows.value(r, QStringLiteral("DESCONTO%1").arg(d + 1, 2, 10, QChar(u'0'))));
        fields.ADICIONAL_ESTADO = rows.value(r, QStringLiteral("ADICIONAL_ESTADO")).toString();
        fields.IPI = Number(rows.value(r, QStringLiteral("IPI")));
        const ItemPrice price = PricePromotionItem(fields, pricing, 0);
        items.push_back({rows.value(r, QStringLiteral("CODIGO_PRODUTO")).toString().trimmed(),
                         ProductPicture(imagesDir, rows.value(r, QStringLiteral("IMAGEM")).toString()),
                         rows.value(r, QStringLiteral("DESCRICAO_PRO")).toString().trimmed(),
                         rows.value(r, QStringLiteral("MONTADORA")).toString().trimmed(),
                         rows.value(r, QStringLiteral("FORNECEDOR")).toString().trimmed(),
                         price.LiquidoTela});
    }
    return items;
}

reports::ReportDocument FlyerReport(const std::vector<FlyerItem>& items, const QString& background,
                                    bool showPrices, const QString& title)
{
    reports::PageSetup setup(QPageLayout::Portrait, title);
    setup.margins = QMarginsF(0, 0, 0, 0);
    reports::ReportBuilder builder(setup);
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
    for (size_t first = 0; first < items.size(); first += kFlyerColumns) {
        std::vector<FlyerItem> row(items.begin() + qsizetype(first),
                                   items.begin() + qsizetype(std::min(items.size(), first + kFlyerColumns)));
        builder.addBand(kFlyerCellHeight, [row, showPrices, cellWidth](reports::Band& band) {
            for (size_t c = 0; c < row.size(); ++c)
                PaintCell(band, QRectF(kFlyerSideMargin + double(c) * cellWidth, 0, cellWidth, band.height()),
                          row[c], showPrices);
        });
    }
    return builder.finish();
}

} // namespace promotions
