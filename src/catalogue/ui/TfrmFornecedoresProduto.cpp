/*
 * Read-only dialog showing one product's code (trimmed) and description above a grid of its
 * suppliers. The grid lists each supplier, the supplier's code for the product and a star for the
 * preferred supplier. The rows are loaded once in the constructor and never reloaded; Back accepts
 * the dialog and count() reports how many supplier rows were loaded.
 */
#include "TfrmFornecedoresProduto.h"

#include "catalogue/ProductSearch.h"
#include "common/ui/RowTableModel.h"
#include "common/ui/SearchLayout.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TfrmFornecedoresProduto::TfrmFornecedoresProduto(store::Database& db, const QString& produto,
                                                 const QString& descricao, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("frmFornecedoresProduto");
    setWindowTitle("F O R N E C E D O R E S    P R O D U T O");
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(windowTitle(), this);
    title->setStyleSheet("font-weight: bold;");
    layout->addWidget(title);
    auto* form = new QFormLayout;
    auto* edProduto = new QLineEdit(produto.trimmed(), this);
    edProduto->setObjectName("edProduto");
    edProduto->setReadOnly(true);
    auto* edDescricao = new QLineEdit(descricao, this);
    edDescricao->setObjectName("edDescricao");
    edDescricao->setReadOnly(true);
    form->addRow("Produto:", edProduto);
    form->addRow("Descrição:", edDescricao);
    layout->addLayout(form);

    // The third column reads field 2 of each row, for example " S " gives a star and "N" or blank
    // gives nothing.
    m_model = new QueryTableModel({{.title = "Fornecedor", .name = "FORNECEDOR"},
                                   {.title = "Código Produto Fornecedor", .name = "CODIGOFORNECEDOR"},
                                   {.title = "Preferencial",
                                    .field = [](const QVariantList& row) -> QVariant {
                                        return row.value(2).toString().trimmed() == QLatin1String("S")
                                                   ? QStringLiteral("★")
                                                   : QString();
                                    },
                                    .alignment = Qt::AlignCenter}},
                                  this);
    // The columns come from the query result and are matched by the names given above.
    const store::Rows rows = catalogue::LoadProductSuppliers(db, produto);
    m_model->setRows(rows.columns, rows.rows);
    dbgFornecedores = new QTableView(this);
    dbgFornecedores->setObjectName("dbgFornecedores");
    dbgFornecedores->setModel(m_model);
    SetUpResultGrid(dbgFornecedores, {.rowHeight = 0});
    dbgFornecedores->horizontalHeader()->setStretchLastSection(true);
    dbgFornecedores->setColumnWidth(0, 260);
    dbgFornecedores->setColumnWidth(1, 200);
    layout->addWidget(dbgFornecedores, 1);
    auto* back = new QPushButton("&Voltar", this);
    back->setObjectName("btVoltar");
    // Keeps Back from becoming the dialog's default button when it takes focus.
    back->setAutoDefault(false);
    connect(back, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(back, 0, Qt::AlignRight);
    dbgFornecedores->setFocus();
}

// Returns the number of supplier rows loaded by the constructor.
int TfrmFornecedoresProduto::count() const
{
    return m_model->rowCount();
}
