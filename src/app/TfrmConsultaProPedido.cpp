/*
 * Wraps a product search for one order. It locks the search to the order customer's pricing, shows
 * the order's lines and totals in a panel beside the results, and adds products either one at a
 * time through the typed-price window or in bulk from the selection. After every change to the
 * order, linesChanged reloads the lines from the order window, rebuilds the set of codes that
 * highlights results already in the order, and repaints the result grids. Moving in the results
 * selects the matching order line, and the event filter handles Delete and Escape on the lines
 * grid.
 */
#include "app/TfrmConsultaProPedido.h"

#include "app/ProductWindows.h"
#include "catalogue/ItemImport.h"
#include "common/AppContext.h"
#include "common/LocalWait.h"
#include "common/ui/Forms.h"
#include "common/ui/MessageBox.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"
#include "orders/OrderTotals.h"
#include "orders/ui/TfrmCadastroPedidos.h"
#include "orders/ui/TfrmPrecoDigitado.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

using namespace catalogue;
using orders::OrderLineRow;

namespace {

const QColor kAlternateRow(250, 248, 245);
const QColor kPromotionColour(255, 140, 0);

} // namespace

// m_result and dbgProdutos are read from m_search, which works only because m_search is declared
// before them in the header: members initialise in declaration order.
TfrmConsultaProPedido::TfrmConsultaProPedido(store::Database& db, TfrmCadastroPedidos& order, QWidget* parent)
    : QWidget(parent), m_db(db), m_order(order), m_origem(order.objectName()),
      m_search(new TfrmConsultaProdutos(db, nullptr, this)), m_result(m_search->Resultado()),
      dbgProdutos(m_search->ResultGrid())
{
    setObjectName("frmConsultaProPedido");
    SetOrderPriceWindows(db, *m_search);
    setWindowTitle(QStringLiteral("Consulta de Produtos - Pedido"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_search);

    btAdicionarSelecionados = new QPushButton(QStringLiteral("Adicionar &Selecionados"), this);
    btAdicionarSelecionados->setObjectName("btAdicionarSelecionados");
    btAdicionarSelecionados->setAutoDefault(false);
    btAdicionarSelecionados->setToolTip(
        QStringLiteral("Adiciona ao pedido os produtos marcados, cada um com a sua embalagem"));
    connect(btAdicionarSelecionados, &QPushButton::clicked, this, [this] { AdicionaSelecionados(); });
    m_search->UseForOrder(QStringLiteral("&Voltar"), btAdicionarSelecionados, buildLinesPanel(), 2,
                          objectName());
    // Activating a result row, for example with Enter, opens the typed-price window for that row.
    m_search->onResultadoAtivado = [this](int row) { AbrePrecoDigitado(row); };
    m_search->onFechar = [this] { close(); };
    // A result code is highlighted when inOrder finds it in m_codes, so the highlight follows
    // linesChanged.
    m_search->SetCodeHighlight([this](const QString& codigo) { return inOrder(codigo); });
    // Every move in the results makes the order line of that product current, if the order has
    // one.
    connect(dbgProdutos->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { locateLine(); });
    // The search is locked to the order's customer and price table before linesChanged fills the
    // lines panel.
    useOrderProfile();
    linesChanged();
}

QWidget* TfrmConsultaProPedido::buildLinesPanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName("pnItensPedido");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* title = new QLabel(QStringLiteral("ITENS DIGITADOS NO PEDIDO"), panel);
    title->setStyleSheet("font-weight: bold; color: rgb(0,0,128);");
    layout->addWidget(title);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // Each column pairs a grid title and a field name with a getter over OrderLineRow. Numbers get
    // a decimal format and right alignment.
    m_lines = new RowTableModel<OrderLineRow>(
        {{.title = "Código",
          .name = "CODIGOPRODUTO",
          .field = [](const OrderLineRow& r) -> QVariant { return r.productCode; }},
         {.title = "Quant.",
          .name = "QUANTIDADE",
          .field = [](const OrderLineRow& r) -> QVariant { return r.quantity; },
          .format = DecimalText(2),
          .alignment = right},
         {.title = "Vlr. Unit.",
          .name = "VALORLIQUIDO",
          .field = [](const OrderLineRow& r) -> QVariant { return r.unitNet; },
          .format = DecimalText(4),
          .alignment = right},
         {.title = "Promoção",
          .name = "CampoPromocao",
          .field = [](const OrderLineRow& r) -> QVariant {
              // Only promotional lines show text in this column. The colour getter below marks the
              // same lines.
              return r.inPromotion ? QStringLiteral("PROMO") : QString();
          },
          .colour = [](const OrderLineRow& r) { return r.inPromotion ? kPromotionColour : QColor(); }},
         {.title = "Vlr. Total",
          .name = "ValorTotal",
          .field = [](const OrderLineRow& r) -> QVariant { return r.total(); },
          .format = DecimalText(2),
          .alignment = right},
         {.title = "Descrição",
          .name = "DESCRICAO",
          .field = [](const OrderLineRow& r) -> QVariant { return r.description; }},
         {.title = "Peso Unit.",
          .name = "PESO",
          .field = [](const OrderLineRow& r) -> QVariant { return r.weight; },
          .format = DecimalText(3),
          .alignment = right}},
        this);
    dbgItens = new QTableView(panel);
    dbgItens->setObjectName("dbgItens");
    dbgItens->setModel(m_lines);
    SetUpResultGrid(dbgItens, {.rowHeight = 20, .singleSelection = true, .alternatingRows = true});
    dbgItens->setStyleSheet(QStringLiteral("alternate-background-color: rgb(%1,%2,%3);")
                                .arg(kAlternateRow.red())
                                .arg(kAlternateRow.green())
                                .arg(kAlternateRow.blue()));
    // Column 5 is "Descrição", the sixth entry in the column list above.
    dbgItens->setColumnWidth(5, 300);
    // The lines take the search's keys (Page Down searches, Enter moves on) after their own.
    dbgItens->installEventFilter(m_search);
    // Qt runs the filter installed last first, so this filter sees Delete and Escape before the
    // search does, and it consumes them.
    dbgItens->installEventFilter(this);
    layout->addWidget(dbgItens, 1);
    auto* totals = new QHBoxLayout;
    lbItens = new QLabel(panel);
    lbItens->setObjectName("lbItens");
    lbPeso = new QLabel(panel);
    lbPeso->setObjectName("lbPeso");
    lbTotal = new QLabel(panel);
    lbTotal->setObjectName("lbTotal");
    lbTotalImposto = new QLabel(panel);
    lbTotalImposto->setObjectName("lbTotalImposto");
    // Only the two totals are bold and right-aligned. Below they also take the spare width, with
    // stretch 1 each.
    for (QLabel* label : {lbTotal, lbTotalImposto}) {
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAlignment(right);
    }
    lbItens->setMinimumWidth(170);
    lbPeso->setMinimumWidth(170);
    totals->addWidget(lbItens);
    totals->addWidget(lbPeso);
    totals->addWidget(lbTotal, 1);
    totals->addWidget(lbTotalImposto, 1);
    layout->addLayout(totals);
    return panel;
}

void TfrmConsultaProPedido::Abre(store::Database& db, TfrmCadastroPedidos& order,
                                 TfrmConsultaProdutos::DatePicker datePicker)
{
    // The window is created as a child of the order window, then turned into a top-level
    // application-modal window. Because of WA_DeleteOnClose it is deleted when it closes, which is
    // what WaitUntilDestroyed waits for.
    auto* picker = new TfrmConsultaProPedido(db, order, &order);
    picker->m_search->SetDatePicker(std::move(datePicker));
    picker->setWindowFlag(Qt::Window);
    picker->setWindowModality(Qt::ApplicationModal);
    // The window takes the order window's size and position, so it covers it exactly.
    picker->resize(order.window()->size());
    PlaceWindow(picker, order.window()->pos());
    picker->show();
    WaitUntilDestroyed(picker);
}

void TfrmConsultaProPedido::useOrderProfile()
{
    const orders::CustomerProfile profile = m_order.PerfilCliente();
    SearchRequest request;
    SearchPricing pricing = m_search->Pricing();
    // OrderSearchPricing fills both request and pricing from the customer profile, the order's
    // price context and its active maximum discount. Only the table number of request is used
    // afterwards.
    OrderSearchPricing(m_db, profile, m_order.ContextoPreco(), m_order.DescontoMaximoAtivo(), request,
                       pricing);
    m_search->LockCustomer(profile, request.numeroTabela, pricing);
}

bool TfrmConsultaProPedido::btPesquisarClick()
{
    return m_search->btPesquisarClick();
}

bool TfrmConsultaProPedido::inOrder(const QString& codigo) const
{
    // m_codes holds trimmed codes, so trimming here lets padded codes from the result match.
    return m_codes.contains(codigo.trimmed());
}

void TfrmConsultaProPedido::linesChanged()
{
    // The current line's product code is kept before the rows are replaced, so the same product
    // stays current after the reload. If that product has left the order, no row is made current.
    // If it appears in several lines, the last match wins.
    const QString current = dbgItens->currentIndex().isValid()
                                ? m_lines->row(dbgItens->currentIndex().row()).productCode
                                : QString();
    m_lines->setRows(m_order.Linhas());
    m_codes.clear();
    for (const OrderLineRow& line : m_lines->rows())
        m_codes.insert(line.productCode.trimmed());
    for (int i = 0; i < m_lines->rowCount(); ++i)
        if (m_lines->row(i).productCode == current)
            dbgItens->setCurrentIndex(m_lines->index(i, 0));
    // Totals are read from the database only for a saved order (number above zero) that has lines.
    // Otherwise only the captions show, and the item and weight labels are cleared.
    if (m_order.NumeroPedido() > 0 && m_lines->rowCount() > 0) {
        const orders::TotalsLabels labels =
            orders::FormatTotalsLabels(orders::ReadOrderTotals(m_db, m_order.NumeroPedido()));
        lbTotal->setText(labels.total);
        lbTotalImposto->setText(labels.comImposto);
        lbItens->setText(labels.itens);
        lbPeso->setText(labels.peso);
    } else {
        lbTotal->setText(orders::TotalCaption());
        lbTotalImposto->setText(orders::TotalWithTaxesCaption());
        lbItens->clear();
        lbPeso->clear();
    }
    // Repainting both grids refreshes the inOrder highlight against the new code set.
    dbgProdutos->viewport()->update();
    m_search->SimilarGrid()->viewport()->update();
}

void TfrmConsultaProPedido::locateLine()
{
    const QModelIndex current = dbgProdutos->currentIndex();
    // A current row past the result's count is ignored.
    if (!current.isValid() || current.row() >= m_result.count())
        return;
    locateLine(m_result.text(current.row(), "CODIGO").trimmed());
}

void TfrmConsultaProPedido::nextSellable(int row)
{
    // Rows whose LIBERADO is "N" are skipped. For example, from row 3 with rows 4 and 5 marked
    // "N", row 6 becomes current. If no sellable row follows, the current row stays.
    for (int next = row + 1; next < m_result.count(); ++next)
        if (m_result.text(next, "LIBERADO").trimmed() != QLatin1String("N")) {
            dbgProdutos->setCurrentIndex(m_result.index(next, 0));
            return;
        }
}

void TfrmConsultaProPedido::locateLine(const QString& code)
{
    // The first line with the code becomes current. With no match, the current line is left as it
    // is.
    for (int i = 0; i < m_lines->rowCount(); ++i)
        if (m_lines->row(i).productCode.trimmed() == code) {
            dbgItens->setCurrentIndex(m_lines->index(i, 0));
            return;
        }
}

void TfrmConsultaProPedido::AbrePrecoDigitado(int row)
{
    if (row < 0 || row >= m_result.count())
        return;
    // For a product not released for sale, an error is shown and the results step to the next row,
    // even if that row is also not released. No price window opens.
    if (m_result.text(row, "LIBERADO").trimmed() == QLatin1String("N")) {
        ShowMessage(MessageKind::Error, QStringLiteral("Produto não liberado para venda."), DialogButton::Ok,
                    this);
        if (row + 1 < m_result.count())
            dbgProdutos->setCurrentIndex(m_result.index(row + 1, 0));
        return;
    }
    // A product out of line ("F") only gets a notice; it can still be added.
    if (m_result.text(row, "STATUS_PRODUTO").trimmed() == QLatin1String("F"))
        ShowMessage(MessageKind::Information, QStringLiteral("Produto fora de linha."), DialogButton::Ok,
                    this);
    const QString code = m_result.text(row, "CODIGO").trimmed();
    const double packaging = m_result.value(row, "EMBALAGEM").toDouble();
    double quantity = packaging > 0 ? packaging : 1;
    for (const OrderLineRow& line : m_lines->rows())
        if (line.productCode.trimmed() == code)
            quantity = line.quantity;

    PriceWindowData prices = PriceCheckFor(m_result, row, m_search->Pricing());
    prices.descricao = m_result.text(row, "DESCRICAO_RESUMIDA");
    TfrmPrecoDigitado window(m_db, prices, objectName(), m_order.CodigoCliente(), this);
    window.SetQuantidade(quantity);
    // The callback holds the local window by reference, so it may only run while exec below is
    // running.
    window.onAdicionarProduto = [this, &window, code, row](double quantidade,
                                                           const orders::PriceCheckDiscounts& descontos,
                                                           std::optional<double> desconto1) {
        orders::SevenDiscounts discounts = descontos;
        // A single first discount replaces all seven: the others are reset by the empty
        // initialiser.
        if (desconto1) {
            discounts = {};
            discounts[0] = *desconto1;
        }
        // When the order refuses the product, false is returned and the window stays open, because
        // accept is not reached.
        if (!m_order.AdicionaProduto(code, quantidade, discounts))
            return false;
        linesChanged();
        // Moving the results fires currentRowChanged, which locates the line of the next product.
        // locateLine(code) then reselects the line just added, so it must come after.
        nextSellable(row);
        locateLine(code);
        window.accept();
        return true;
    };
    window.exec();
    // Focus returns to the results after the window closes, whether or not anything was added.
    dbgProdutos->setFocus();
}

int TfrmConsultaProPedido::AdicionaSelecionados()
{
    QModelIndexList selected = dbgProdutos->selectionModel()->selectedRows();
    // Rows are sorted so that products are added in grid order, not in the order they were
    // selected.
    std::sort(selected.begin(), selected.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QList<AcceptedLine> lines;
    for (const QModelIndex& index : selected) {
        const QString code = m_result.text(index.row(), "CODIGO").trimmed();
        if (inOrder(code))
            continue; // its line stays as it is
        const double packaging = m_result.value(index.row(), "EMBALAGEM").toDouble();
        // The first field is the 1-based grid row, for example row 0 gives 1. The quantity is the
        // packaging, or 1 when the packaging is not positive.
        lines.append({index.row() + 1, code, packaging > 0 ? packaging : 1, 0});
    }
    // When nothing new is selected, the order is not called and 0 is returned.
    if (lines.isEmpty())
        return 0;
    const ImportIntoOrderResult result = m_order.IncluiItensAutomaticoConsulta(lines);
    linesChanged();
    dbgProdutos->setFocus();
    // The count is what the order reports as saved, not the number of lines sent.
    return result.saved;
}

void TfrmConsultaProPedido::ExcluiLinha(int row)
{
    if (row < 0 || row >= m_lines->rowCount())
        return;
    const OrderLineRow line = m_lines->row(row);
    // The line is copied before the question, since linesChanged replaces the rows afterwards.
    if (ShowMessage(MessageKind::Confirmation,
                    QStringLiteral("Tem certeza que deseja excluir o produto ") + line.productCode +
                        QStringLiteral(" do pedido? "),
                    DialogButton::Yes | DialogButton::No, this) != DialogButton::Yes)
        return;
    // When the order refuses the deletion, the grid is not reloaded.
    if (!m_order.ExcluiLinha(line.id))
        return;
    linesChanged();
    // The same position stays current, which now holds the next line, or the last line when the
    // deleted one was last. For example, deleting row 4 of 5 leaves row 3 current.
    if (m_lines->rowCount() > 0)
        dbgItens->setCurrentIndex(m_lines->index(qMin(row, m_lines->rowCount() - 1), 0));
}

bool TfrmConsultaProPedido::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == dbgItens && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete) {
            // With no current line, row() is -1 and ExcluiLinha ignores it, but the key is still
            // consumed.
            ExcluiLinha(dbgItens->currentIndex().row());
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // Escape goes through the search's close handler rather than closing this widget
            // directly.
            m_search->btFecharClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
