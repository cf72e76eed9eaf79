#include "TfrmCadastroPedidosConsulta.h"

#include "common/LocalWait.h"

#include <QPointer>
#include <QTimer>

TfrmCadastroPedidosConsulta::TfrmCadastroPedidosConsulta(store::Database& db, OrderWindowServices services,
                                                         qint64 numeroPedido, QWidget* parent)
    : TfrmCadastroPedidos(db, std::move(services), parent, numeroPedido)
{
    setObjectName("TfrmCadastroPedidosConsulta");
    setWindowTitle(QStringLiteral("Pedido"));
}

void TfrmCadastroPedidosConsulta::Abre(store::Database& db, OrderWindowServices services, qint64 numeroPedido,
                                       QList<catalogue::AcceptedLine> incluir, QWidget* parent)
{
    auto* window = new TfrmCadastroPedidosConsulta(db, std::move(services), numeroPedido, parent);
    window->dsPrincipal = std::move(incluir);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowFlag(Qt::Window);
    window->setWindowModality(Qt::ApplicationModal);
    // Over the window that opened it, at its top-left corner. Set again once the first show has
    // settled: it lays the window out with every part visible, wider than it is once the order's
    // settings hid some.
    if (parent) {
        const QRect over(parent->mapToGlobal(QPoint(0, 0)), parent->size());
        window->setGeometry(over);
        QTimer::singleShot(0, window, [window, over] { window->setGeometry(over); });
    } else {
        window->resize(1200, 720);
    }
    window->show();
    WaitUntilDestroyed(window);
}

void TfrmCadastroPedidosConsulta::showEvent(QShowEvent* event)
{
    TfrmCadastroPedidos::showEvent(event);
    if (m_included || dsPrincipal.isEmpty())
        return;
    m_included = true;
    // After the first show has loaded the order.
    QTimer::singleShot(0, this, [this] {
        IncluiItensAutomaticoConsulta(dsPrincipal);
        emit inclusaoConcluida();
    });
}

void TfrmCadastroPedidosConsulta::pedidoEncerrado()
{
    close();
}
