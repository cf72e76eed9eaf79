#pragma once

#include "TfrmCadastroPedidos.h"
#include "catalogue/ItemImport.h"

// The order window opened over another window for one order (order history, order status): modal,
// it closes after the order is cancelled or deleted, and it may include a list of products as it
// opens.
class TfrmCadastroPedidosConsulta : public TfrmCadastroPedidos
{
    Q_OBJECT

public:
    TfrmCadastroPedidosConsulta(store::Database& db, OrderWindowServices services, qint64 numeroPedido,
                                QWidget* parent = nullptr);

    // Opens the window modally over `parent` (its corner and size) and waits until it closes. With `incluir`
    // the lines are included as soon as the order is on screen (IncluiItensAutomatico).
    static void Abre(store::Database& db, OrderWindowServices services, qint64 numeroPedido,
                     QList<catalogue::AcceptedLine> incluir = {}, QWidget* parent = nullptr);

    // The list included when the window is first shown.
    QList<catalogue::AcceptedLine> dsPrincipal;

signals:
    // The list given at the opening was included.
    void inclusaoConcluida();

protected:
    void pedidoEncerrado() override;
    void showEvent(QShowEvent* event) override;

private:
    bool m_included = false;
};
