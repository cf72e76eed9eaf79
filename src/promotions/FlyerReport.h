#pragma once

// The flyer ("folder") of a promotion: an A4 page on the promotion's background picture with the
// products in stock in three columns of cells (code, picture, description, maker and supplier,
// and the price in a black badge when prices are printed), "N / M" at the foot.

#include "reports/ReportDocument.h"
#include "store/Database.h"

#include <QString>
#include <vector>

namespace promotions {

// One cell of the flyer.
struct FlyerItem
{
    QString code;        // CODIGO_PRODUTO
    QString picture;     // the product's picture file, or fundo_produto.jpg; empty: none
    QString description; // DESCRICAO_PRO
    QString maker;       // MONTADORA
    QString supplier;    // FORNECEDOR
    QString price;       // LiquidoTela
};

// The promotion's released products in stock, in code order, priced as the promotion window
// prices them before a customer is chosen ("Sem ST", "Sem IPI"). Pictures are looked for in
// imagesDir (the product's IMAGEM, else fundo_produto.jpg).
std::vector<FlyerItem> LoadFlyerItems(store::Database& db, qint64 promotionId, const QString& imagesDir);

// Cell geometry of the design, in points.
inline constexpr double kFlyerHeaderHeight = 33 / 25.4 * 72; // left to the background's own art
inline constexpr double kFlyerCellHeight = 47 / 25.4 * 72;
inline constexpr size_t kFlyerColumns = 3;
inline constexpr double kFlyerSideMargin = 10; // three cells of about 70 mm across the page

reports::ReportDocument FlyerReport(const std::vector<FlyerItem>& items, const QString& background,
                                    bool showPrices, const QString& title);

} // namespace promotions
