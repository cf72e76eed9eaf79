/*
 * Shows the products matching a typed code in a modal list of code and description and reports the
 * row current when it closes. Escolhe builds the window, runs it and reads Escolha, so the number
 * it returns indexes the caller's own rows.
 */
#include "TfrmProdutosPedido.h"

#include "common/ui/RowTableModel.h"

#include <QTableView>

TfrmProdutosPedido::TfrmProdutosPedido(const store::ProductRows& rows, const QString& typed, QWidget* parent)
    : ProductChoiceDialog(QStringLiteral("S E L E C I O N E    U M    P R O D U T O"),
                          QStringLiteral("frmProdutosPedido"), QStringLiteral("dbgProdutos"), parent)
{
    resize(640, 320);
    // The rows are copied: the model outlives no caller's data.
    QList<QVariantList> values;
    for (int i = 0; i < rows.size(); ++i)
        values.append({rows.value(i, "CODIGO"), rows.value(i, "DESCRICAO_RESUMIDA")});
    auto* model = new QueryTableModel(
        {{.title = "Código", .name = "CODIGO"}, {.title = "Descrição", .name = "DESCRICAO_RESUMIDA"}}, this);
    model->setRows({"CODIGO", "DESCRICAO_RESUMIDA"}, values);
    grid()->setModel(model);
    grid()->setColumnWidth(0, 140);
    // The last row whose code equals the typed one, ignoring case and surrounding spaces, becomes
    // current; for example " ab1 " matches "AB1". Without a match the first row stays current.
    int current = 0;
    for (int i = 0; i < rows.size(); ++i)
        if (rows.value(i, "CODIGO").toString().trimmed().compare(typed.trimmed(), Qt::CaseInsensitive) == 0)
            current = i;
    if (rows.size() > 0)
        grid()->setCurrentIndex(model->index(current, 0));
}

int TfrmProdutosPedido::Escolha() const
{
    const QModelIndex current = grid()->currentIndex();
    // An empty list never gets a current index, so it yields -1.
    return current.isValid() ? current.row() : -1;
}

int TfrmProdutosPedido::Escolhe(const store::ProductRows& rows, const QString& typed, QWidget* parent)
{
    TfrmProdutosPedido window(rows, typed, parent);
    window.exec();
    return window.Escolha();
}
