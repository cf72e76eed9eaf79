// Reports painted on printers of other paper and margins than their design page: a PDF printer
// given the page layout of each printer stands in for it, and the job's PDF is read back.
#include "ReportTestHelpers.h"
#include "catalogue/PriceListReports.h"
#include "orders/OrderDocument.h"
#include "reports/PagePlacement.h"
#include "reports/ReportDocument.h"
#include "reports/ReportText.h"
#include "reports/print/ReportPrinting.h"

#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPageRanges>
#include <QPrinter>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace reports;

namespace {

const ReportCompany kCompany{"Rua das Indústrias 100 Centro - Curitiba - PR - CEP 80000-000",
                             "Fone: (41) 3333-0000 - E-mail: vendas@norvex.test - Site: norvex.test"};

// A landscape order of several pages; its last page holds the totals.
ReportDocument Order(int lines)
{
    OrderReportData data;
    data.idPedido = 1;
    data.dataPedido = "13/12/2026";
    data.statusPedido = "Aberto";
    data.codigoCliente = "000101";
    data.nomeCliente = "AUTO PECAS SAO JOAO LTDA";
    data.cidade = "LONDRINA";
    data.estado = "PR";
    data.condicaoPagamentoNF = "30/60/90 DIAS";
    data.tipoFrete = "CIF";
    for (int i = 0; i < lines; ++i) {
        OrderReportLine line;
        line.codigoProduto = QString("L%1").arg(i, 3, 10, QChar('0'));
        line.descricaoProduto = "AMORTECEDOR DIANTEIRO REFORCADO";
        line.quantidade = 12;
        line.valorLiquido = 161.03;
        line.quantidadeNF = 12;
        data.lines << line;
        data.valor += line.valorTotal();
    }
    return BuildOrderDocument(data, 1, kCompany, QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
}

ReportDocument PriceList()
{
    QList<PriceListRow> rows;
    for (int i = 1; i <= 120; ++i) {
        PriceListRow row;
        row.codigo = QString("C%1").arg(i, 3, 10, QChar('0'));
        row.idFornecedor = QString("SUP%1").arg(i);
        row.preco = QString("%1,50").arg(i);
        row.pagina = QString::number(i % 90);
        row.descricao = QString("FILTRO DE OLEO %1").arg(i);
        rows << row;
    }
    return TfrmRelListaDePrecoResumo("Listagem de Produtos", kCompany,
                                     QDateTime(QDate(2026, 12, 14), QTime(9, 30)))
        .Build(rows);
}

QString after(const QStringList& texts, const QString& caption)
{
    const qsizetype i = texts.indexOf(caption);
    return i < 0 ? QString("<no %1>").arg(caption) : texts.value(i + 1);
}

// The bounding box of everything dark on each page, in points (rendered at 36 dpi).
QList<QRectF> InkBoxes(const QString& pdf, const QString& dir)
{
    static int run = 0;
    const QString prefix = QString("%1/ink%2").arg(dir).arg(++run);
    testsupport::RunProcess("pdftoppm", {"-r", "36", "-gray", "-png", pdf, prefix});
    QList<QRectF> boxes;
    for (int page = 1;; ++page) {
        QImage image;
        for (const QString& name : {QString("%1-%2.png").arg(prefix).arg(page),
                                    QString("%1-%2.png").arg(prefix).arg(page, 2, 10, QChar('0'))})
            if (image.load(name))
                break;
        if (image.isNull())
            break;
        int left = image.width(), top = image.height(), right = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 200) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        boxes << (right < 0
                      ? QRectF()
                      : QRectF(QPointF(left * 2.0, top * 2.0), QPointF(right * 2.0 + 2, bottom * 2.0 + 2)));
    }
    return boxes;
}

struct PrinterCase
{
    const char* name;
    QPageSize::PageSizeId paper;
    QMarginsF margins; // points: the printer's hardware margins, or those chosen in its dialog
};

// The case's name in test names and messages.
void PrintTo(const PrinterCase& printerCase, std::ostream* os)
{
    *os << printerCase.name;
}

const PrinterCase kPrinters[] = {
    {"A4 sem margens", QPageSize::A4, {}},
    {"A4 laser 4,2 mm", QPageSize::A4, {12, 12, 12, 12}},
    {"Carta sem margens", QPageSize::Letter, {}},
    {"Carta laser 4,2 mm", QPageSize::Letter, {12, 12, 12, 12}},
    {"Carta, margens escolhidas", QPageSize::Letter, {20, 40, 30, 25}},
};

struct Printed
{
    PrintOutcome outcome;
    QRectF printable; // points, from the paper's corner
    QSizeF paper;     // points, in the page's orientation
    PdfWords words;
    QList<QRectF> ink;
};

Printed PrintOn(const ReportDocument& doc, const PrinterCase& printerCase, const QString& dir,
                const std::function<void(QPrinter&)>& choices = {})
{
    const QString file = dir + "/job.pdf";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    // The queue's page as it comes, portrait; the report asks for its own orientation.
    printer.setPageLayout(QPageLayout(QPageSize(printerCase.paper), QPageLayout::Portrait,
                                      printerCase.margins, QPageLayout::Point));
    if (choices)
        choices(printer);
    Printed printed;
    printed.outcome = PrintReport(doc, printer, PrintScope::Job);
    // What the printer can print: its margins, on its paper turned to the report's orientation.
    printed.printable =
        QPageLayout(QPageSize(printerCase.paper), doc.orientation, printerCase.margins, QPageLayout::Point)
            .paintRect(QPageLayout::Point);
    printed.paper = printer.pageLayout().fullRect(QPageLayout::Point).size();
    printed.words = ReadPdfWords(file);
    printed.ink = InkBoxes(file, dir);
    KeepPdfCopy(file, QString("print-%1-%2.pdf").arg(doc.title.left(8), printerCase.name));
    return printed;
}

class PrintFit : public ::testing::TestWithParam<PrinterCase>
{
protected:
    QTemporaryDir dir;
};

// Same text in the same order, every word inside the printable area, the design's proportions
// kept (the words of the job are the words of the program's own PDF moved and scaled by one
// factor, never above 1), and the totals on the last page.
TEST_P(PrintFit, WholePageInsideThePrintableArea)
{
    const PrinterCase printerCase = GetParam();
    for (const ReportDocument& doc : {Order(90), PriceList()}) {
        SCOPED_TRACE(doc.title.toStdString());
        ASSERT_GE(doc.pageCount(), 2);
        const QString own = dir.filePath("own.pdf");
        ASSERT_TRUE(WritePdf(doc, own));
        const PdfWords design = ReadPdfWords(own);
        const Printed printed = PrintOn(doc, printerCase, dir.path());
        ASSERT_TRUE(printed.outcome.ok) << printed.outcome.error.toStdString();
        EXPECT_TRUE(printed.outcome.orientationOk);

        // The paper of the printer, in the report's orientation.
        const QSizeF paper = QPageSize(printerCase.paper).size(QPageSize::Point);
        const QSizeF expected = doc.orientation == QPageLayout::Landscape ? paper.transposed() : paper;
        ASSERT_EQ(printed.words.pages.size(), doc.pageCount());
        for (const QSizeF& size : printed.words.pages) {
            EXPECT_NEAR(size.width(), expected.width(), 1);
            EXPECT_NEAR(size.height(), expected.height(), 1);
        }

        const QRectF area = printed.printable.adjusted(-0.5, -0.5, 0.5, 0.5);
        ASSERT_EQ(printed.words.words.size(), design.words.size());
        // Every word of the program's own PDF is on the printed page of the same number, moved
        // into the printable area and scaled by the one factor of the placement (never above 1).
        const PagePlacement& placement = printed.outcome.placement;
        const double scale = placement.scale;
        EXPECT_LE(scale, 1.0);
        EXPECT_FALSE(placement.turned);
        const double dotsPerPoint = 1200 / 72.0;
        const QPointF offset = printed.printable.topLeft() + placement.target.topLeft() / dotsPerPoint;
        for (const PdfWords::Word& word : printed.words.words)
            EXPECT_TRUE(area.contains(word.box)) << word.text.toStdString() << " page " << word.page;
        int unmatched = 0;
        for (const PdfWords::Word& word : design.words) {
            const QPointF placed = word.box.topLeft() * scale + offset;
            const bool found =
                std::any_of(printed.words.words.begin(), printed.words.words.end(), [&](const auto& p) {
                    return p.page == word.page && p.text == word.text &&
                           std::abs(p.box.left() - placed.x()) < 0.6 &&
                           std::abs(p.box.top() - placed.y()) < 0.6;
                });
            if (!found && ++unmatched <= 5)
                ADD_FAILURE() << "\"" << word.text.toStdString() << "\" of page " << word.page << " not at "
                              << placed.x() << "," << placed.y();
        }
        EXPECT_EQ(unmatched, 0);
        // Nothing drawn (frames, rules, stripes) outside the printable area either.
        ASSERT_EQ(printed.ink.size(), doc.pageCount());
        for (const QRectF& ink : printed.ink)
            EXPECT_TRUE(printed.printable.adjusted(-2, -2, 2, 2).contains(ink))
                << ink.x() << "," << ink.y() << " " << ink.right() << "," << ink.bottom();
        // Margin-less A4: the job is the program's own PDF.
        if (printerCase.paper == QPageSize::A4 && printerCase.margins.isNull()) {
            EXPECT_EQ(scale, 1);
            // Centred within the last device pixel the printer's whole-pixel area leaves.
            EXPECT_NEAR(offset.x(), 0, 0.03);
            EXPECT_NEAR(offset.y(), 0, 0.03);
        }
    }
    // The order's totals, with their value, on its last page.
    const ReportDocument order = Order(90);
    const Printed printed = PrintOn(order, printerCase, dir.path());
    const int lastPage = order.pageCount() - 1;
    const QStringList printedLast = printed.words.texts(lastPage);
    EXPECT_TRUE(printedLast.contains("Total")) << printedLast.join(' ').toStdString();
    const QString total = after(order.texts(lastPage), "Valor Total");
    ASSERT_FALSE(total.startsWith("<no"));
    EXPECT_TRUE(printedLast.contains(total)) << total.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Printers, PrintFit, ::testing::ValuesIn(kPrinters),
                         [](const ::testing::TestParamInfo<PrinterCase>& tested) {
                             return std::to_string(tested.index);
                         });

// The page range and copies of the print dialog: which pages of a four-page order go out, in
// which order.
TEST(PrintChoices, PageRangeCopiesAndOrder)
{
    const ReportDocument order = Order(60);
    ASSERT_EQ(order.pageCount(), 4);
    struct Case
    {
        const char* name;
        QString pages;
        int copies;
        bool collate;
        bool lastFirst;
        QList<int> expected;
    };
    const Case cases[] = {
        {"todas", "", 1, false, false, {1, 2, 3, 4}},
        {"de 2 a 3", "2-3", 1, false, false, {2, 3}},
        {"2 e 4", "2,4", 1, false, false, {2, 4}},
        {"de 2 a 3, duas cópias agrupadas", "2-3", 2, true, false, {2, 3, 2, 3}},
        {"de 2 a 3, duas cópias", "2-3", 2, false, false, {2, 2, 3, 3}},
        {"de 2 a 3, última primeiro", "2-3", 1, false, true, {3, 2}},
        {"de 3 a 9", "3-9", 1, false, false, {3, 4}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Printed printed = PrintOn(order, kPrinters[3], dir.path(), [&](QPrinter& printer) {
            if (!c.pages.isEmpty()) {
                printer.setPrintRange(QPrinter::PageRange);
                printer.setPageRanges(QPageRanges::fromString(c.pages));
            }
            printer.setCopyCount(c.copies);
            printer.setCollateCopies(c.collate);
            printer.setPageOrder(c.lastFirst ? QPrinter::LastPageFirst : QPrinter::FirstPageFirst);
        });
        ASSERT_TRUE(printed.outcome.ok) << printed.outcome.error.toStdString();
        EXPECT_EQ(printed.outcome.pages, c.expected);
        ASSERT_EQ(printed.words.pages.size(), c.expected.size());
        for (int i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(after(printed.words.texts(i), "Página:"), QString::number(c.expected[i])) << i;
    }
    // A range outside the document prints nothing and says so.
    const Printed outside = PrintOn(order, kPrinters[3], dir.path(), [](QPrinter& printer) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setPageRanges(QPageRanges::fromString("7-8"));
    });
    EXPECT_FALSE(outside.outcome.ok);
    EXPECT_EQ(outside.outcome.error,
              "As páginas escolhidas (7-8) não estão no documento, que tem 4 página(s).");
}

// Where the design page lands: fitted, centred, turned when the printer's page came out in the
// other orientation; never enlarged.
TEST(PagePlacement, FitsCentresAndTurns)
{
    struct Case
    {
        const char* name;
        QSizeF design;
        QRectF area;
        double scale;
        bool turned;
    };
    const QSizeF a4(595.276, 841.89);
    const Case cases[] = {
        {"same size", a4, QRectF(QPointF(0, 0), a4), 1, false},
        {"larger paper: never enlarged", a4, QRectF(0, 0, 700, 1000), 1, false},
        {"narrower", a4, QRectF(0, 0, 588, 768), 768 / 841.89, false},
        {"landscape on portrait", a4.transposed(), QRectF(0, 0, 588, 768), 768 / 841.89, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PagePlacement p = PagePlacement::Fit(c.design, c.area, 1);
        EXPECT_NEAR(p.scale, c.scale, 1e-6);
        EXPECT_EQ(p.turned, c.turned);
        const QRectF corners = p.transform.mapRect(QRectF(QPointF(0, 0), c.design));
        EXPECT_TRUE(c.area.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(corners));
        EXPECT_NEAR(corners.center().x(), c.area.center().x(), 1e-6);
        EXPECT_NEAR(corners.center().y(), c.area.center().y(), 1e-6);
        if (c.turned) { // the design's top-left corner goes to the top right
            EXPECT_NEAR(p.transform.map(QPointF(0, 0)).x(), corners.right(), 1e-6);
        }
    }
}

// The program's own PDF files do not change with printing: the words of an order and a price
// list at the places recorded before printing learnt to fit printers. The places hold for the
// fonts install-deps.sh installs (DejaVu Sans stands in for Arial).
TEST(OwnPdf, SameWordsAtTheSamePlaces)
{
    const QString family = QFontInfo(ReportFont(TextStyle{})).family();
    if (family != "DejaVu Sans")
        GTEST_SKIP() << "the recorded places are for DejaVu Sans; reports use " << family.toStdString()
                     << " here";
    QTemporaryDir dir;
    QString listing;
    for (const ReportDocument& doc : {Order(90), PriceList()}) {
        const QString file = dir.filePath("own.pdf");
        ASSERT_TRUE(WritePdf(doc, file));
        const PdfWords words = ReadPdfWords(file);
        listing += QString("%1\t%2 pages\n").arg(doc.title).arg(words.pages.size());
        for (const PdfWords::Word& w : words.words)
            listing += QString("%1\t%2\t%3\t%4\n")
                           .arg(w.page)
                           .arg(w.box.left(), 0, 'f', 2)
                           .arg(w.box.top(), 0, 'f', 2)
                           .arg(w.text);
    }
    const QString recorded = QString(REP_TEST_DATA_DIR) + "/print/own-pdf-words.txt";
    if (qEnvironmentVariableIsSet("REP_RECORD_OWN_PDF")) {
        QFile out(recorded);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(listing.toUtf8());
    }
    QFile in(recorded);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << recorded.toStdString();
    const QStringList expected = QString::fromUtf8(in.readAll()).split('\n');
    const QStringList actual = listing.split('\n');
    ASSERT_EQ(actual.size(), expected.size());
    int differences = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && ++differences <= 5)
            ADD_FAILURE() << "line " << i + 1 << ": " << actual[i].toStdString() << " instead of "
                          << expected[i].toStdString();
    EXPECT_EQ(differences, 0);
}

TEST(PdfFileNameForTitle, KeepsTheTitleWithoutForbiddenCharacters)
{
    EXPECT_EQ(PdfFileNameForTitle("Pedido de Venda nº: 000001"), "Pedido de Venda nº- 000001.pdf");
    EXPECT_EQ(PdfFileNameForTitle("a/b\\c*d?e\"f<g>h|i"), "a-b-c-d-e-f-g-h-i.pdf");
    EXPECT_EQ(PdfFileNameForTitle("  Lista. "), "Lista.pdf");
    EXPECT_EQ(PdfFileNameForTitle(""), "Relatório.pdf");
}

} // namespace
