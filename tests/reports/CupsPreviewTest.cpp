// The preview window and its print dialog on the queues of a real print system. Run by
// cups/cups-print-check.sh, which starts the print system and sets REP_TEST_CUPS_SERVER and
// REP_TEST_CUPS_OUT (where each queue writes its job); skipped otherwise.
#include "ReportTestHelpers.h"
#include "app/AppLocale.h"
#include "common/AppContext.h"
#include "orders/OrderDocument.h"
#include "reports/ui/ReportPreview.h"
#include "support/WindowHelpers.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRadioButton>
#include <QScreen>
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
    for (int i = 0; i < 60; ++i) {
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
        // The check runs the cases for a print system without printers once it has removed them.
        const bool empty = qEnvironmentVariableIsSet("REP_TEST_CUPS_EMPTY");
        const bool forEmpty =
            QString(::testing::UnitTest::GetInstance()->current_test_info()->name()).startsWith("Without");
        if (empty != forEmpty)
            GTEST_SKIP() << (empty ? "the print system has printers here"
                                   : "the print system has no printer here");
        qputenv("CUPS_SERVER", server.toUtf8());
        ApplyPortugueseLocale(*qApp);
    }

    // Opens the preview with `printer` as the system's default and runs `inside` once it has settled.
    void preview(const QString& printer, const std::function<void(ReportPreviewDialog*)>& inside)
    {
        for (const char* variable : {"LPDEST", "PRINTER"})
            if (printer.isEmpty())
                qunsetenv(variable);
            else
                qputenv(variable, printer.toUtf8());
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
    while ((QFileInfo(job).size() == 0 ||
            !testsupport::RunProcess("lpstat", {"-W", "not-completed", "-o"}).out.isEmpty()) &&
           clock.elapsed() < 120000)
        QTest::qWait(100);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("job.pdf");
    ASSERT_TRUE(QFile::rename(job, pdf)); // the queue keeps the job as a PDF
    EXPECT_EQ(PdfPageCount(pdf), 2);
    // The job holds the lines of pages 2 and 3 and no other.
    const QRegularExpression code("^P\\d{3}$");
    QStringList expected = (doc.texts(1) + doc.texts(2)).filter(code);
    QStringList printedCodes =
        ReadPdfWords(pdf).texts(0).filter(code) + ReadPdfWords(pdf).texts(1).filter(code);
    expected.sort();
    printedCodes.sort();
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(printedCodes, expected);
}

// A print system without printers: the preview shows the design page and "Imprimir" says there
// is no printer and offers the PDF (answered "Não": nothing written).
TEST_F(CupsPreview, WithoutPrintersOffersThePdf)
{
    QTemporaryDir dir;
    App().SetAppDir(dir.path());
    QString shown, status;
    preview({}, [&](ReportPreviewDialog* dialog) {
        status = dialog->status();
        ASSERT_NE(dialog->preview(), nullptr);
        EXPECT_EQ(dialog->preview()->pageCount(), 4);
        dialog->showMaximized();
        testsupport::WhenShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            QTest::qWait(50);
            if (const QString shots = qEnvironmentVariable("REP_SCREENSHOT_DIR"); !shots.isEmpty())
                QGuiApplication::primaryScreen()->grabWindow(0).save(shots + "/message-no-printer.png");
            for (QAbstractButton* button : box->buttons())
                if (button->text().remove('&') == "Não")
                    button->click();
        });
        dialog->print();
    });
    EXPECT_EQ(status, "Não há impressora instalada neste computador.");
    const QString pdf = QDir(App().PdfDir).absoluteFilePath("Pedido de Venda nº- 000001.pdf");
    EXPECT_EQ(shown, "Não há impressora instalada neste computador.\n\nDeseja gravar o documento em PDF?\n" +
                         QDir::toNativeSeparators(pdf));
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
