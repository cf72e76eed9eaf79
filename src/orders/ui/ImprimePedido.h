#pragma once

#include "orders/OrderDocument.h"

#include <QObject>

class QWidget;

// The order document from the windows: preview, PDF, and the PDF rewritten after each save.
//
//   TResultado r = ImprimePedido(db, id, true, {}, this);     // preview
//   TResultado r = ImprimePedido(db, id, false, "0000042.PDF");  // PdfDir/0000042.PDF
//   GeraPDFPedido(db, id);                                     // after a save: PdfDir/PedidoNumero-...

// Builds the document of the order in the layout of the settings (OrderLayout) and previews it
// (modal) or writes it into PdfDir: fileName there, or the default name when blank.
TResultado ImprimePedido(store::Database& db, qint64 idPedido, bool preview, const QString& fileName = {},
                         QWidget* parent = nullptr);

// Writes one order's PDF on the UI thread once the current event has been handled; a failure is
// not reported. Deletes itself when done; jobs queued together run one after another.
class TGeraPDFPedido : public QObject
{
    Q_OBJECT

public:
    TGeraPDFPedido(store::Database& db, qint64 pedido, QString arquivo);
    void Start();

signals:
    void done(bool written);

private:
    store::Database& m_db;
    qint64 FPedido;
    QString FArquivo;
};

// Starts a TGeraPDFPedido for the order with the default file name (fileName blank) and returns
// at once. The order window calls it after every save.
TGeraPDFPedido* GeraPDFPedido(store::Database& db, qint64 idPedido, const QString& fileName = {});
