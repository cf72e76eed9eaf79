/*
 * Builds the read-only product grids and paints their cells through a custom delegate that picks a
 * background, a text color and a weight for each cell from the model's roles and an optional rule
 * on the code. MakeProductGrid installs that delegate and refits the columns after every model
 * reset. SetProductCodeHighlight later swaps the rule held by the delegate and repaints the grid.
 */
#include "catalogue/ui/ProductGrid.h"

#include "catalogue/ProductResultModel.h"
#include "common/ui/SearchLayout.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

using catalogue::ProductGridColumns;
using catalogue::ProductResultModel;

namespace {

const QColor kAlternateRow(250, 248, 245);
const QColor kPromotionGreen(0, 128, 0);

class ProductGridDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Optional rule on the text of the code cell. When empty, no code highlight is drawn. It is
    // set only through SetProductCodeHighlight.
    std::function<bool(const QString& codigo)> highlightCode;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        const bool selected = o.state & QStyle::State_Selected;
        // The field name is looked up by column position, so the model's columns must follow the
        // order of ProductGridColumns.
        const QString field = ProductGridColumns()[index.column()].field;
        // Odd rows take the alternate color and even rows white.
        QColor background = index.row() % 2 ? kAlternateRow : QColor(Qt::white);
        QColor text = Qt::black;
        bool bold = false;
        // The three marks are tried in this order and only the first that applies is used: a stock
        // alert, then a promotion price, then the code rule on column 0.
        if (field == QLatin1String("InfEstoque") && index.data(ProductResultModel::AlertRole).toBool()) {
            background = Qt::red;
            text = Qt::white;
            bold = true;
        } else if (field == QLatin1String("LiquidoST") &&
                   index.data(ProductResultModel::PromotionRole).toBool()) {
            background = kPromotionGreen;
            text = Qt::white;
            bold = true;
        } else if (index.column() == 0 && highlightCode &&
                   highlightCode(index.data(Qt::DisplayRole).toString())) {
            background = kPromotionGreen;
            text = Qt::white;
            bold = true;
        }
        // A marked cell keeps its own colors when selected; only plain cells take the palette's
        // selection colors.
        if (selected && !bold) {
            background = o.palette.highlight().color();
            text = o.palette.highlightedText().color();
        }
        painter->fillRect(o.rect, background);
        if (field == QLatin1String("NEGOCIADO")) {
            if (index.data(ProductResultModel::NegotiatedRole).toBool()) {
                painter->save();
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setBrush(selected ? QColor(255, 215, 0) : QColor(30, 110, 200));
                painter->setPen(Qt::NoPen);
                // The dot is 8 pixels smaller than the cell's shorter side, so a 20-pixel row
                // gives a 12-pixel circle. This column never draws text.
                const int d = qMin(o.rect.height(), o.rect.width()) - 8;
                painter->drawEllipse(QRect(o.rect.center() - QPoint(d / 2, d / 2), QSize(d, d)));
                painter->restore();
            }
            return;
        }
        painter->save();
        QFont font = o.font;
        font.setBold(bold);
        painter->setFont(font);
        painter->setPen(text);
        painter->drawText(o.rect.adjusted(4, 0, -4, 0), int(o.displayAlignment), o.text);
        painter->restore();
    }
};

} // namespace

QTableView* MakeProductGrid(const QString& name, ProductResultModel* model, QWidget* parent)
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    // The delegate is parented to the grid, so it lives exactly as long as the grid.
    grid->setItemDelegate(new ProductGridDelegate(grid));
    SetUpResultGrid(grid, {.singleSelection = true, .tabLeavesGrid = true});
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setWordWrap(false);
    // A column whose title or values do not fit its width (a long description or supplier) is
    // widened and the grid scrolls sideways; the rows shown and the next hundred are measured.
    grid->horizontalHeader()->setResizeContentsPrecision(100);
    grid->verticalHeader()->setResizeContentsPrecision(100);
    const auto fit = [grid] { FitColumnsToContents(grid, ProductResultModel::columnWidths()); };
    fit();
    // The columns are fitted once now and again after each reset, because a reset brings new
    // titles and values to measure.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, fit);
    return grid;
}

void SetProductCodeHighlight(QTableView* grid, std::function<bool(const QString& codigo)> rule)
{
    // A grid whose delegate is not this file's delegate ignores the rule. The viewport is
    // repainted either way, so a new rule shows at once.
    if (auto* delegate = dynamic_cast<ProductGridDelegate*>(grid->itemDelegate()))
        delegate->highlightCode = std::move(rule);
    grid->viewport()->update();
}
