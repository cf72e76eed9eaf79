/*
 * Drives ReportPreviewDialog through PreviewReport while CUPS_SERVER points the print system at a
 * loopback port that either refuses connections or never answers. testsupport::WhenShown runs its
 * callback once the dialog appears, and the callback ends by rejecting the dialog. PreviewReport
 * returns after that, and the test then checks what the callback captured. MessageRecorder answers
 * the dialog's messages in order and records them, so the PDF offers and their replies need no
 * user. The last test paints a pie chart in ChartView and looks for the first slice's colour.
 */
#include "reports/ui/ReportPreview.h"

#include "ReportTestHelpers.h"
#include "common/AppContext.h"
#include "common/ui/MessageBox.h"
#include "reports/ReportBuilder.h"
#include "reports/ui/ChartView.h"
#include "support/WindowHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace reports;

namespace {

ReportDocument ThreePages()
{
    // The title becomes the dialog's window title and, in the second test, the basis of the PDF's
    // file name.
    ReportBuilder builder(PageSetup(QPageLayout::Landscape, "Pedido de Venda nº: 000001"));
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            builder.newPage();
        builder.addBand(20, [](Band& band) { band.text(QRectF(0, 0, 100, 12), "x", {}); });
    }
    return builder.finish();
}

// Points the print system's client at a loopback port for the test's lifetime.
class PrintServerAt
{
public:
    // The previous value is saved before it is overridden, so the destructor can restore it.
    explicit PrintServerAt(quint16 port) : m_old(qgetenv("CUPS_SERVER"))
    {
        qputenv("CUPS_SERVER", QByteArray("127.0.0.1:") + QByteArray::number(port));
    }
    ~PrintServerAt()
    {
        // An empty saved value is treated as unset, so the variable is removed.
        if (m_old.isEmpty())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", m_old);
    }

private:
    QByteArray m_old;
};

// A port nothing listens on: the print system is not running.
quint16 ClosedPort()
{
    // The probe is destroyed on return, which frees the port, so connections to it are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// The print system is stopped: the preview still shows every page as the design (A4 in the
// report's orientation), the status says why there is nothing to print on, and "Imprimir" offers
// the PDF under the name given, written only when accepted.
TEST(ReportPreview, WithoutAPrinterShowsThePagesAndOffersThePdf)
{
    const PrintServerAt stopped(ClosedPort());
    const ReportDocument doc = ThreePages();
    QTemporaryDir dir;
    PreviewOptions options;
    // The PDF folder does not exist yet.
    options.pdfPath = dir.filePath("PDF/PedidoNumero-000001.pdf");
    // Messages are answered No until queueAnswers sets other replies.
    MessageRecorder messages(DialogButton::No);
    int pages = -1;
    QString title, status;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    testsupport::WhenShown<ReportPreviewDialog>([&](ReportPreviewDialog* dialog) {
        // settled() is awaited for up to 20 seconds, since looking for printers runs while the
        // dialog is already shown.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->settled(); }, 20000));
        ASSERT_NE(dialog->preview(), nullptr);
        pages = dialog->preview()->pageCount();
        title = dialog->windowTitle();
        status = dialog->status();
        // The printer's page layout follows the report's landscape orientation.
        orientation = dialog->printer()->pageLayout().orientation();
        if (const QString shots = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !shots.isEmpty())
            dialog->grab().save(shots + "/preview-no-printer.png");
        // The offer is answered No, so no PDF may be written.
        dialog->print(); // answered No
        EXPECT_FALSE(QFile::exists(options.pdfPath));
        messages.queueAnswers({DialogButton::Yes});
        // This time the offer is answered Yes. The PDF is written and a second message confirms
        // it, which gives three recorded messages in all.
        dialog->print();
        if (const QString shots = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !shots.isEmpty()) {
            // The real message box over the preview, for looking at it; answered "Não".
            const MessageHook recorder = SetMessageHook({});
            QString shown;
            testsupport::WhenShown<QMessageBox>([&](QMessageBox* box) {
                shown = box->text();
                QTest::qWait(50);
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/message-no-printer.png");
                // Button texts are compared without '&' accelerator marks to find "Não".
                for (QAbstractButton* button : box->buttons())
                    if (button->text().remove('&') == "Não")
                        button->click();
            });
            dialog->showMaximized();
            dialog->print();
            SetMessageHook(recorder);
            EXPECT_EQ(shown, messages.messages().value(0).text);
        }
        dialog->reject();
    });
    PreviewReport(doc, nullptr, options);
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(title, "Pedido de Venda nº: 000001");
    EXPECT_EQ(orientation, QPageLayout::Landscape);
    EXPECT_TRUE(status.startsWith("O sistema de impressão não está funcionando")) << status.toStdString();
    // Two offers and the confirmation of the saved file.
    ASSERT_EQ(messages.messages().size(), 3) << messages.texts().join('|').toStdString();
    const QString offer = messages.messages()[0].text;
    EXPECT_EQ(messages.messages()[0].kind, MessageKind::Confirmation);
    // The offer opens with the same explanation the status shows.
    EXPECT_TRUE(offer.startsWith(status)) << offer.toStdString();
    EXPECT_TRUE(offer.contains("Deseja gravar o documento em PDF?")) << offer.toStdString();
    EXPECT_TRUE(offer.contains(QDir::toNativeSeparators(options.pdfPath))) << offer.toStdString();
    EXPECT_EQ(messages.messages()[2].text,
              "Documento gravado em:\n" + QDir::toNativeSeparators(options.pdfPath));
    EXPECT_EQ(PdfPageCount(options.pdfPath), 3);
}

// A print system that takes the connection and never answers: the window stays responsive, says
// so once the limit has passed and offers the PDF, named after the title in the PDF folder.
TEST(ReportPreview, APrintSystemThatDoesNotAnswerIsGivenUpAfterTheLimit)
{
    // Accepts connections but never replies, so the printer lookup can only end at its limit.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    const PrintServerAt hanging(silent.serverPort());
    QTemporaryDir dir;
    // The application folder is the temporary one, so the PDF folder used for the file name lies
    // under it.
    App().SetAppDir(dir.path());
    const ReportDocument doc = ThreePages();
    PreviewOptions options;
    // The lookup is given up after 600 ms.
    options.lookupLimit = std::chrono::milliseconds(600);
    // Answering Yes makes the dialog write the offered PDF.
    MessageRecorder messages(DialogButton::Yes);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A tick every 50 ms counts how often the event loop ran during the wait.
    ticker.start(50);
    QElapsedTimer clock;
    qint64 settledAfter = -1;
    QString status;
    testsupport::WhenShown<ReportPreviewDialog>([&](ReportPreviewDialog* dialog) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->settled(); }, 20000));
        settledAfter = clock.elapsed();
        status = dialog->status();
        // When the lookup fails, no print preview widget exists.
        EXPECT_EQ(dialog->preview(), nullptr);
        QTest::qWait(50); // the offer comes once the wait is over
        if (const QString shots = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !shots.isEmpty())
            dialog->grab().save(shots + "/preview-no-answer.png");
        dialog->reject();
    });
    clock.start();
    PreviewReport(doc, nullptr, options);
    // Settling cannot come before the 600 ms limit (550 allows for timer slack), and it must come
    // well within 5 seconds.
    EXPECT_GE(settledAfter, 550);
    EXPECT_LT(settledAfter, 5000);
    // Eight ticks are about 400 ms of a running event loop, so the wait did not block the window.
    EXPECT_GE(ticks, 8); // the event loop ran while waiting
    EXPECT_EQ(status, "O sistema de impressão não respondeu em 1 segundo.");
    // The ':' of the title becomes '-' in the file name, so "Pedido de Venda nº: 000001" gives
    // "Pedido de Venda nº- 000001.pdf".
    const QString pdf = QDir(App().PdfDir).absoluteFilePath("Pedido de Venda nº- 000001.pdf");
    ASSERT_GE(messages.messages().size(), 1);
    EXPECT_TRUE(messages.messages()[0].text.startsWith(status)) << messages.texts().join('|').toStdString();
    EXPECT_TRUE(messages.messages()[0].text.contains(QDir::toNativeSeparators(pdf)));
    EXPECT_EQ(PdfPageCount(pdf), 3);
}

TEST(ChartView, PaintsTheChartItHolds)
{
    ChartView view;
    view.resize(400, 300);
    ChartData chart;
    chart.kind = ChartData::Kind::Pie;
    chart.title = "Gráfico dos Vendedores";
    // Slice A holds three quarters of the pie, so its colour must show up somewhere.
    chart.points = {{"A", 3}, {"B", 1}};
    view.setChart(chart);
    const QImage image = view.grab().toImage();
    bool firstSliceColour = false;
    for (int y = 0; y < image.height() && !firstSliceColour; ++y)
        for (int x = 0; x < image.width() && !firstSliceColour; ++x)
            firstSliceColour = image.pixelColor(x, y) == ChartColor(0);
    EXPECT_TRUE(firstSliceColour);
    // clear() must leave the view holding no points.
    view.clear();
    EXPECT_TRUE(view.chart().points.isEmpty());
}
