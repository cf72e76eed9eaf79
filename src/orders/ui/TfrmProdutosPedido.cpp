#include "TfrmProdutosPedido.h"

#include "common/ui/RowTableModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmProdutosPedido::TfrmProdutosPedido(const store::ProductRows& rows, const QString& typed, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmProdutosPedido");
    setWindowTitle(QStringLiteral("S E L E C I O N E    U M    P R O D U T O"));
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    // The rows are copied: the model outlives no caller's data.
    QList<QVariantList> values;
    for (int i = 0; i < rows.size(); ++i)
        values.append({rows.value(i, "CODIGO"), rows.value(i, "DESCRICAO_RESUMIDA")});
    auto* model = new QueryTableModel(
        {{.title = "Código", .name = "CODIGO"}, {.title = "Descrição", .name = "DESCRICAO_RESUMIDA"}}, this);
    model->setRows({"CODIGO", "DESCRICAO_RESUMIDA"}, values);
    dbgProdutos = new QTableView(this);
    dbgProdutos->setObjectName("dbgProdutos");
    dbgProdutos->setModel(model);
    dbgProdutos->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgProdutos->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgProdutos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgProdutos->verticalHeader()->hide();
    dbgProdutos->setColumnWidth(0, 140);
    dbgProdutos->horizontalHeader()->setStretchLastSection(true);
    int current = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.value(i, "CODIGO").toString().trimmed().compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            current = i;
    if (rows.size() > 0)
        dbgProdutos->setCurrentIndex(model->index(current, 0));
    connect(dbgProdutos, &QTableView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(dbgProdutos, 1);
    auto* buttons = new QHBoxLayout;
    auto* confirm = new QPushButton(QStringLiteral("&Confirmar Produto"), this);
    confirm->setObjectName("btConfirmar");
    auto* back = new QPushButton(QStringLiteral("&Voltar"), this);
    back->setObjectName("btVoltar");
    for (QPushButton* b : {confirm, back}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
    buttons->addStretch();
    buttons->addWidget(confirm);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    dbgProdutos->setFocus();
}

int TfrmProdutosPedido::Escolha() const
{
    const QModelIndex current = dbgProdutos->currentIndex();
    return current.isValid() ? current.row() : -1;
}

int TfrmProdutosPedido::Escolhe(const store::ProductRows& rows, const QString& typed, QWidget* parent)
{
    TfrmProdutosPedido window(rows, typed, parent);
    window.exec();
    return window.Escolha();
}

void TfrmProdutosPedido::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
