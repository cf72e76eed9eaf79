// The preview window and its print dialog on the queues of a real print system. Run by
// cups/cups-print-check.sh, which starts the print system and sets REP_TEST_CUPS_SERVER and
// REP_TEST_CUPS_OUT (where each queue writes its job); skipped otherwise.
#include "ReportTestHelpers.h"
#include "app/AppLocale.h"
#include "orders/OrderDocument.h"
#include "reports/ui/ReportPreview.h"
#include "support/WindowHelpers.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace reports;

namespace {

ReportDocument FourPageOrder()
{
    OrderReportData data;
    data.idPedido = 1;
    data.dataPedido = "13/12/2026";
    data.nomeCliente = "AUTO PEÇAS SÃO JOÃO LTDA";
    data.codigoCliente = "000101";
    for (int i = 0; i < 150; ++i) {
        OrderReportLine line;
        line.codigoProduto = QString("P%1").arg(i, 3, 10, QChar('0'));
        line.descricaoProduto = "AMORTECEDOR DIANTEIRO REFORÇADO";
        line.quantidade = 12;
        line.valorLiquido = 161.03;
        data.lines << line;
        data.valor += line.valorTotal();
    }
    return BuildOrderDocument(data, 1, {"Rua das Indústrias 100", "Fone: (41) 3333-0000"},
                              QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
}

class CupsPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        server = qEnvironmentVariable("REP_TEST_CUPS_SERVER");
        out = qEnvironmentVariable("REP_TEST_CUPS_OUT");
        if (server.isEmpty())
            GTEST_SKIP() << "no print system: run by tests/reports/cups/cups-print-check.sh";
        qputenv("CUPS_SERVER", server.toUtf8());
        ApplyPortugueseLocale(*qApp);
    }

    // Opens the preview with `printer` as the system's default and runs `inside` once it has settled.
    void preview(const QString& printer, const std::function<void(ReportPreviewDialog*)>& inside)
    {
        qputenv("LPDEST", printer.toUtf8());
        qputenv("PRINTER", printer.toUtf8());
        bool ran = false;
        testsupport::WhenShown<ReportPreviewDialog>([&](ReportPreviewDialog* dialog) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->settled(); }, 20000));
            ran = true;
            inside(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        PreviewReport(doc);
        EXPECT_TRUE(ran);
    }

    void screenshot(QWidget* widget, const QString& name)
    {
        if (const QString dir = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !dir.isEmpty())
            widget->grab().save(dir + '/' + name);
    }

    QString server, out;
    const ReportDocument doc = FourPageOrder();
};

// What each queue will print: its paper and margins in the status line, the pages reduced to
// fit them, in the order's orientation.
TEST_F(CupsPreview, ShowsThePageOfTheDefaultPrinter)
{
    struct Case
    {
        QString printer;
        QString status;
    };
    const Case cases[] = {
        {"Carta", "Impressora: Carta - US Letter (215,9 x 279,4 mm), sem margens, página reduzida a 94 %"},
        {"Generico",
         "Impressora: Generico - A4 (210,0 x 297,0 mm), margens de 4,2 mm, página reduzida a 96 %"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer.toStdString());
        preview(c.printer, [&](ReportPreviewDialog* dialog) {
            ASSERT_NE(dialog->preview(), nullptr);
            EXPECT_EQ(dialog->preview()->pageCount(), 4);
            EXPECT_EQ(dialog->printer()->printerName(), c.printer);
            EXPECT_EQ(dialog->printer()->pageLayout().orientation(), QPageLayout::Landscape);
            EXPECT_EQ(dialog->status(), c.status);
            dialog->showMaximized();
            dialog->preview()->fitInView();
            QTest::qWait(100);
            screenshot(dialog, "preview-" + c.printer + ".png");
        });
    }
}

// "Imprimir" opens the print dialog in Portuguese; pages 2 to 3 chosen there are the job's pages.
TEST_F(CupsPreview, PrintDialogInPortuguesePrintsTheChosenPages)
{
    QStringList dialogTexts;
    bool printed = false;
    preview("Carta", [&](ReportPreviewDialog* dialog) {
        testsupport::WhenShown<QPrintDialog>([&](QPrintDialog* print) {
            for (const QAbstractButton* button : print->findChildren<QAbstractButton*>())
                if (button->isVisible())
                    dialogTexts << button->text().remove('&');
            for (const QLabel* label : print->findChildren<QLabel*>())
                if (label->isVisible())
                    dialogTexts << label->text().remove('&');
            screenshot(print, "print-dialog.png");
            auto* range = print->findChild<QRadioButton*>("printRange");
            auto* from = print->findChild<QSpinBox*>("from");
            auto* to = print->findChild<QSpinBox*>("to");
            ASSERT_TRUE(range && from && to);
            range->setChecked(true);
            from->setValue(2);
            to->setValue(3);
            print->accept();
        });
        dialog->print();
        printed = !dialog->isVisible(); // closed after a job handed over
    });
    EXPECT_TRUE(printed);
    EXPECT_TRUE(dialogTexts.contains("Imprimir")) << dialogTexts.join('|').toStdString();
    EXPECT_TRUE(dialogTexts.contains("Cancelar")) << dialogTexts.join('|').toStdString();
    EXPECT_FALSE(dialogTexts.contains("Print") || dialogTexts.contains("Cancel") ||
                 dialogTexts.contains("Properties"))
        << dialogTexts.join('|').toStdString();

    // The queue writes the job once the print system has run it.
    const QString job = out + "/Carta.prn";
    QElapsedTimer clock;
    clock.start();
    while (QFileInfo(job).size() == 0 && clock.elapsed() < 30000)
        QTest::qWait(100);
    QTest::qWait(500);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    ASSERT_TRUE(QFile::rename(job, pdf)); // the queue keeps the job as a PDF
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const PdfWords words = ReadPdfWords(pdf);
    for (int page = 0; page < 2; ++page) {
        const QStringList texts = words.texts(page);
        EXPECT_EQ(texts.value(texts.indexOf("Página:") + 1), QString::number(page + 2))
            << texts.join(' ').toStdString();
    }
}

} // namespace
