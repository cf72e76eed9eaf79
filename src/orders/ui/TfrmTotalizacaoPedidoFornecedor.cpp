/*
 * Shows the order's totals per supplier in a one-screen grid with a "Voltar" button. The rows come
 * from orders::SupplierTotals once, when the window is built, and are held by the RowTableModel,
 * which Totais exposes by reference for as long as the window lives. Return, Enter and Escape all
 * accept the dialog, as the button does, so however it is closed exec returns Accepted.
 */
#include "TfrmTotalizacaoPedidoFornecedor.h"

#include "common/Numbers.h"
#include "common/ui/Forms.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using orders::SupplierTotal;

TfrmTotalizacaoPedidoFornecedor::TfrmTotalizacaoPedidoFornecedor(store::Database& db, qint64 orderId,
                                                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmTotalizacaoPedidoFornecedor");
    setWindowTitle(QStringLiteral("F O R N E C E D O R E S     D O     P E D I D O"));
    resize(620, 320);
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    m_model = new RowTableModel<SupplierTotal>(
        {{.title = "Fornecedor",
          .name = "FORNECEDOR",
          .field = [](const SupplierTotal& t) -> QVariant { return t.fornecedor; }},
         {.title = "Itens",
          .name = "ITENS",
          .field = [](const SupplierTotal& t) -> QVariant { return t.itens; },
          .alignment = right},
         {.title = "Peças",
          .name = "PECAS",
          .field = [](const SupplierTotal& t) -> QVariant { return t.pecas; },
          // Whole pieces as integers; a fractional quantity (a packaging of 0,5) keeps its decimals.
          .format =
              [](const QVariant& v) {
                  const double pieces = v.toDouble();
                  // For example, 12 pieces show as "12", while 2.5 pieces show with two decimals.
                  return FormatNumber(pieces == std::floor(pieces) ? 0 : 2, true, false, pieces);
              },
          .alignment = right},
         {.title = "Valor Total",
          .name = "TOTAL",
          .field = [](const SupplierTotal& t) -> QVariant { return t.total; },
          .format = DecimalText(2),
          .alignment = right}},
        this);
    // Read once: the grid does not follow later changes to the order while it is open.
    m_model->setRows(orders::SupplierTotals(db, orderId));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    auto* grid = new QTableView(this);
    grid->setObjectName("dbgFornecedores");
    grid->setModel(m_model);
    SetUpResultGrid(grid, {.rowHeight = 0});
    // The supplier column takes whatever width the other columns leave.
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(grid, 1);
    auto* back = new QPushButton(QStringLiteral("&Voltar"), this);
    back->setObjectName("btVoltar");
    // Not auto-default, so Enter is left to keyPressEvent instead of pressing the button; both
    // paths end in accept.
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(back);
    layout->addLayout(bottom);
    if (parent)
        CentreWindowOver(this, QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()));
    // Focus on the grid so the arrow keys scroll the totals at once.
    grid->setFocus();
}

const std::vector<SupplierTotal>& TfrmTotalizacaoPedidoFornecedor::Totais() const
{
    return m_model->rows();
}

void TfrmTotalizacaoPedidoFornecedor::keyPressEvent(QKeyEvent* event)
{
    // Escape accepts rather than rejects, so the result does not depend on how the window was
    // left.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
