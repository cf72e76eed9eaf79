/*
 * Routes order printing. A non-preview call goes straight to WriteOrderPdf. A preview loads the
 * order data, builds the document and shows it, and turns a missing order or a database error into
 * a TResultado message. TGeraPDFPedido defers a non-preview ImprimePedido to the event loop and
 * deletes itself afterwards.
 */
#include "ImprimePedido.h"

#include "common/AppContext.h"
#include "reports/ui/ReportPreview.h"
#include "store/Database.h"

#include <QDir>
#include <QTimer>

TResultado ImprimePedido(store::Database& db, qint64 idPedido, bool preview, const QString& fileName,
                         QWidget* parent)
{
    const AppContext& app = App();
    const reports::ReportCompany company = reports::ReportCompany::FromApp(app);
    // The PDF path returns WriteOrderPdf's result as it is, outside the try below.
    if (!preview)
        return WriteOrderPdf(db, idPedido, app.OrderLayout, company,
                             OrderPdfPath(app.PdfDir, idPedido, fileName));
    TResultado result;
    try {
        QDir().mkpath(app.PdfDir);
        const std::optional<OrderReportData> data = LoadOrderReportData(db, idPedido);
        // A missing order gives a failed result with a message, not an exception.
        if (!data) {
            result.Mensagem = QStringLiteral("Pedido não foi localizado!");
            return result;
        }
        // Without a printer the preview offers the order's own PDF file.
        reports::PreviewOptions options;
        options.pdfPath = OrderPdfPath(app.PdfDir, idPedido, fileName);
        reports::PreviewReport(BuildOrderDocument(*data, app.OrderLayout, company), parent, options);
    } catch (const store::DbError& e) {
        result.Mensagem = e.message();
        return result;
    }
    result.Resultado = true;
    return result;
}

TGeraPDFPedido::TGeraPDFPedido(store::Database& db, qint64 pedido, QString arquivo)
    : m_db(db), FPedido(pedido), FArquivo(std::move(arquivo))
{
}

void TGeraPDFPedido::Start()
{
    // The zero-delay single shot runs once control returns to the event loop, so GeraPDFPedido
    // returns before the file is written. The done signal carries only the success flag.
    QTimer::singleShot(0, this, [this] {
        const TResultado result = ImprimePedido(m_db, FPedido, false, FArquivo);
        emit done(result.Resultado);
        deleteLater();
    });
}

TGeraPDFPedido* GeraPDFPedido(store::Database& db, qint64 idPedido, const QString& fileName)
{
    auto* job = new TGeraPDFPedido(db, idPedido, fileName);
    job->Start();
    return job;
}
