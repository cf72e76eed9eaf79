/*
 * Lists the products of a similar group priced for the order and returns the code chosen. The
 * model's rows are only indexes into the SearchRows the window owns. SimilarModel hands each index
 * out under Qt::UserRole + 1, and both the stock delegate and Escolha read it back to reach the
 * full row. EscolheSimilar loads the group through SimilarGroup, opens the window only when there
 * is something to choose, centres it over the caller and returns the current code once it closes.
 */
#include "TfrmProdutosPedidoSimilar.h"

#include "TfrmCadastroPedidos.h"
#include "catalogue/ProductResultModel.h"
#include "common/Numbers.h"
#include "common/ui/Forms.h"
#include "common/ui/RowTableModel.h"

#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <numeric>

using namespace catalogue;

namespace {

// Position of "Estoque" in the model's column list; the delegate's alert test and the column width
// both depend on it staying in step with that list.
constexpr int kStockColumn = 5;

// The stock cell of a product without stock or not released: red, white bold centred text.
class StockDelegate : public QStyledItemDelegate
{
public:
    StockDelegate(const SearchRows& rows, QObject* parent) : QStyledItemDelegate(parent), m_rows(rows) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The index into m_rows comes from SimilarModel's extra role, not from the view row.
        const int row = index.data(Qt::UserRole + 1).toInt();
        // Alerts when stock is zero or below, or when LIBERADO is "N" after trimming; cells of any
        // other column are painted normally.
        const bool alert = index.column() == kStockColumn &&
                           (m_rows.value(row, "ESTOQUE").toDouble() <= 0 ||
                            m_rows.value(row, "LIBERADO").toString().trimmed() == QLatin1String("N"));
        if (!alert) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // save and restore keep the red fill, bold font and white pen from carrying over to the
        // next cell painted.
        painter->save();
        painter->fillRect(option.rect, Qt::red);
        QFont font = option.font;
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(Qt::white);
        painter->drawText(option.rect, Qt::AlignCenter, index.data().toString());
        painter->restore();
    }

private:
    // A reference: the rows must outlive the delegate. Here they are the window's m_rows, and the
    // delegate is a child of the window's grid.
    const SearchRows& m_rows;
};

// Shown rows are the indexes of m_rows; Qt::UserRole + 1 gives the index to the delegate.
class SimilarModel : public RowTableModel<int>
{
public:
    using RowTableModel<int>::RowTableModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::UserRole + 1 && index.isValid())
            return row(index.row());
        return RowTableModel<int>::data(index, role);
    }
};

} // namespace

TfrmProdutosPedidoSimilar::TfrmProdutosPedidoSimilar(SearchRows rows, const QString& codigo, QWidget* parent)
    : ProductChoiceDialog(QStringLiteral("S E L E C I O N E    U M    P R O D U T O    S I M I L A R"),
                          QStringLiteral("frmProdutosPedidoSimilar"), QStringLiteral("dbgSimilares"), parent),
      m_rows(std::move(rows))
{
    resize(960, 320);
    const SearchRows& r = m_rows;
    // Each column reads m_rows by reference when a cell is asked for; the names passed are string
    // literals, so the captured pointers stay valid.
    auto field = [&r](const char* name) {
        return [&r, name](const int& row) -> QVariant { return r.value(row, QString::fromLatin1(name)); };
    };
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    auto* model = new SimilarModel(
        {{.title = "Código", .name = "CODIGO", .field = field("CODIGO")},
         {.title = "Cód. Cliente", .name = "CODPRODCLIN", .field = field("CODPRODCLIN")},
         {.title = "Descrição", .name = "DESCRICAO_RESUMIDA", .field = field("DESCRICAO_RESUMIDA")},
         {.title = "Unidade", .name = "UNIDADE", .field = field("UNIDADE")},
         {.title = "Embalagem",
          .name = "EMBALAGEM",
          .field = field("EMBALAGEM"),
          .format = DecimalText(2),
          .alignment = right},
         {.title = "Estoque", .name = "InfEstoque", .field = field("InfEstoque")},
         {.title = "Com imposto",
          .name = "LiquidoST",
          .field = field("LiquidoST"),
          .format = DecimalText(4),
          .alignment = right},
         {.title = "Fornecedor", .name = "FORNECEDOR", .field = field("FORNECEDOR")}},
        this);
    // Model row i holds index i of m_rows; for example, three products give 0, 1 and 2.
    std::vector<int> indexes(size_t(m_rows.size()));
    std::iota(indexes.begin(), indexes.end(), 0);
    model->setRows(indexes);

    QTableView* dbgSimilares = grid();
    dbgSimilares->setModel(model);
    dbgSimilares->setItemDelegate(new StockDelegate(m_rows, dbgSimilares));
    dbgSimilares->setColumnWidth(0, 100);
    dbgSimilares->setColumnWidth(2, 260);
    dbgSimilares->setColumnWidth(3, 60);
    dbgSimilares->setColumnWidth(4, 85);
    dbgSimilares->setColumnWidth(kStockColumn, 110);
    // The last row whose trimmed code equals codigo becomes current; this comparison is
    // case-sensitive.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.value(i, "CODIGO").toString().trimmed() == codigo.trimmed())
            dbgSimilares->setCurrentIndex(model->index(i, 0));
    // Without a match the first row is taken, so Escolha returns a code whenever the group has
    // rows.
    if (!dbgSimilares->currentIndex().isValid() && m_rows.size() > 0)
        dbgSimilares->setCurrentIndex(model->index(0, 0));
}

TfrmProdutosPedidoSimilar::~TfrmProdutosPedidoSimilar() = default;

QString TfrmProdutosPedidoSimilar::Escolha() const
{
    const QModelIndex current = grid()->currentIndex();
    return current.isValid()
               ? m_rows.value(current.data(Qt::UserRole + 1).toInt(), "CODIGO").toString().trimmed()
               : QString();
}

// Starts from the general search pricing, then adjusts both request and pricing for the offer's
// customer, terms and maximum discounts before loading the group with them.
SearchRows SimilarGroup(store::Database& db, const SimilarProductsOffer& offer)
{
    SearchRequest request;
    SearchPricing pricing = ReadSearchPricing(db);
    OrderSearchPricing(db, offer.customer, offer.pricing, offer.maximumDiscounts, request, pricing);
    return LoadSimilarGroup(db, offer.similarGroup, request, pricing);
}

QString EscolheSimilar(store::Database& db, QWidget* window, const SimilarProductsOffer& offer)
{
    // A blank group name means the product belongs to no group, so nothing is loaded.
    if (offer.similarGroup.trimmed().isEmpty())
        return {};
    SearchRows rows = SimilarGroup(db, offer);
    // Fewer than two rows leave no other product to choose, so the window is not opened.
    if (rows.size() < 2)
        return {};
    TfrmProdutosPedidoSimilar picker(std::move(rows), offer.productCode, window);
    // Centred on the caller's rectangle in global coordinates; without a window Qt places the
    // picker itself.
    if (window)
        CentreWindowOver(&picker, QRect(window->mapToGlobal(QPoint(0, 0)), window->size()));
    picker.exec();
    return picker.Escolha();
}
